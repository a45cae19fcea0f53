# Runs `reef script` on one file and checks its exit code; for a failure also that stderr holds
# a traceback and the text EXPECT_ERROR.
#   cmake -DREEF=<reef> -DSCRIPT=<file.lua> -DPERSISTENT=<dir> -DEXPECT_RC=<n>
#         [-DEXPECT_ERROR=<text>] [-DINPUT=<replay.json>] -P run_reef_script.cmake
file(REMOVE_RECURSE ${PERSISTENT})
set(input_args)
if(INPUT)
  set(input_args --input ${INPUT})
endif()
execute_process(COMMAND ${REEF} script ${SCRIPT} --fast --quiet --persistent ${PERSISTENT}
                        ${input_args}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT_RC)
  message(FATAL_ERROR "reef script ${SCRIPT}: exit code ${rc}, expected ${EXPECT_RC}\n${out}${err}")
endif()
if(NOT EXPECT_RC STREQUAL "0")
  foreach(text "stack traceback:" "${EXPECT_ERROR}")
    string(FIND "${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "reef script ${SCRIPT}: stderr lacks \"${text}\"\n${err}")
    endif()
  endforeach()
endif()
