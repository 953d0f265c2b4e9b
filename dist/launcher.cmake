# Makes the launcher's template from dist/varnholt.in: the options that take
# a file are read from the built program's --help, which prints its options
# table, so that the launcher gives every file the program takes its full
# path and no other word. The folders stay to be filled when installing,
# under the prefix the install is given.
#   cmake -DPROGRAM=... -DTEMPLATE=dist/varnholt.in -DOUTPUT=... -P dist/launcher.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with status ${status}")
endif()

# The options' rows: "  --replay FILE    watch a recorded run ...".
string(REGEX MATCHALL "\n  --[a-z-]+ FILE " rows "${help}")
set(options "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "\n  (--[a-z-]+) FILE " "\\1" name "${row}")
  list(APPEND options ${name})
endforeach()
if(options STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help names no option that takes a FILE:\n${help}")
endif()

list(JOIN options " " VARNHOLT_FILE_OPTIONS)
set(VARNHOLT_SHARE_DIR "@VARNHOLT_SHARE_DIR@")
set(VARNHOLT_PROGRAM "@VARNHOLT_PROGRAM@")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
