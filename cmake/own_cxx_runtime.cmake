# The program carries the parts of the C++ runtime it uses (libstdc++ and
# the unwinder), linked in rather than loaded: a headless run is over in a
# few milliseconds, and loading and relocating libstdc++ and libgcc_s took a
# large part of them, and most of the pages such a run keeps resident.
#
# The window module is C++ too and loads the shared runtime for itself. The
# program's copy is kept out of its exported symbols, so that the module and
# the shared runtime stay one whole: none of the module's calls into the
# runtime can land in the program's copy. What the two sides pass each other
# is plain data (memory from malloc either way); neither throws across, and
# neither compares types at run time. A test reads the exports.
#
# Left out where the sanitizers or the fuzzer bring runtimes of their own,
# and where the compiler has no static runtime to link.
option(RINGSWEEP_OWN_CXX_RUNTIME
       "Link the C++ runtime into the program rather than loading it at start" ON)

set(ringsweep_own_runtime_options -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,libstdc++.a:libgcc.a:libgcc_eh.a:libsupc++.a)
if(RINGSWEEP_OWN_CXX_RUNTIME AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT RINGSWEEP_SANITIZE
   AND NOT RINGSWEEP_FUZZ AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${ringsweep_own_runtime_options})
  check_cxx_source_compiles("
    #include <string>
    int main(int argc, char**) { return static_cast<int>(std::string(argc, 'x').size()); }"
    RINGSWEEP_CXX_RUNTIME_LINKS_STATICALLY)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(RINGSWEEP_CXX_RUNTIME_LINKS_STATICALLY)
    target_link_options(ringsweep PRIVATE ${ringsweep_own_runtime_options})
    set(RINGSWEEP_PROGRAM_HAS_OWN_RUNTIME ON)
  endif()
endif()
