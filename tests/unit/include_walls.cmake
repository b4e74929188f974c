# cmake -DSOURCE_DIR=<tree> -P include_walls.cmake
#
# The link check of each platform library catches a call across a wall, but
# not a header that crosses one: an inline function or a type taken from a
# folder that the library does not link. This reads every
# #include "services/platform/..." of the program's sources and fails, naming
# the file and the include, when one reaches past what its folder may use.
#
cmake_minimum_required(VERSION 3.25)

# What a folder may include, after its own headers: a folder (every header in
# it) or one header. The folders are those its CMake library links.
set(walls
  "services/platform/posix|"
  "services/platform/common|posix"
  "services/platform/keys|posix"
  "services/platform/headless|keys common posix"
  "services/platform/terminal/canvas|common posix"
  "services/platform/terminal|terminal/canvas keys common posix"
  "services/platform/window|keys common posix"
  "services/platform/wayland|keys common posix"
  # The window back-ends share the key queue, a header of standard C++ alone,
  # so that every window queues keys by the same rules; the rest of keys/
  # (the terminal's decoder, the POSIX key input) is not for them.
  "services/platform/web|keys/key_queue.h"
  # Windows links the picture's parts alone, none of POSIX.
  "services/platform/windows|keys/key_queue.h common/axis_mapping.h common/frame_pacer.h \
common/page_book.h common/picture_fit.h common/picture_scaler.h"
  # Which back-end a run gets. The windows are modules loaded at run time:
  # only the declaration of their entry point (in common/) is shared.
  "services/platform|headless terminal web windows posix common/window_module.h"
  # The core knows no back-end; the program only asks for one.
  "control|"
  "figures|"
  "services|"
  ".|choose_platform.h")

set(crossings "")
foreach(wall IN LISTS walls)
  string(REPLACE "|" ";" wall "${wall}")
  list(GET wall 0 folder)
  list(GET wall 1 allowed)
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  if(folder STREQUAL ".")
    set(own "")
  else()
    string(REGEX REPLACE "^services/platform/?" "" own "${folder}")
  endif()
  file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.h")
  if(NOT sources)
    message(FATAL_ERROR "no sources in ${folder}: the table above is out of date")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*\"services/platform/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"services/platform/([^\"]*)\".*" "\\1" header "${line}")
      get_filename_component(header_folder "${header}" DIRECTORY)
      if(folder MATCHES "^services/platform" AND header_folder STREQUAL own)
        continue()
      endif()
      if(header_folder IN_LIST allowed OR header IN_LIST allowed)
        continue()
      endif()
      list(APPEND crossings "${source} includes services/platform/${header}")
    endforeach()
  endforeach()
endforeach()

# Every folder of the platform has its line in the table.
file(GLOB_RECURSE platform_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/services/platform/*.h"
     "${SOURCE_DIR}/services/platform/*.cpp")
foreach(source IN LISTS platform_sources)
  get_filename_component(source_folder "${source}" DIRECTORY)
  if(NOT walls MATCHES "(^|;)${source_folder}\\|")
    list(APPEND crossings "${source_folder} has no line in the table of walls")
  endif()
endforeach()
list(REMOVE_DUPLICATES crossings)

if(crossings)
  list(JOIN crossings "\n  " crossings)
  message(FATAL_ERROR "includes across the walls of the platform's folders:\n  ${crossings}")
endif()
