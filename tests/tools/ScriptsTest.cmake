# scripts/test asked for its usage prints it and runs nothing (the suite it would start is the
# one this test belongs to: a time limit of seconds ends it); a word it does not know is a usage
# error, with the usage on standard error.
#   cmake -DSCRIPT=.../scripts/test -P ScriptsTest.cmake
execute_process(COMMAND bash "${SCRIPT}" --help RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
  TIMEOUT 10)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "scripts/test --help answered ${result}:\n${output}${errors}")
endif()
foreach(line "  scripts/test            every stage\n" "  scripts/test --quick    the suite stage only\n"
             "  tsan    the tests of the parallel geometry loading")
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "scripts/test --help lacks '${line}':\n${output}")
  endif()
endforeach()
if(output MATCHES "#|set -|scripts/test: stage")
  message(FATAL_ERROR "scripts/test --help printed more than its usage:\n${output}")
endif()

execute_process(COMMAND bash "${SCRIPT}" --frobnicate RESULT_VARIABLE result OUTPUT_VARIABLE output
  ERROR_VARIABLE errors TIMEOUT 10)
if(NOT result EQUAL 2 OR NOT output STREQUAL "" OR NOT errors MATCHES "^scripts/test: unknown argument '--frobnicate'\n.*--quick")
  message(FATAL_ERROR "scripts/test --frobnicate answered ${result}:\n${output}${errors}")
endif()
