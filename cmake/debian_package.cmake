# `make deb`: the Debian package, through CPack's Debian generator. The
# package is built from a tree configured with the prefix /usr (see the
# Makefile); its dependencies come from the binary through dpkg-shlibdeps.

# The changelog's newest entry names the version that the package carries.
file(STRINGS packaging/changelog ringsweep_changelog_head LIMIT_COUNT 1)
if(NOT ringsweep_changelog_head MATCHES "^ringsweep \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${ringsweep_changelog_head}\": "
                      "give it an entry for version ${PROJECT_VERSION} first")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringsweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ringsweep maintainers <maintainers@users.noreply.c-seed-fd7be7fe.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ring and sweeping arcs, replayed as an endless loop")
# The long description, in lines a 80-column terminal shows whole.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A self-running animation on a 320 x 200, 16-colour picture with eight"
  "pages. It draws a ring of light-red points and then 760 frames of short"
  "light-blue arcs that close in on the ring's centre and open out again, and"
  "replays its six pages as an endless loop whose pace the arrow keys change."
  "The picture is shown in a desktop window (X11 or Wayland) when one can be"
  "opened, and in the terminal otherwise.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpng is loaded at run time, for kitty images (png_library.h), so
# dpkg-shlibdeps does not see it: the package that holds it is named here.
if(PNG_FOUND)
  set(ringsweep_png_package libpng16-16)
  get_filename_component(ringsweep_png_dir "${PNG_LIBRARY}" DIRECTORY)
  file(GLOB ringsweep_png_runtime "${ringsweep_png_dir}/libpng*.so.*")
  if(ringsweep_png_runtime)
    list(GET ringsweep_png_runtime 0 ringsweep_png_runtime)
    execute_process(COMMAND dpkg-query -S "${ringsweep_png_runtime}"
                    OUTPUT_VARIABLE ringsweep_png_owner ERROR_QUIET)
    string(REGEX REPLACE "[:,].*" "" ringsweep_png_owner "${ringsweep_png_owner}")
    if(ringsweep_png_owner)
      set(ringsweep_png_package ${ringsweep_png_owner})
    endif()
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ringsweep_png_package}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
