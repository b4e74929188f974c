# The program as a web page, built with emscripten: the canvas back-end, the
# page's .js and .wasm with its index.html in RINGSWEEP_WEB_OUTPUT, and the
# core's tests to run under Node.js.
set(RINGSWEEP_WEB_OUTPUT "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH
    "Where the page's index.html, .js and .wasm go")

add_subdirectory(services/platform)

# A web page in `folder`: index.html with the program `target` made of
# `sources` as its ringsweep.js and ringsweep.wasm.
set(page_library "${CMAKE_SOURCE_DIR}/web/page_library.js")
function(ringsweep_web_page target folder)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ringsweep_platforms)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    # Waiting for a display refresh and sleeping through a pause give the
    # browser its thread back; Asyncify lets the program's plain loops do so.
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=[ringsweep_page_wait_for_refresh,ringsweep_page_pause]"
    -sASYNCIFY_STACK_SIZE=16384
    "--js-library=${page_library}")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ringsweep
    RUNTIME_OUTPUT_DIRECTORY "${folder}"
    LINK_DEPENDS "${page_library}")
  configure_file(${CMAKE_SOURCE_DIR}/web/index.html "${folder}/index.html" COPYONLY)
endfunction()

ringsweep_web_page(ringsweep "${RINGSWEEP_WEB_OUTPUT}" main.cpp)

# The tests need GoogleTest's sources (Debian's googletest), which building
# the page alone does not.
set(RINGSWEEP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(BUILD_TESTING AND EXISTS "${RINGSWEEP_GTEST_SOURCE}/CMakeLists.txt")
  include(web/tests.cmake)
endif()
