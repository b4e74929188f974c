# 32-bit ARM Linux with hardware floating point (ARMv7), under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ringsweep_cross_triplet arm-linux-gnueabihf)
set(ringsweep_cross_runner qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
