# The Debian package: everything the install carries, in one package
# "findsharpframe" (library, header and CMake/pkg-config files, the findsharp
# tool with its man pages and completion, the reference blink detector, the
# Python package findsharp, the documentation). dpkg-shlibdeps
# works out the dependencies on the Debian libraries the binaries link;
# packages they need at run time without linking them are added by hand.
#   cmake --preset package && cmake --build --preset package && cpack --preset package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME findsharpframe)
set(CPACK_PACKAGE_VENDOR "findsharpframe developers")
set(CPACK_PACKAGE_CONTACT "findsharpframe developers <findsharpframe@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sharpest-frame choice for RAW bursts from gyro and OIS samples")
set(CPACK_PACKAGE_DESCRIPTION
    "libfindsharpframe chooses the best frame of a burst of 2 to 10 RAW frames: the
frame least blurred by hand shake and, when faces are present, the one in which
most faces have their eyes open. This package holds the shared library with its
header, CMake package and pkg-config file, the reference blink detector that
the library opens for the eye-open pass, the findsharp tool that replays
recorded or synthetic bursts through the library, with man pages, bash
completion and documentation, and the Python package findsharp.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries, which dpkg-shlibdeps must not look for in
# another package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/platform)
# A shlibs file for packages that link the library, and ldconfig triggers.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What dpkg-shlibdeps cannot see: packages needed at run time without being
# linked.
set(depends "")
set(recommends "")
if(TARGET findsharp_python)
  # The extension is built for one Python version (its ABI tag), the
  # modules import numpy, the plots import matplotlib when drawn.
  find_package(Python 3 REQUIRED COMPONENTS Interpreter)
  math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
  list(APPEND depends "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~)"
       "python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor})" python3-numpy)
  list(APPEND recommends python3-matplotlib)
endif()
# Files the binaries open by name at run time (none at present; a module
# that needs a data file registers it): the Debian package that holds each one.
get_property(runtime_files GLOBAL PROPERTY FINDSHARP_RUNTIME_FILES)
foreach(file ${runtime_files})
  execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Debian package: no installed package holds ${file}")
  endif()
  string(REGEX REPLACE "[:,].*$" "" owner "${owner}")
  list(APPEND depends ${owner})
endforeach()
list(REMOVE_DUPLICATES depends)
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
