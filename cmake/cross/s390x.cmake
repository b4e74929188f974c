# IBM Z Linux (big-endian), under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ringsweep_cross_triplet s390x-linux-gnu)
set(ringsweep_cross_runner qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
