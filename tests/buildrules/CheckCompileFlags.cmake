# SPDX-License-Identifier: Apache-2.0
# Checks every compile command of a build tree for the floating-point rules:
# contraction of multiply-adds off (GCC and clang fuse them on arm64 unless
# told not to) and none of the options that give up IEEE arithmetic.
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -P CheckCompileFlags.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED COMPILE_COMMANDS OR NOT EXISTS "${COMPILE_COMMANDS}")
  message(FATAL_ERROR "no compile commands at '${COMPILE_COMMANDS}'")
endif()
file(READ "${COMPILE_COMMANDS}" database)
string(JSON count LENGTH "${database}")
if(count EQUAL 0)
  message(FATAL_ERROR "${COMPILE_COMMANDS} lists no compile command")
endif()

set(faults "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON entry GET "${database}" ${index})
  string(JSON file GET "${entry}" file)
  string(JSON command ERROR_VARIABLE no_command GET "${entry}" command)
  if(no_command)
    # The arguments form of an entry: joined, they read like a command.
    string(JSON argument_count LENGTH "${entry}" arguments)
    math(EXPR last_argument "${argument_count} - 1")
    set(command "")
    foreach(argument_index RANGE ${last_argument})
      string(JSON argument GET "${entry}" arguments ${argument_index})
      string(APPEND command " ${argument}")
    endforeach()
  endif()
  # The last -ffp-contract option is the one the compiler applies.
  string(REGEX MATCHALL " -ffp-contract=[a-z]+" contracts " ${command}")
  set(contract "none")
  if(contracts)
    list(GET contracts -1 contract)
    string(STRIP "${contract}" contract)
  endif()
  if(NOT contract STREQUAL "-ffp-contract=off")
    string(APPEND faults "  ${file}: contraction is '${contract}' (needs -ffp-contract=off)\n")
  endif()
  foreach(option -ffast-math -Ofast -funsafe-math-optimizations -fassociative-math
                 -freciprocal-math -ffinite-math-only)
    string(FIND " ${command} " " ${option} " at)
    if(NOT at EQUAL -1)
      string(APPEND faults "  ${file}: ${option}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "compile commands that break the floating-point rules:\n${faults}")
endif()
message(STATUS "${count} compile commands, each with -ffp-contract=off and IEEE arithmetic")
