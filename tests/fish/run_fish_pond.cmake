# Runs `reef script` on the fish pond test with a screenshot of its last frame, and checks that
# the script passed and the screenshot is a PNG of the requested size.
#   cmake -DREEF=<reef> -DSCRIPT=<fish_pond.lua> -DWORK=<dir> -P run_fish_pond.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(shot ${WORK}/pond.png)
execute_process(COMMAND ${REEF} script ${SCRIPT} --fast --quiet --persistent ${WORK}/p
                        --screenshot ${shot} --size 640x360
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "reef script ${SCRIPT}: exit code ${rc}\n${out}${err}")
endif()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot was written\n${out}${err}")
endif()
# Signature, then the IHDR chunk: length, type, width, height (big-endian).
file(READ ${shot} head LIMIT 24 HEX)
set(expected "89504e470d0a1a0a0000000d494844520000028000000168")
if(NOT head STREQUAL expected)
  message(FATAL_ERROR "the screenshot is not a 640x360 PNG: starts ${head}")
endif()
