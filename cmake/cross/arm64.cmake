# 64-bit ARM Linux, under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ringsweep_cross_triplet aarch64-linux-gnu)
set(ringsweep_cross_runner qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
