# The Debian package: everything the install carries, in one package
# "findsharpframe" (library, header and CMake/pkg-config files, the findsharp
# tool with its man pages and completion, the documentation). dpkg-shlibdeps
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
header, CMake package and pkg-config file, and the findsharp tool that replays
recorded or synthetic bursts through the library, with man pages, bash
completion and documentation.")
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
# Added to by the parts that need more at run time (the Python package).
get_property(extra_depends GLOBAL PROPERTY FINDSHARP_DEBIAN_DEPENDS)
if(extra_depends)
  list(JOIN extra_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
