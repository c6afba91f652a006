# SPDX-License-Identifier: Apache-2.0
# The Debian packages, one per install component, split as Debian splits its
# own libraries:
#   libfindsharpframe0             runtime     the library and its private host properties library
#   libfindsharpframe-dev          development the header, the .so link, the CMake package, the .pc
#   findsharp                      tool        the tool, its man pages, completion, docs and examples
#   python3-findsharp              python      the Python package findsharp
#   findsharpframe-blinkdetector   detector    the reference blink detector
# each with a -dbgsym package of its binaries' debug symbols, the project's
# DEP-5 copyright and a changelog.
#   cmake --preset package && cmake --build --preset package && cpack --preset package
# dpkg-shlibdeps works out the dependencies on the Debian libraries the
# binaries link; what they need at run time without linking it, and the
# packages of this project among themselves, are given here.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME findsharpframe)
set(CPACK_PACKAGE_VENDOR "findsharpframe developers")
# A maintainer address of the reserved example.org domain until the project
# has a list of its own: configure with FINDSHARP_PACKAGE_CONTACT to sign the
# packages.
set(FINDSHARP_PACKAGE_CONTACT "findsharpframe developers <findsharpframe@example.org>" CACHE STRING
    "Maintainer of the Debian packages (name <address>)")
set(CPACK_PACKAGE_CONTACT "${FINDSHARP_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE findsharpframe)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries, which dpkg-shlibdeps must not look for in
# another package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/platform)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A shlibs file for the packages that hold a library with a soname (the
# library's): packages linking it depend on this version or later.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(components runtime development tool)
if(TARGET findsharp_python)
  list(APPEND components python)
endif()
if(TARGET findsharp_blinkdetector)
  list(APPEND components detector)
endif()
set(CPACK_COMPONENTS_ALL ${components})

set(runtime_package libfindsharpframe${PROJECT_VERSION_MAJOR})
set(this_version "(= ${CPACK_DEBIAN_VERSION})")

# --- libfindsharpframe0: ldconfig runs from its trigger
# (packaging/debian/FinishPackages.cmake).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS findsharpframe-blinkdetector)
# The symbols file: the version each entry point first came with (docs/abi.md
# says when one may be added), which dpkg-shlibdeps of packages built against
# the library takes before the shlibs file.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/libfindsharpframe0.symbols
  ${CMAKE_CURRENT_BINARY_DIR}/debian/control/runtime/symbols COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/control/runtime/symbols)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "sharpest-frame choice for RAW bursts from gyro and OIS samples
libfindsharpframe chooses the best frame of a burst of 2 to 10 RAW frames: the
frame least blurred by hand shake and, when faces are present, the one in which
most faces have their eyes open. It is called by camera services through five
C entry points.

This package holds the shared library. The eye-open pass opens a blink
detector module; findsharpframe-blinkdetector has the reference one.")

# --- libfindsharpframe-dev
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libfindsharpframe-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtime_package} ${this_version}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "sharpest-frame choice for RAW bursts - development files
libfindsharpframe chooses the best frame of a burst of 2 to 10 RAW frames from
the gyro and OIS samples of its exposure and the eye-open state of its faces.

This package holds the header findsharpframe/findsharpframe.h, the link to the
shared library, the CMake package (find_package(findsharpframe)) and the
pkg-config file findsharpframe.pc.")

# --- findsharp: the tool links the library's private host properties
# library, so it takes the library of its own version.
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME findsharp)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${runtime_package} ${this_version}")
set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS "findsharpframe-blinkdetector, python3-findsharp")
set(CPACK_DEBIAN_TOOL_DESCRIPTION
    "replays RAW bursts through libfindsharpframe
findsharp replays recorded or synthetic bursts through libfindsharpframe, the
library that chooses the sharpest frame of a RAW burst from gyro and OIS
samples and eye-open counts: it selects and scores, checks tuning files,
synthesises and renders bursts, imports and exports recordings, calibrates the
gyro's time offset and evaluates the choice against rendered truth.

This package holds the tool with its man pages and bash completion, the
documentation with its figures, and sample bursts.")

# --- python3-findsharp: the extension is built for one Python version (its
# ABI tag); the modules import numpy, the plots matplotlib when drawn.
if(TARGET findsharp_python)
  find_package(Python 3 REQUIRED COMPONENTS Interpreter)
  math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-findsharp)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${runtime_package} ${this_version}, python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-matplotlib)
  # findsharp.dask: the many-burst commands on a Dask cluster.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Python 3 package for libfindsharpframe's frame choice
The Python package findsharp loads bursts or makes them from numpy arrays, runs
libfindsharpframe's passes on them exactly as the findsharp tool does, shows
each frame's per-band numbers and face crops, and draws timelines, band
profiles and scores with matplotlib (python3 -m findsharp plot).")
endif()

# --- findsharpframe-blinkdetector: files it opens by name at run time (none
# at present) would come from the Debian package that holds each one.
if(TARGET findsharp_blinkdetector)
  set(detector_depends "")
  get_property(runtime_files GLOBAL PROPERTY FINDSHARP_RUNTIME_FILES)
  foreach(file ${runtime_files})
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Debian package: no installed package holds ${file}")
    endif()
    string(REGEX REPLACE "[:,].*$" "" owner "${owner}")
    list(APPEND detector_depends ${owner})
  endforeach()
  list(REMOVE_DUPLICATES detector_depends)
  list(JOIN detector_depends ", " CPACK_DEBIAN_DETECTOR_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_DETECTOR_PACKAGE_NAME findsharpframe-blinkdetector)
  set(CPACK_DEBIAN_DETECTOR_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_DETECTOR_PACKAGE_ENHANCES ${runtime_package})
  set(CPACK_DEBIAN_DETECTOR_DESCRIPTION
      "reference blink detector for libfindsharpframe
libfindsharpframe's eye-open pass asks a blink detector module whether the
eyes of each face crop are open. This package holds the reference module,
which answers from the pixels of the eye regions (the iris found as a dark
disc), in the folder where the library opens it.")
endif()

# --- Each package's copyright and changelog, in /usr/share/doc/PACKAGE. The
# changelog is compressed as Debian's policy asks (gzip -9n: no name or time
# in the header, so the packages are reproducible).
find_program(GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright.in
  ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in
  ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian @ONLY)
execute_process(COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
set(package_names)
foreach(component ${components})
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  list(APPEND package_names ${package})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
                ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # What lintian is told to accept, with the reason written beside it.
  set(overrides ${CMAKE_CURRENT_SOURCE_DIR}/debian/${package}.lintian-overrides.in)
  if(EXISTS ${overrides})
    set(FINDSHARP_ANDROID_LIB_DIR ${ANDROID_LIB_DIR})
    configure_file(${overrides} ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian/${package} @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian/${package}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endif()
endforeach()

# CPack writes ldconfig calls into the library's maintainer scripts; Debian
# runs ldconfig from a trigger instead. The finishing step rewrites the built
# packages' control parts accordingly.
set(CPACK_FINDSHARP_RUNTIME_PACKAGE ${runtime_package})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/FinishPackages.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
