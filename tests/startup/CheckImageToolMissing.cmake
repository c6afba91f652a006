# SPDX-License-Identifier: Apache-2.0
# A findsharp that finds no image tool beside it nor where the install puts
# it says so for a command that needs images (exit 2, the document's error
# with --json) and still runs the commands that need none.
#   cmake -DTOOL=<findsharp> -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P CheckImageToolMissing.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/bin")
file(COPY "${TOOL}" DESTINATION "${WORK_DIR}/bin")
get_filename_component(name "${TOOL}" NAME)
set(lonely "${WORK_DIR}/bin/${name}")
set(examples "${SOURCE_DIR}/examples")

execute_process(COMMAND ${lonely} evaluate ${examples}/rendered --json
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(faults "")
if(NOT code EQUAL 2)
  string(APPEND faults "  evaluate exited ${code}, not 2\n")
endif()
if(NOT err MATCHES "findsharp: cannot start the image tool [^\n]*/findsharp-images: ")
  string(APPEND faults "  evaluate's message: ${err}\n")
endif()
string(JSON kind ERROR_VARIABLE json_error GET "${out}" error kind)
if(NOT kind STREQUAL "internal")
  string(APPEND faults "  evaluate's document: ${out}\n")
endif()
execute_process(COMMAND ${lonely} select --quiet ${examples}/shaky RESULT_VARIABLE code
                OUTPUT_VARIABLE out ERROR_QUIET)
if(NOT code EQUAL 0 OR NOT out MATCHES "chosen frame: 4")
  string(APPEND faults "  select without the image tool: exit ${code}: ${out}\n")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "without its image tool:\n${faults}")
endif()
message(STATUS "without its image tool: evaluate refused, select runs")
