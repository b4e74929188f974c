# The core's unit tests, the whole-run proof and the web back-end's parts
# under Node.js, and the page in headless Chromium. GoogleTest is built here
# from Debian's sources, since the installed library is for the host.
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory("${RINGSWEEP_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Runs a script built for Node.js with whichever Node.js is on PATH.
set(node_run "${CMAKE_SOURCE_DIR}/scripts/node-run")

# The whole-run record, built into the tests as text as in the desktop build.
set(whole_run_text_source "${CMAKE_BINARY_DIR}/whole_run_text.cpp")
add_custom_target(whole_run_text
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/tests/fixtures/whole_run.txt
          -DOUTPUT=${whole_run_text_source} -DFUNCTION=whole_run_text
          -DHEADER=tests/support/whole_run_text.h -P ${CMAKE_SOURCE_DIR}/tests/embed_text.cmake
  BYPRODUCTS ${whole_run_text_source}
  COMMENT "Embedding the whole-run record")

# With C++ exceptions: the scripted platform ends a run by throwing.
add_library(ringsweep_web_test_support STATIC tests/support/scripted_run.cpp tests/support/whole_run_record.cpp
            ${whole_run_text_source})
add_dependencies(ringsweep_web_test_support whole_run_text)
target_link_libraries(ringsweep_web_test_support PUBLIC ringsweep_core gmock)
target_compile_options(ringsweep_web_test_support PUBLIC -fexceptions)
target_link_options(ringsweep_web_test_support PUBLIC -fexceptions -sALLOW_MEMORY_GROWTH=1
                    -sENVIRONMENT=node)

# The core's tests are those of ringsweep_tests in tests/CMakeLists.txt.
add_executable(ringsweep_node_tests
  tests/unit/arc_sweep_test.cpp
  tests/unit/double_double_test.cpp
  tests/unit/display_test.cpp
  tests/unit/keyboard_test.cpp
  tests/unit/replay_test.cpp
  tests/unit/ring_figure_test.cpp
  tests/unit/startup_test.cpp
  tests/unit/whole_run_test.cpp
  tests/unit/world_window_test.cpp
  tests/unit/web_parts_test.cpp
  services/platform/web/web_keys.cpp
  services/platform/web/web_picture.cpp)
target_link_libraries(ringsweep_node_tests PRIVATE ringsweep_web_test_support gtest_main)
add_test(NAME node_unit_tests COMMAND "${node_run}" $<TARGET_FILE:ringsweep_node_tests>)
set_tests_properties(node_unit_tests PROPERTIES LABELS unit)

# The pages of a whole drawing, for the browser test to compare the canvas with.
add_executable(ringsweep_web_pages tests/web/drawn_pages.cpp)
target_link_libraries(ringsweep_web_pages PRIVATE ringsweep_web_test_support)

# A page whose run ends at once with "Illegal function call".
set(illegal_call_page "${CMAKE_BINARY_DIR}/illegal-call-page")
ringsweep_web_page(ringsweep_illegal_call_page "${illegal_call_page}" tests/web/illegal_call.cpp)

add_test(NAME web_page_e2e
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tests/web/page_e2e_test.py"
          --page "${RINGSWEEP_WEB_OUTPUT}" --illegal-call-page "${illegal_call_page}"
          --node-run "${node_run}" --pages-script $<TARGET_FILE:ringsweep_web_pages>)
set_tests_properties(web_page_e2e PROPERTIES LABELS e2e TIMEOUT 600)

# The page as a web app: its manifest, and its service worker offline and
# across an update (the illegal-call page stands in for a new build).
add_test(NAME web_app_e2e
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tests/web/web_app_test.py"
          --page "${RINGSWEEP_WEB_OUTPUT}" --illegal-call-page "${illegal_call_page}"
          --node-run "${node_run}" --pages-script $<TARGET_FILE:ringsweep_web_pages>)
set_tests_properties(web_app_e2e PROPERTIES LABELS e2e TIMEOUT 300)

# The page in Firefox ESR, over its own remote protocol.
add_test(NAME web_page_firefox_e2e
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tests/web/firefox_page_test.py"
          --page "${RINGSWEEP_WEB_OUTPUT}" --node-run "${node_run}"
          --pages-script $<TARGET_FILE:ringsweep_web_pages>)
set_tests_properties(web_page_firefox_e2e PROPERTIES LABELS e2e TIMEOUT 300)
