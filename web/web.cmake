# The program as a web page, built with emscripten: the canvas back-end, the
# page's .js (the .wasm inside it) and other files in RINGSWEEP_WEB_OUTPUT, and the
# core's tests to run under Node.js.
set(RINGSWEEP_WEB_OUTPUT "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH
    "Where the page's files go")

add_subdirectory(services/platform)

# A web page in `folder`: index.html with the program `target` made of
# `sources` as its ringsweep.js (the .wasm inside it), and what makes it an
# installable web app that plays offline: its manifest, icons and service
# worker.
set(page_library "${CMAKE_SOURCE_DIR}/web/page_library.js")
set(page_files "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/manifest.json"
    "${CMAKE_SOURCE_DIR}/web/service-worker.js" "${CMAKE_SOURCE_DIR}/web/write_page_files.cmake")
file(GLOB page_icons "${CMAKE_SOURCE_DIR}/data/icons/hicolor/*/apps/ringsweep.*")
function(ringsweep_web_page target folder)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ringsweep_platforms)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    # The .wasm goes into the .js, so that the page also opens from disk,
    # where a browser fetches no file beside it.
    -sSINGLE_FILE
    # Waiting for a display refresh and sleeping through a pause give the
    # browser its thread back; Asyncify lets the program's plain loops do so.
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=[ringsweep_page_wait_for_refresh,ringsweep_page_pause]"
    -sASYNCIFY_STACK_SIZE=16384
    "--js-library=${page_library}")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ringsweep
    RUNTIME_OUTPUT_DIRECTORY "${folder}"
    LINK_DEPENDS "${page_library};${page_files};${page_icons}")
  # After every link, since the service worker's version covers ringsweep.js.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${folder}
            -P ${CMAKE_SOURCE_DIR}/web/write_page_files.cmake
    VERBATIM)
endfunction()

ringsweep_web_page(ringsweep "${RINGSWEEP_WEB_OUTPUT}" main.cpp)

# The tests need GoogleTest's sources (Debian's googletest), which building
# the page alone does not.
set(RINGSWEEP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(BUILD_TESTING AND EXISTS "${RINGSWEEP_GTEST_SOURCE}/CMakeLists.txt")
  include(web/tests.cmake)
endif()
