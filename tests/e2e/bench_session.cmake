# Runs one golden bench session: `[emulator] kpxhost call PLUGIN` with INPUT on standard input,
# and compares standard output with EXPECTED byte for byte.
#   cmake -DHOST=... -DPLUGIN=Name.kpx -DINPUT=case.in.jsonl -DEXPECTED=case.out.jsonl
#         [-DEMULATOR=a|b] [-DACTUAL=where.jsonl] -P bench_session.cmake
# With the environment variable KPX_UPDATE_GOLDEN=1 the output is written to EXPECTED instead.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${emulator} ${HOST} call ${PLUGIN}
  INPUT_FILE ${INPUT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kpxhost call ${PLUGIN} ended with status ${status}:\n${errors}")
endif()
if("$ENV{KPX_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${EXPECTED} "${actual}")
  message(STATUS "updated ${EXPECTED}")
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  if(ACTUAL)
    file(WRITE ${ACTUAL} "${actual}")
    set(saved "\nThe whole output is in ${ACTUAL}.")
  endif()
  # Name the first line that differs.
  string(REPLACE "\n" ";" actual_lines "${actual}")
  string(REPLACE "\n" ";" expected_lines "${expected}")
  list(LENGTH actual_lines actual_count)
  list(LENGTH expected_lines expected_count)
  set(line 0)
  while(line LESS actual_count AND line LESS expected_count)
    list(GET actual_lines ${line} a)
    list(GET expected_lines ${line} e)
    if(NOT a STREQUAL e)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  set(a "(no line)")
  set(e "(no line)")
  if(line LESS actual_count)
    list(GET actual_lines ${line} a)
  endif()
  if(line LESS expected_count)
    list(GET expected_lines ${line} e)
  endif()
  math(EXPR shown "${line} + 1")
  message(FATAL_ERROR "${EXPECTED}:${shown}: the answer differs\n"
                      "expected: ${e}\n"
                      "actual:   ${a}${saved}\n"
                      "(KPX_UPDATE_GOLDEN=1 ctest -R <test> rewrites the golden file)")
endif()
