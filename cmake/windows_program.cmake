# The Windows program: a program with a window rather than a console, with
# the icon from data/icons built into it (the tool chain links the C++
# runtime in, so the one file runs on a bare Windows).
# The sizes up to 128 are stored as bitmaps, 256 as the PNG it is, as
# Windows takes them.
set(ringsweep_icon_pngs "")
foreach(size 16 32 48 64 128)
  list(APPEND ringsweep_icon_pngs
       ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/ringsweep.png)
endforeach()
set(ringsweep_icon_large ${PROJECT_SOURCE_DIR}/data/icons/hicolor/256x256/apps/ringsweep.png)
find_program(ringsweep_icotool icotool REQUIRED)
set(ringsweep_icon ${CMAKE_BINARY_DIR}/ringsweep.ico)
add_custom_command(OUTPUT ${ringsweep_icon}
  COMMAND ${ringsweep_icotool} --create -o ${ringsweep_icon} ${ringsweep_icon_pngs}
          --raw=${ringsweep_icon_large}
  DEPENDS ${ringsweep_icon_pngs} ${ringsweep_icon_large}
  COMMENT "Making the program's icon")
set(ringsweep_resources ${CMAKE_BINARY_DIR}/ringsweep.rc)
file(WRITE ${ringsweep_resources} "1 ICON \"ringsweep.ico\"\n")
set_source_files_properties(${ringsweep_resources} PROPERTIES OBJECT_DEPENDS ${ringsweep_icon})
enable_language(RC)
target_sources(ringsweep PRIVATE ${ringsweep_resources})
target_link_options(ringsweep PRIVATE -mwindows)
