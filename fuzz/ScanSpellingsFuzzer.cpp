// SPDX-License-Identifier: Apache-2.0
// sscanf_s read through two spellings of every format that the library
// reads alike: wide and narrow text destinations, the length modifiers of its
// own (w, I, I32, I64, q, L, Z) and %p, %n, over texts with hexadecimal
// prefixes and numbers longer than any buffer or type.
#include <cstdint>

#include "oracles/ScanSpellingsOracle.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  findsharp::fuzz::FuzzReader io(data, size);
  findsharp::fuzz::CheckScanSpellings(io);
  return 0;
}
