# ringsweep_check_walls(library): a program that links every object of
# `library` with nothing but what the library itself links, so that a source
# that calls into a folder its library does not link fails the build there.
include_guard(GLOBAL)

set(ringsweep_wall_check_main "${CMAKE_BINARY_DIR}/wall_check_main.cpp")
file(WRITE "${ringsweep_wall_check_main}" "int main() { return 0; }\n")

function(ringsweep_check_walls library)
  if(EMSCRIPTEN)
    return()
  endif()
  add_executable(${library}_walls "${ringsweep_wall_check_main}")
  target_link_libraries(${library}_walls PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${library}_walls PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/wall_checks")
endfunction()
