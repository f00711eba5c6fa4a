# Runs one golden language-server session: frames SESSION, feeds it to `[emulator] kpxhost lsp`
# and compares the answers with EXPECTED (see lsp_golden.cpp for both forms).
#   cmake -DHOST=... -DGOLDEN=lsp_golden -DSESSION=x.session -DEXPECTED=x.expected
#         -DBASE=dir -DWORK=dir [-DEMULATOR=a|b] [-DSTATUS=n] -P golden_session.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
get_filename_component(name ${SESSION} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
set(framed ${WORK}/${name}.in)
set(actual ${WORK}/${name}.out)
execute_process(COMMAND ${emulator} ${GOLDEN} frame ${SESSION} ${BASE} ${framed}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "framing ${SESSION} failed (${status})")
endif()
execute_process(COMMAND ${emulator} ${HOST} lsp INPUT_FILE ${framed} OUTPUT_FILE ${actual}
                ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "kpxhost lsp ended with status ${status}, expected ${STATUS}:\n${log}")
endif()
execute_process(COMMAND ${emulator} ${GOLDEN} compare ${actual} ${EXPECTED}
                RESULT_VARIABLE status ERROR_VARIABLE differences)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${differences}\nThe server's log:\n${log}")
endif()
