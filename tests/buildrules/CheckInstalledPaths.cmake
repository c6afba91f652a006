# SPDX-License-Identifier: Apache-2.0
# The run-time paths compiled into the library follow the install prefix when
# left empty, take explicit values as given, and a dump folder the library
# would refuse (relative, without the closing slash, with "./" inside) stops
# the configure step. Each case configures a small project that includes
# cmake/InstalledPaths.cmake.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -P CheckInstalledPaths.cmake
set(failures 0)
set(case_number 0)

# expect(<cache arguments> EXPECT <detector> <dumps>) or expect(<...> REFUSED <message part>)
function(expect)
  cmake_parse_arguments(ARG "" "REFUSED" "ARGS;EXPECT" ${ARGN})
  math(EXPR n "${case_number} + 1")
  set(case_number ${n} PARENT_SCOPE)
  set(build ${WORK_DIR}/case${n})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/buildrules/fixtures/installed_paths -B ${build}
            -G ${GENERATOR} -DFINDSHARP_SOURCE_DIR=${SOURCE_DIR} ${ARG_ARGS}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(text "${out}${err}")
  if(DEFINED ARG_REFUSED)
    if(status EQUAL 0 OR NOT text MATCHES "${ARG_REFUSED}")
      message("FAIL ${ARG_ARGS}: expected a refusal naming '${ARG_REFUSED}', got:\n${text}")
      math(EXPR f "${failures} + 1")
      set(failures ${f} PARENT_SCOPE)
    endif()
    return()
  endif()
  list(GET ARG_EXPECT 0 detector)
  list(GET ARG_EXPECT 1 dumps)
  if(NOT status EQUAL 0 OR NOT text MATCHES "detector=\\[${detector}\\]" OR NOT text MATCHES "dumps=\\[${dumps}\\]")
    message("FAIL ${ARG_ARGS}: expected detector ${detector}, dumps ${dumps}, got:\n${text}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

set(blink libfindsharp_blinkdetector\\.so)
# Left empty: under the install prefix; /usr keeps its variable data in /var.
expect(ARGS -DCMAKE_INSTALL_PREFIX=/usr
       EXPECT "/usr/lib/[^/]*/?findsharpframe/${blink}" "/var/cache/findsharpframe/")
expect(ARGS -DCMAKE_INSTALL_PREFIX=/srv/fsf
       EXPECT "/srv/fsf/lib[^/]*/findsharpframe/${blink}" "/srv/fsf/var/cache/findsharpframe/")
# ... and a prefix under /opt keeps it in /var/opt, as GNUInstallDirs has it.
expect(ARGS -DCMAKE_INSTALL_PREFIX=/opt/fsf
       EXPECT "/opt/fsf/lib/findsharpframe/${blink}" "/var/opt/fsf/cache/findsharpframe/")
expect(ARGS -DCMAKE_INSTALL_PREFIX=/opt/fsf -DCMAKE_INSTALL_LIBDIR=lib64 -DCMAKE_INSTALL_LOCALSTATEDIR=/srv/state
       EXPECT "/opt/fsf/lib64/findsharpframe/${blink}" "/srv/state/cache/findsharpframe/")
# Given: taken as they are, whatever the prefix.
expect(ARGS -DCMAKE_INSTALL_PREFIX=/usr -DFINDSHARP_DETECTOR_PATH=/odm/lib64/libQzFaceAttributeBlink.so
            -DFINDSHARP_DUMP_DIR=/data/vendor/camera/img/
       EXPECT "/odm/lib64/libQzFaceAttributeBlink\\.so" "/data/vendor/camera/img/")
# Refused: paths the library could not use.
expect(ARGS -DFINDSHARP_DUMP_DIR=/tmp/dumps REFUSED "slash")
expect(ARGS -DFINDSHARP_DUMP_DIR=/tmp/a./dumps/ REFUSED "hold")
expect(ARGS -DFINDSHARP_DUMP_DIR=dumps/ REFUSED "absolute")
expect(ARGS -DFINDSHARP_DETECTOR_PATH=libdetector.so REFUSED "absolute")
expect(ARGS "-DFINDSHARP_DETECTOR_PATH=/tmp/a\"b.so" REFUSED "quotes")
# A prefix under which the dump folder would hold "./" is refused too.
expect(ARGS -DCMAKE_INSTALL_PREFIX=/opt/v1./fsf REFUSED "hold")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${case_number} cases failed")
endif()
message("all ${case_number} cases as expected")
