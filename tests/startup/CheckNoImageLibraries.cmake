# SPDX-License-Identifier: Apache-2.0
# Runs the commands that need no images under the dynamic loader's report
# (LD_DEBUG=libs) and fails when any of them loads an OpenCV library; and
# runs one command that needs images, which must load OpenCV (through the
# image tool), so that the check is seen to notice it.
#   cmake -DTOOL=<findsharp> -DSOURCE_DIR=<project> -DWORK_DIR=<scratch>
#         [-DPYTHON=<python3> -DPYTHONPATH=<build>/python] -P CheckNoImageLibraries.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(examples "${SOURCE_DIR}/examples")
set(ENV{LD_DEBUG} libs)

# run(<name> <expect: none|opencv> <command...>)
set(faults "")
function(run name expect)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE loader)
  if(NOT code EQUAL 0)
    string(APPEND faults "  ${name}: exit ${code}\n")
  endif()
  string(REGEX MATCH "calling init: [^\n]*libopencv[^\n]*" opencv "${loader}")
  if(expect STREQUAL "none" AND opencv)
    string(APPEND faults "  ${name} loads OpenCV: ${opencv}\n")
  elseif(expect STREQUAL "opencv" AND NOT opencv)
    string(APPEND faults "  ${name} loads no OpenCV, though it needs images\n")
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

run("findsharp --version" none ${TOOL} --version)
run("findsharp select" none ${TOOL} select --quiet ${examples}/shaky)
run("findsharp score" none ${TOOL} score ${examples}/shaky)
run("findsharp check-tuning" none ${TOOL} check-tuning ${examples}/tuning.xml)
run("findsharp export" none ${TOOL} export ${examples}/shaky -o ${WORK_DIR}/gyro.txt
    --frames-csv ${WORK_DIR}/frames.csv)
run("findsharp import" none ${TOOL} import ${WORK_DIR}/burst --gyro ${WORK_DIR}/gyro.txt
    --frames ${WORK_DIR}/frames.csv --size 4000x3000 --tuning ${examples}/tuning.xml)
if(PYTHON)
  set(ENV{PYTHONPATH} "${PYTHONPATH}")
  run("python3 -c 'import findsharp'" none ${PYTHON} -c "import findsharp")
endif()
run("findsharp evaluate" opencv ${TOOL} evaluate ${examples}/rendered)

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "start-up loads:\n${faults}")
endif()
message(STATUS "no command without images loads OpenCV; evaluate does")
