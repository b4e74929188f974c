# Cross-builds for another CPU's Linux with Debian's tool chain for
# ringsweep_cross_triplet; whatever the build runs (tests, test discovery)
# runs through ringsweep_cross_runner with the target's libraries from
# /usr/<triplet>. Included by the file of each Debian architecture here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ringsweep_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${ringsweep_cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ringsweep_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(ringsweep_cross_runner STREQUAL "loader")
  # Run on this machine's own CPU through the target's dynamic loader.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ringsweep_cross_triplet}/lib/${ringsweep_cross_loader}
      --library-path /usr/${ringsweep_cross_triplet}/lib)
else()
  find_program(ringsweep_cross_qemu_path ${ringsweep_cross_runner} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ringsweep_cross_qemu_path} -L /usr/${ringsweep_cross_triplet})
endif()
