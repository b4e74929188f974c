# 64-bit RISC-V Linux, under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ringsweep_cross_triplet riscv64-linux-gnu)
set(ringsweep_cross_runner qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
