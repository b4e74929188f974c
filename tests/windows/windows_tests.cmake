# The Windows build's tests, each run under wine in a wine prefix of the
# build's own, with no display unless the test starts one of its own.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_environment "WINEPREFIX=${wine_prefix};WINEDEBUG=-all")
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine)

add_executable(ringsweep_windows_tests unit/windows_keys_test.cpp)
target_link_libraries(ringsweep_windows_tests PRIVATE ringsweep_windows GTest::gtest_main)

# Each test binary runs whole: one wine process for all its tests.
set(windows_test_binaries ringsweep_tests ringsweep_windows_tests)
if(TARGET ringsweep_double_double_tests)
  list(APPEND windows_test_binaries ringsweep_double_double_tests)
endif()
foreach(binary IN LISTS windows_test_binaries)
  add_test(NAME windows.${binary} COMMAND ${binary})
endforeach()

# The six pages of a whole drawing, as the program's window should show them.
add_executable(ringsweep_drawn_pages web/drawn_pages.cpp)
target_link_libraries(ringsweep_drawn_pages PRIVATE ringsweep_test_support)

add_test(NAME windows.program_in_a_pipe
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/pipe_test.sh ${wine} $<TARGET_FILE:ringsweep>)
add_test(NAME windows.program_in_its_window
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test.py ${wine}
          $<TARGET_FILE:ringsweep> $<TARGET_FILE:ringsweep_drawn_pages>)
set_tests_properties(windows.program_in_its_window PROPERTIES TIMEOUT 300)

# The icon the program shows in Explorer and on its window: every size of
# data/icons, in one icon group.
add_test(NAME windows.program_carries_its_icon
  COMMAND sh -c "wrestool -l \"$1\" > \"$2\" && grep -q 'type=group_icon' \"$2\" && test $(grep -c 'type=icon ' \"$2\") -eq 6"
          sh $<TARGET_FILE:ringsweep> ${CMAKE_CURRENT_BINARY_DIR}/icon_resources.txt)

get_property(windows_tests DIRECTORY PROPERTY TESTS)
set_tests_properties(${windows_tests} PROPERTIES LABELS windows ENVIRONMENT "${wine_environment}"
  ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
