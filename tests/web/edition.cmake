# The browser edition's build (ctest label "web"), beside the page's tests
# of tests/web/CMakeLists.txt:
#   web_build           make web's build-web/ (web/build.sh): the libraries
#                       from Debian's sources on a first run, then the game
#                       and the verifier
#   web_verifier        the wasm verifier under node on every golden replay:
#                       the Linux build's verdicts, frames, scores, statuses
#   web_sjis_literals   the game's texts as the browser build spells them
#                       compile to GCC's CP932 bytes
#   web_sjis_table      the browser's CP932 table converts as glibc does
set(VARNHOLT_WEB_EDITION ${PROJECT_SOURCE_DIR}/build-web CACHE PATH "make web's folder")
add_test(NAME web_build COMMAND ${CMAKE_COMMAND} -E env JOBS=2 ${PROJECT_SOURCE_DIR}/web/build.sh ${VARNHOLT_WEB_EDITION})
set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web_edition LABELS web TIMEOUT 3600 COST 5000
  RESOURCE_LOCK web_edition_build)

file(GLOB VARNHOLT_WEB_GOLDEN_REPLAYS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/replays/*.replay
  ${PROJECT_SOURCE_DIR}/tests/replays/format-1/*.replay)
add_test(NAME web_verifier COMMAND ${CMAKE_CURRENT_LIST_DIR}/verify_replays.sh $<TARGET_FILE:varnholt>
  ${VARNHOLT_WEB_EDITION}/verify.js ${VARNHOLT_WEB_GOLDEN_REPLAYS})
set_tests_properties(web_verifier PROPERTIES FIXTURES_REQUIRED web_edition LABELS web TIMEOUT 900)

add_test(NAME web_sjis_literals COMMAND ${CMAKE_CURRENT_LIST_DIR}/sjis_literals.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(web_sjis_literals PROPERTIES FIXTURES_REQUIRED web_edition LABELS web TIMEOUT 300)

# The table is made when CMake configures (the static analysis reads it
# without building), again whenever its generator changes.
set(VARNHOLT_WEB_TEST_TABLE ${CMAKE_CURRENT_BINARY_DIR}/web-edition/sjis_web_table.cpp)
set(table_script ${PROJECT_SOURCE_DIR}/web/cp932_table.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table_script})
if(NOT EXISTS ${VARNHOLT_WEB_TEST_TABLE} OR ${table_script} IS_NEWER_THAN ${VARNHOLT_WEB_TEST_TABLE})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/web-edition)
  execute_process(COMMAND python3 ${table_script} ${VARNHOLT_WEB_TEST_TABLE} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "web/cp932_table.py could not make the browser's CP932 table")
  endif()
endif()
add_executable(varnholt_web_sjis_tests ${CMAKE_CURRENT_LIST_DIR}/sjis_table_test.cpp
  ${PROJECT_SOURCE_DIR}/src/text/sjis_web.cpp ${VARNHOLT_WEB_TEST_TABLE})
target_include_directories(varnholt_web_sjis_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(varnholt_web_sjis_tests PRIVATE GTest::gtest_main)
add_test(NAME web_sjis_table COMMAND varnholt_web_sjis_tests)
set_tests_properties(web_sjis_table PROPERTIES LABELS web TIMEOUT 300)
