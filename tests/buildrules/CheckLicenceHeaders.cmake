# SPDX-License-Identifier: Apache-2.0
# Checks that every source of the tree names its licence in its first lines
# ("SPDX-License-Identifier: Apache-2.0"; after the "#!" line of a script):
#   cmake -DSOURCE_DIR=<dir> [-DEXCLUDE=<relative folder>] -P CheckLicenceHeaders.cmake
# Sources: C++ files and headers, Python modules, CMake files and the
# scripts of scripts/ and .ci/. Build trees (build*/) are not looked at.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()
set(tag "SPDX-License-Identifier: Apache-2.0")

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.py"
     "${SOURCE_DIR}/*.cmake" "${SOURCE_DIR}/*CMakeLists.txt" "${SOURCE_DIR}/scripts/*"
     "${SOURCE_DIR}/.ci/*")
set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^build[^/]*/" OR source MATCHES "/__pycache__/" OR source MATCHES "^\\.git/")
    continue()
  endif()
  if(DEFINED EXCLUDE AND NOT EXCLUDE STREQUAL "" AND source MATCHES "^${EXCLUDE}/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${SOURCE_DIR}/${source}" head LIMIT_COUNT 2)
  list(JOIN head "\n" head)
  string(FIND "${head}" "${tag}" found)
  if(found LESS 0)
    string(APPEND faults "  ${source}\n")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "sources without '${tag}' in their first two lines:\n${faults}")
endif()
message(STATUS "${checked} sources name their licence")
