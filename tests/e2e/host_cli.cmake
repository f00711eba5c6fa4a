# Runs kpxhost as a user would and checks its exit status and output.
#   cmake -DHOST=... [-DEMULATOR=a|b] -DARGS=a|b|c -DWORKDIR=... [-DINPUT=file]
#         [-DEXPECT_STATUS=n] [-DSTDOUT_HAS=text@@text] [-DSTDERR_HAS=text@@text]
#         [-DSTDOUT_FILE=golden] [-DFOLDER=name -DFOLDER_FILES=src>name@@src>name]
#         [-DHOST_COPY=path] [-DIN_FOLDER=ON] [-DSTDOUT_LACKS=text@@text] -P host_cli.cmake
# FOLDER is made afresh under WORKDIR with FOLDER_FILES copied into it (IN_FOLDER: kpxhost runs
# there); HOST_COPY is a copy of HOST under another file name that runs in its place.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")
if(FOLDER)
  file(REMOVE_RECURSE ${WORKDIR}/${FOLDER})
  file(MAKE_DIRECTORY ${WORKDIR}/${FOLDER})
  string(REPLACE "@@" ";" files "${FOLDER_FILES}")
  foreach(pair IN LISTS files)
    string(REPLACE ">" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    file(COPY_FILE ${from} ${WORKDIR}/${FOLDER}/${to})
  endforeach()
endif()
set(run_dir ${WORKDIR})
if(IN_FOLDER)
  set(run_dir ${WORKDIR}/${FOLDER})
endif()
set(program ${HOST})
if(HOST_COPY)
  get_filename_component(copy_dir ${HOST_COPY} DIRECTORY)
  file(MAKE_DIRECTORY ${copy_dir})
  file(COPY_FILE ${HOST} ${HOST_COPY})
  set(program ${HOST_COPY})
endif()
if(INPUT)
  set(input INPUT_FILE ${INPUT})
endif()
execute_process(
  COMMAND ${emulator} ${program} ${args}
  WORKING_DIRECTORY ${run_dir}
  ${input}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
set(report "kpxhost ${args}\n--- status: ${status}\n--- stdout:\n${out}\n--- stderr:\n${err}")
if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 0)
endif()
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "expected exit status ${EXPECT_STATUS}\n${report}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/output_checks.cmake)
kpx_require_pieces("${out}" "${err}" "${report}")
string(REPLACE "@@" ";" unwanted "${STDOUT_LACKS}")
foreach(piece IN LISTS unwanted)
  string(FIND "${out}" "${piece}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "stdout holds \"${piece}\"\n${report}")
  endif()
endforeach()
if(STDOUT_FILE)
  file(READ ${STDOUT_FILE} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "stdout differs from ${STDOUT_FILE}\n${report}")
  endif()
endif()
