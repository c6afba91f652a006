# SPDX-License-Identifier: Apache-2.0
# The host tool's rooms (tools/findsharp/<room>), one static library target
# each (findsharp_tool_<room>), in the one direction their dependencies may
# run: a room uses only rooms before it. tests/buildrules checks the includes
# of every room against this order (CheckIncludes.cmake); findsharp_add_room
# refuses a dependency on a later room.
#   burst     the burst on disk: manifest, sample files, tuning file, RAW
#             packing, writer, file access, input errors
#   replay    the library's exported functions, replaying a burst through
#             them, its log and its debug switches
#   report    what select and score report: JSON envelope, frame reports,
#             coverage, warnings, summaries
#   batch     many bursts or what-if tunings in one run
#   import    recordings in and out
#   synth     synthetic bursts: hand shake, samples, rendering
#   calibrate the calibration estimate from bursts
#   evaluate  the library's choice against image measures; preview
#   image     where the image work runs: in this process, or handed to the
#             image tool (findsharp-images)
#   cli       the command line: main, registration, one *Command.cpp per
#             command
# The image work itself (the sources of synth, calibrate and evaluate that
# use the renderer and OpenCV) is built apart from the rooms' own targets,
# as findsharp_tool_images; a room whose every source is image work is a
# target of its headers only.
set(FINDSHARP_TOOL_ROOMS burst replay report batch import synth calibrate evaluate image cli)

# findsharp_add_room(<room> SOURCES <files...> [DEPENDS <rooms...>]
#                    [LIBS <targets...>])
function(findsharp_add_room room)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  list(FIND FINDSHARP_TOOL_ROOMS ${room} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "findsharp_add_room: '${room}' is not in FINDSHARP_TOOL_ROOMS")
  endif()
  set(dependencies "")
  foreach(dependency IN LISTS ARG_DEPENDS)
    list(FIND FINDSHARP_TOOL_ROOMS ${dependency} dependency_rank)
    if(dependency_rank LESS 0 OR NOT dependency_rank LESS rank)
      message(FATAL_ERROR "findsharp_tool_${room} may not depend on '${dependency}': "
                          "rooms depend only on rooms before them in FINDSHARP_TOOL_ROOMS")
    endif()
    list(APPEND dependencies findsharp_tool_${dependency})
  endforeach()
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${room}/)
    add_library(findsharp_tool_${room} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY FINDSHARP_TOOL_ROOM_TARGETS findsharp_tool_${room})
  else()
    add_library(findsharp_tool_${room} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(findsharp_tool_${room} ${scope} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(findsharp_tool_${room} ${scope} ${dependencies} ${ARG_LIBS})
endfunction()
