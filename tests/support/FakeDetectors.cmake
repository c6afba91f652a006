# SPDX-License-Identifier: Apache-2.0
# findsharp_add_fake_detector(<target> [<definition>...]): a test detector
# module built from tests/support/FakeDetector.cpp, its variant and starting
# answers chosen by the definitions (listed at the top of that file). The
# unit tests, the parity check and the fuzz targets all use it.
function(findsharp_add_fake_detector name)
  add_library(${name} MODULE ${PROJECT_SOURCE_DIR}/tests/support/FakeDetector.cpp)
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ${ARGN})
endfunction()
