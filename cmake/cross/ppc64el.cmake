# 64-bit little-endian POWER Linux, under qemu-ppc64le.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ringsweep_cross_triplet powerpc64le-linux-gnu)
set(ringsweep_cross_runner qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
