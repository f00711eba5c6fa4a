# Runs one kpxhost page command on copies of fixture pages and checks what it did.
#   cmake -DHOST=... [-DEMULATOR=a|b] -DSCRATCH=dir -DPLUGINS=file@@file -DFILES=file@@file
#         -DARGS=a|b|c [-DEXPECT_STATUS=n] [-DSTDOUT_FILE=golden] [-DSTDOUT_HAS=text@@text]
#         [-DSTDERR_HAS=text@@text] [-DSTDERR_EMPTY=1] [-DAFTER=name>golden@@...]
#         [-DUNCHANGED=name@@name] [-DENTRIES=n] [-DTREE=folder] [-DINPUT=file]
#         [-DVALIDATE=script] -P page_case.cmake
# SCRATCH is made afresh; FILES are copied into it under their own names and PLUGINS into its
# plugins/ folder, which the command gets as --plugins. The command runs inside SCRATCH, so file
# names in ARGS and in the output are the bare names. Afterwards each AFTER file must equal its
# golden byte for byte, each UNCHANGED file its fixture, and SCRATCH must hold ENTRIES entries
# besides plugins/ and the captured output (no temporary file left behind). TREE is a folder
# copied into SCRATCH whole (under its own name), INPUT the command's standard input, and
# VALIDATE a script that must accept the command's standard output (a file name as argument).
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/plugins ${SCRATCH}-out)
string(REPLACE "@@" ";" plugins "${PLUGINS}")
foreach(plugin IN LISTS plugins)
  get_filename_component(name ${plugin} NAME)
  file(COPY_FILE ${plugin} ${SCRATCH}/plugins/${name})
endforeach()
string(REPLACE "@@" ";" files "${FILES}")
foreach(fixture IN LISTS files)
  get_filename_component(name ${fixture} NAME)
  file(COPY_FILE ${fixture} ${SCRATCH}/${name})
  set(fixture_of_${name} ${fixture})
endforeach()

if(TREE)
  file(COPY ${TREE} DESTINATION ${SCRATCH})
endif()
set(input)
if(INPUT)
  set(input INPUT_FILE ${INPUT})
endif()

execute_process(
  COMMAND ${emulator} ${HOST} ${args} --plugins plugins
  WORKING_DIRECTORY ${SCRATCH}
  ${input}
  OUTPUT_FILE ${SCRATCH}-out/stdout
  ERROR_FILE ${SCRATCH}-out/stderr
  RESULT_VARIABLE status)
file(READ ${SCRATCH}-out/stdout out)
file(READ ${SCRATCH}-out/stderr err)
set(report "kpxhost ${args}\n--- status: ${status}\n--- stdout:\n${out}\n--- stderr:\n${err}")

if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 0)
endif()
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "expected exit status ${EXPECT_STATUS}\n${report}")
endif()

function(require_same actual golden what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${golden}
                  RESULT_VARIABLE differs)
  if(differs)
    file(READ ${actual} actual_text)
    message(FATAL_ERROR "${what} differs from ${golden}:\n${actual_text}\n${report}")
  endif()
endfunction()

if(STDOUT_FILE)
  require_same(${SCRATCH}-out/stdout ${STDOUT_FILE} "stdout")
endif()
if(VALIDATE)
  execute_process(COMMAND bash ${VALIDATE} ${SCRATCH}-out/stdout
                  OUTPUT_VARIABLE validation ERROR_VARIABLE validation RESULT_VARIABLE invalid)
  if(invalid)
    message(FATAL_ERROR "${VALIDATE} rejects the output:\n${validation}\n${report}")
  endif()
  message(STATUS "${validation}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../output_checks.cmake)
kpx_require_pieces("${out}" "${err}" "${report}")
if(STDERR_EMPTY AND NOT err STREQUAL "")
  message(FATAL_ERROR "stderr is not empty\n${report}")
endif()
# Errors are one line each.
string(REGEX MATCHALL "\n" err_lines "${err}")
list(LENGTH err_lines err_line_count)
if(EXPECT_STATUS EQUAL 2 AND NOT err_line_count EQUAL 1)
  message(FATAL_ERROR "expected exactly one error line\n${report}")
endif()

string(REPLACE "@@" ";" after "${AFTER}")
foreach(pair IN LISTS after)
  string(REPLACE ">" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 golden)
  require_same(${SCRATCH}/${name} ${golden} "${name} after the command")
endforeach()
string(REPLACE "@@" ";" unchanged "${UNCHANGED}")
foreach(name IN LISTS unchanged)
  require_same(${SCRATCH}/${name} ${fixture_of_${name}} "${name}")
endforeach()
if(DEFINED ENTRIES)
  file(GLOB entries RELATIVE ${SCRATCH} ${SCRATCH}/* ${SCRATCH}/.*)
  list(REMOVE_ITEM entries plugins)
  list(LENGTH entries count)
  if(NOT count EQUAL ENTRIES)
    message(FATAL_ERROR "expected ${ENTRIES} files, found: ${entries}\n${report}")
  endif()
endif()
