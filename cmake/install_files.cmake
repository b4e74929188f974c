# What `cmake --install` and the Debian package put where: the program among
# the games, its manual page in section 6, the desktop entry, the icons and
# the AppStream metainfo.

include(GNUInstallDirs)
set(RINGSWEEP_GAMES_DIR games CACHE STRING "Where the program goes, under the install prefix")
if(IS_ABSOLUTE "${RINGSWEEP_GAMES_DIR}")
  set(ringsweep_installed_program "${RINGSWEEP_GAMES_DIR}/ringsweep")
else()
  set(ringsweep_installed_program "${CMAKE_INSTALL_PREFIX}/${RINGSWEEP_GAMES_DIR}/ringsweep")
endif()
# Every directory the install makes is rwxr-xr-x, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ringsweep_app_id example.ringsweep.ringsweep)
# The desktop entry starts the program by its full path: a desktop session's
# search path need not hold the games directory.
set(RINGSWEEP_INSTALLED_PROGRAM "${ringsweep_installed_program}")
configure_file(data/${ringsweep_app_id}.desktop.in ${ringsweep_app_id}.desktop @ONLY)
set(ringsweep_desktop_entry ${CMAKE_CURRENT_BINARY_DIR}/${ringsweep_app_id}.desktop)
set(ringsweep_metainfo ${CMAKE_CURRENT_SOURCE_DIR}/data/${ringsweep_app_id}.metainfo.xml)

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
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ringsweep.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ringsweep_desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ringsweep_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
