# 64-bit little-endian MIPS Linux (n64), under qemu-mips64el.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(ringsweep_cross_triplet mips64el-linux-gnuabi64)
set(ringsweep_cross_runner qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
