// SPDX-License-Identifier: Apache-2.0
// The bounds-checked functions: fills, copies and string copies with the sizes
// and pointers a caller may pass, checked against a model of their results;
// formatting and scanning checked against the C library where both define the
// result.
#include <cstdint>

#include "oracles/FormatOracle.h"
#include "oracles/MemoryOracle.h"
#include "oracles/ScanOracle.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  FuzzReader io(data, size);
  uint8_t operation = 0;
  io.Int(operation, uint8_t{0}, uint8_t{5});
  switch (operation) {
    case 0:
      CheckMemset(io);
      break;
    case 1:
      CheckMemcpy(io);
      break;
    case 2:
      CheckStrcpy(io);
      break;
    case 3:
      CheckStrncpy(io);
      break;
    case 4:
      CheckFormat(io);
      break;
    default:
      CheckScan(io);
      break;
  }
  return 0;
}
