# SPDX-License-Identifier: Apache-2.0
# The library's folders, one library target each (findsharp_<folder>: static,
# or an interface target for a folder of headers only), in the one direction
# their dependencies may run: a folder uses only folders before it. Below all
# of them lies the platform seam (platform/: the platform's headers, their
# host stand-ins and the tests' recorders), which includes none of them.
# tests/buildrules checks the includes of every folder against this order,
# and those of the seam (CheckIncludes.cmake); findsharp_add_layer refuses a
# dependency on a later folder.
set(FINDSHARP_LAYERS boundscheck diag numeric loader config motion select eyeopen handle api)

# findsharp_add_layer(<folder> [SOURCES <files...>] [DEPENDS <folders...>]
#                     [LIBS <targets...>])
# Without SOURCES the folder is headers only (an interface target).
function(findsharp_add_layer folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  list(FIND FINDSHARP_LAYERS ${folder} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "findsharp_add_layer: '${folder}' is not in FINDSHARP_LAYERS")
  endif()
  set(dependencies "")
  foreach(dependency IN LISTS ARG_DEPENDS)
    list(FIND FINDSHARP_LAYERS ${dependency} dependency_rank)
    if(dependency_rank LESS 0 OR NOT dependency_rank LESS rank)
      message(FATAL_ERROR "findsharp_${folder} may not depend on '${dependency}': "
                          "folders depend only on folders before them in FINDSHARP_LAYERS")
    endif()
    list(APPEND dependencies findsharp_${dependency})
  endforeach()
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(findsharp_${folder} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(findsharp_${folder} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(findsharp_${folder}
    ${scope} ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_link_libraries(findsharp_${folder}
    ${scope} findsharp_platform_headers ${dependencies} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY FINDSHARP_LAYER_TARGETS findsharp_${folder})
endfunction()
