# SPDX-License-Identifier: Apache-2.0
# Checks that every folder of the library includes headers only of itself and
# of the folders before it in the layer order (cmake/Layers.cmake), so that
# the folders' dependencies run one way; the host tool's rooms are checked the
# same way in their own order (cmake/ToolRooms.cmake). Two folders that
# include each other always break it: one of the two includes runs upward.
# The platform seam (SEAM, every file under it) lies below all of them and
# includes none of their headers.
#   cmake -DSOURCE_DIR=<dir> -DLAYERS=<a;b;...> [-DSEAM=<folder>] -P CheckIncludes.cmake
# Only quoted includes that start with a layer folder ("motion/RowGrid.h")
# are looked at; system and platform headers are not folders of the library.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()
if(NOT DEFINED LAYERS)
  message(FATAL_ERROR "LAYERS is not set")
endif()

set(faults "")
set(checked 0)
foreach(folder IN LISTS LAYERS)
  list(FIND LAYERS ${folder} rank)
  # The platform seam's own folders (host properties, test recorders, the
  # system headers) are no part of the layer.
  file(GLOB sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\".*" "\\1;\\2" parts
                           "${line}")
      list(GET parts 0 included)
      list(GET parts 1 header)
      list(FIND LAYERS ${included} included_rank)
      if(included_rank LESS 0)
        continue()
      endif()
      if(included_rank GREATER rank)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND faults
               "  ${shown} includes ${included}/${header}: ${included} comes after ${folder}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED SEAM AND NOT SEAM STREQUAL "")
  file(GLOB_RECURSE seam_sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${SEAM}/*.cpp" "${SOURCE_DIR}/${SEAM}/*.h")
  foreach(source IN LISTS seam_sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\".*" "\\1;\\2" parts
                           "${line}")
      list(GET parts 0 included)
      list(GET parts 1 header)
      list(FIND LAYERS ${included} included_rank)
      if(NOT included_rank LESS 0)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND faults
               "  ${shown} includes ${included}/${header}: the ${SEAM} seam lies below every folder\n")
      endif()
    endforeach()
  endforeach()
endif()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR} for the layers ${LAYERS}")
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "folders include headers of folders above them "
                      "(order: ${SEAM} ${LAYERS}):\n${faults}")
endif()
message(STATUS "${checked} files include only their own folder and the folders before it")
