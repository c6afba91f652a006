// SPDX-License-Identifier: Apache-2.0
// Input of fuzz_tuning_file: two cameras and the lookup choices from the end,
// the tuning file's bytes from the front.
#pragma once

#include <cstdint>
#include <vector>

#include "support/RecordCodec.h"

namespace findsharp::fuzz {

struct TuningInput {
  CameraKey first;
  CameraKey second;
  std::vector<uint8_t> lookups;  // read again as a FuzzReader of their own
  std::vector<uint8_t> file;
};

template <class IO>
void TransferTuningInput(IO& io, TuningInput& input) {
  TransferCameraKey(io, input.first);
  TransferCameraKey(io, input.second);
  uint8_t lookupBytes = static_cast<uint8_t>(input.lookups.size());
  io.Int(lookupBytes);
  input.lookups.resize(lookupBytes);
  for (uint8_t& choice : input.lookups) {
    io.Int(choice);
  }
  io.RemainingBytes(input.file);
}

}  // namespace findsharp::fuzz
