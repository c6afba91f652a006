# SPDX-License-Identifier: Apache-2.0
# The two run-time paths the library is compiled with: the blink detector it
# opens and the folder it writes dump files to. Left empty, they follow the
# install prefix the build is configured for, so that an installed library
# refers to installed files:
#   detector  <libdir>/findsharpframe/libfindsharp_blinkdetector.so (the reference one)
#   dumps     <localstatedir>/cache/findsharpframe/   (/var/cache/... for the prefix /usr)
# The prefix given to `cmake --install --prefix` later does not change them:
# configure with CMAKE_INSTALL_PREFIX set to where the files will live (the
# `package` preset uses /usr). The development presets set both to the
# device's paths or to a folder of the build tree.
set(FINDSHARP_DETECTOR_PATH "" CACHE STRING
    "Blink detector library opened by handles created with init parameters (empty: under the install prefix)")
set(FINDSHARP_DUMP_DIR "" CACHE STRING
    "Directory (with the closing slash) that dump files are written to (empty: under the install prefix)")
set(FINDSHARP_INSTALLED_DETECTOR_DIR ${CMAKE_INSTALL_LIBDIR}/findsharpframe)
set(FINDSHARP_INSTALLED_DUMP_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/cache/findsharpframe)

if("${FINDSHARP_DETECTOR_PATH}" STREQUAL "")
  set(findsharp_detector_path
      "${CMAKE_INSTALL_FULL_LIBDIR}/findsharpframe/libfindsharp_blinkdetector.so")
else()
  set(findsharp_detector_path "${FINDSHARP_DETECTOR_PATH}")
endif()
if("${FINDSHARP_DUMP_DIR}" STREQUAL "")
  set(findsharp_dump_dir "${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/cache/findsharpframe/")
else()
  set(findsharp_dump_dir "${FINDSHARP_DUMP_DIR}")
endif()

# Both become C string literals; the dump folder must also pass the library's
# own path rule (absolute, no "./" or "../" anywhere), or every dump would be
# refused.
foreach(path_var findsharp_detector_path findsharp_dump_dir)
  set(path "${${path_var}}")
  if(NOT IS_ABSOLUTE "${path}" OR path MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${path_var}: '${path}' is not an absolute path without quotes or backslashes")
  endif()
endforeach()
if(NOT findsharp_dump_dir MATCHES "/$" OR findsharp_dump_dir MATCHES "\\./")
  message(FATAL_ERROR
    "dump directory '${findsharp_dump_dir}' must end with a slash and hold no \"./\" "
    "(the library refuses such dump paths)")
endif()
message(STATUS "Blink detector: ${findsharp_detector_path}")
message(STATUS "Dump directory: ${findsharp_dump_dir}")
