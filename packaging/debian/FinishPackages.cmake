# SPDX-License-Identifier: Apache-2.0
# CPack's last step before it copies the packages out (CPACK_POST_BUILD_SCRIPTS):
# what CPack's DEB generator does otherwise than Debian's tools, mended in
# the built packages.
#   - The library package runs ldconfig from a trigger (activate-noawait
#     ldconfig) instead of CPack's postinst and postrm, which only call it.
#   - Its shlibs file names the library only: the host properties library
#     beside the blink detector is private to the project's binaries.
#   - The -dbgsym packages get their md5sums again (CPack writes them with the
#     paths of its staging folder) and, as debhelper makes them, a doc folder
#     that links to the doc folder of the package whose symbols they hold and
#     on which they depend.
# Run by cpack with CPACK_PACKAGE_FILES, CPACK_TEMPORARY_DIRECTORY and the
# CPACK_FINDSHARP_* variables of packaging/DebianPackage.cmake.
find_program(DPKG_DEB dpkg-deb REQUIRED)

function(rebuild_package file root)
  # --root-owner-group: every file root's, as dpkg-buildpackage makes them.
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${root} ${file}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endfunction()

foreach(file ${CPACK_PACKAGE_FILES})
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "_.*$" "" package "${name}")
  set(root ${CPACK_TEMPORARY_DIRECTORY}/finish-${package})
  file(REMOVE_RECURSE ${root})
  if(package STREQUAL CPACK_FINDSHARP_RUNTIME_PACKAGE)
    execute_process(COMMAND ${DPKG_DEB} --raw-extract ${file} ${root} COMMAND_ERROR_IS_FATAL ANY)
    foreach(script postinst postrm)
      file(READ ${root}/DEBIAN/${script} text)
      string(REGEX REPLACE "[ \t\n]+" " " words "${text}")
      if(NOT words MATCHES "^#!/bin/sh set -e (if \\[ \"\\$1\" = \"[a-z]+\" \\]; then )?ldconfig (fi )?$")
        message(FATAL_ERROR "${name}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE ${root}/DEBIAN/${script})
    endforeach()
    file(WRITE ${root}/DEBIAN/triggers "activate-noawait ldconfig\n")
    file(STRINGS ${root}/DEBIAN/shlibs shlibs REGEX "^libfindsharpframe ")
    list(JOIN shlibs "\n" shlibs)
    file(WRITE ${root}/DEBIAN/shlibs "${shlibs}\n")
    rebuild_package(${file} ${root})
  elseif(package MATCHES "-dbgsym$")
    string(REGEX REPLACE "-dbgsym$" "" owner "${package}")
    execute_process(COMMAND ${DPKG_DEB} --raw-extract ${file} ${root} COMMAND_ERROR_IS_FATAL ANY)
    file(MAKE_DIRECTORY ${root}/usr/share/doc)
    file(CREATE_LINK ${owner} ${root}/usr/share/doc/${package} SYMBOLIC)
    execute_process(COMMAND sh -c "find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum"
      WORKING_DIRECTORY ${root} OUTPUT_FILE ${root}/DEBIAN/md5sums COMMAND_ERROR_IS_FATAL ANY)
    rebuild_package(${file} ${root})
  endif()
endforeach()
