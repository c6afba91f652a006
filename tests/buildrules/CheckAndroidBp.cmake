# SPDX-License-Identifier: Apache-2.0
# Checks that the device build (Android.bp) compiles exactly the library
# sources that CMake compiles, and keeps the export list, the floating-point
# flags and the dependencies.
#   cmake -DANDROID_BP=<file> -DSOURCE_LIST=<file> -DSOURCE_DIR=<dir> -P CheckAndroidBp.cmake
# SOURCE_LIST holds one source path a line, absolute or relative to SOURCE_DIR.
cmake_minimum_required(VERSION 3.25)
foreach(variable ANDROID_BP SOURCE_LIST SOURCE_DIR)
  if(NOT DEFINED ${variable} OR NOT EXISTS "${${variable}}")
    message(FATAL_ERROR "${variable} '${${variable}}' does not exist")
  endif()
endforeach()

# What CMake builds: compiled sources only, relative to the source folder.
file(STRINGS "${SOURCE_LIST}" listed)
set(cmake_sources "")
foreach(source IN LISTS listed)
  if(NOT source MATCHES "\\.(c|cc|cpp)$")
    continue()
  endif()
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${SOURCE_DIR}/${source}")
  endif()
  file(RELATIVE_PATH source "${SOURCE_DIR}" "${source}")
  list(APPEND cmake_sources "${source}")
endforeach()
list(REMOVE_DUPLICATES cmake_sources)
list(SORT cmake_sources)

# What Android.bp builds: the quoted names of its srcs list.
file(READ "${ANDROID_BP}" blueprint)
# Comments would hide or fake entries; the blueprint has line comments only.
string(REGEX REPLACE "//[^\n]*" "" blueprint "${blueprint}")
if(NOT blueprint MATCHES "srcs:[ \t\n]*\\[([^]]*)\\]")
  message(FATAL_ERROR "${ANDROID_BP} has no srcs list")
endif()
string(REGEX MATCHALL "\"[^\"]+\"" quoted "${CMAKE_MATCH_1}")
set(bp_sources "")
set(faults "")
foreach(source IN LISTS quoted)
  string(REPLACE "\"" "" source "${source}")
  if(source IN_LIST bp_sources)
    string(APPEND faults "  listed twice in Android.bp: ${source}\n")
  endif()
  list(APPEND bp_sources "${source}")
endforeach()

foreach(source IN LISTS cmake_sources)
  if(NOT source IN_LIST bp_sources)
    string(APPEND faults "  built by CMake, missing from Android.bp: ${source}\n")
  endif()
endforeach()
foreach(source IN LISTS bp_sources)
  if(NOT source IN_LIST cmake_sources)
    string(APPEND faults "  in Android.bp, not built by CMake: ${source}\n")
  endif()
endforeach()

# The rest of the contract: what the module must say, and how to spot it.
set(ws "[ \t\n]*")
set(required
    "cc_library_shared" "cc_library_shared${ws}{"
    "vendor: true" "vendor:${ws}true"
    "version_script: api/findsharpframe.map" "version_script:${ws}\"api/findsharpframe.map\""
    "cflag -ffp-contract=off" "\"-ffp-contract=off\""
    "cflag -fvisibility=hidden" "\"-fvisibility=hidden\""
    "shared_libs liblog" "shared_libs:${ws}\\[[^]]*\"liblog\""
    "shared_libs libcutils" "shared_libs:${ws}\\[[^]]*\"libcutils\""
    "shared_libs libtinyxml2" "shared_libs:${ws}\\[[^]]*\"libtinyxml2\"")
list(LENGTH required length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR pattern_index "${index} + 1")
  list(GET required ${index} what)
  list(GET required ${pattern_index} pattern)
  if(NOT blueprint MATCHES "${pattern}")
    string(APPEND faults "  Android.bp lacks ${what}\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Android.bp and the CMake build differ:\n${faults}")
endif()
list(LENGTH cmake_sources count)
message(STATUS "Android.bp builds the same ${count} sources as CMake")
