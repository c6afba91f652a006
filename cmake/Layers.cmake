# The library's folders, one static library target each (findsharp_<folder>),
# in the one direction their dependencies may run: a folder uses only folders
# before it. tests/buildrules checks the includes of every folder against
# this order (CheckIncludes.cmake); findsharp_add_layer refuses a dependency
# on a later folder.
set(FINDSHARP_LAYERS boundscheck diag platform config motion select eyeopen handle api)

# findsharp_add_layer(<folder> SOURCES <files...> [DEPENDS <folders...>]
#                     [LIBS <targets...>])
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
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(findsharp_${folder} STATIC ${ARG_SOURCES})
  target_include_directories(findsharp_${folder}
    PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_link_libraries(findsharp_${folder}
    PUBLIC findsharp_platform_headers ${dependencies} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY FINDSHARP_LAYER_TARGETS findsharp_${folder})
endfunction()
