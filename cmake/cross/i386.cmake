# 32-bit x86 Linux, on this machine's own CPU through the target's own loader
# (under qemu-i386 the tests that wait on the program take too long). Its
# float and double arithmetic goes to SSE2, as CMakeLists.txt has it on x86.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ringsweep_cross_triplet i686-linux-gnu)
set(ringsweep_cross_runner loader)
set(ringsweep_cross_loader ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
