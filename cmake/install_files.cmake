# What `cmake --install` and the Debian package put where: the program among
# the games, its manual page in section 6, the desktop entry, the icons and
# the AppStream metainfo.

include(GNUInstallDirs)
set(RINGSWEEP_GAMES_DIR games CACHE STRING "Where the program goes, under the install prefix")
# Every directory the install makes is rwxr-xr-x, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ringsweep_app_id example.ringsweep.ringsweep)
set(ringsweep_metainfo ${CMAKE_CURRENT_SOURCE_DIR}/data/${ringsweep_app_id}.metainfo.xml)

# The desktop entry for the configured prefix, which the tests check, and the
# one installed, written for the prefix that the install is made for.
set(entry_template ${CMAKE_CURRENT_SOURCE_DIR}/data/${ringsweep_app_id}.desktop.in)
set(entry_file ${CMAKE_CURRENT_BINARY_DIR}/${ringsweep_app_id}.desktop)
set(entry_games_dir ${RINGSWEEP_GAMES_DIR})
set(entry_prefix ${CMAKE_INSTALL_PREFIX})
include(${CMAKE_CURRENT_LIST_DIR}/write_desktop_entry.cmake)
set(ringsweep_desktop_entry ${entry_file})
set(ringsweep_installed_entry ${CMAKE_CURRENT_BINARY_DIR}/installed/${ringsweep_app_id}.desktop)
install(CODE "
  set(entry_template \"${entry_template}\")
  set(entry_file \"${ringsweep_installed_entry}\")
  set(entry_games_dir \"${RINGSWEEP_GAMES_DIR}\")
  set(entry_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/write_desktop_entry.cmake\")")

# Manual pages and the changelog are installed compressed, as Debian keeps them.
find_program(GZIP gzip REQUIRED)
function(ringsweep_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
ringsweep_gzip(${CMAKE_CURRENT_SOURCE_DIR}/docs/ringsweep.6 ${CMAKE_CURRENT_BINARY_DIR}/ringsweep.6.gz)
ringsweep_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
               ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(ringsweep_compressed_docs ALL
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ringsweep.6.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

install(TARGETS ringsweep RUNTIME DESTINATION ${RINGSWEEP_GAMES_DIR})
# The window modules are private to the program, in a folder of its own among
# the libraries; the program finds it there from its own place, or beside
# itself in the build tree.
if(RINGSWEEP_WINDOW)
  set(ringsweep_module_dir ${CMAKE_INSTALL_LIBDIR}/ringsweep)
  install(TARGETS ringsweep_window_module ringsweep_wayland_module
          LIBRARY DESTINATION ${ringsweep_module_dir})
  file(RELATIVE_PATH ringsweep_module_from_program /${RINGSWEEP_GAMES_DIR} /${ringsweep_module_dir})
  target_compile_definitions(ringsweep_platforms PRIVATE
    RINGSWEEP_WINDOW_MODULE="ringsweep-window.so"
    RINGSWEEP_INSTALLED_WINDOW_MODULE="${ringsweep_module_from_program}/ringsweep-window.so"
    RINGSWEEP_WAYLAND_MODULE="ringsweep-wayland.so"
    RINGSWEEP_INSTALLED_WAYLAND_MODULE="${ringsweep_module_from_program}/ringsweep-wayland.so")
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ringsweep.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ringsweep_installed_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ringsweep_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
