// SPDX-License-Identifier: Apache-2.0
// Runs one drawn call through the exported entry point of its pass and checks
// what every call must leave behind, whatever its records held:
// - a chosen frame is the frameNo of one of the burst's recorded frames;
// - the burst's records and counter stay in step and below a full burst, so
//   the handle's memory is bounded (no record outlives a choice or an
//   overrun);
// - a refused or failed call leaves the caller's output as it was, and no call
//   writes the bytes of the eye-open record that belong to the caller;
// - every trace section opened is closed.
#pragma once

#include "inputs/PassesInput.h"

namespace findsharp::fuzz {

// Largest RAW buffer an eye-open call allocates; larger frames are skipped.
inline constexpr uint64_t kMaxRawBytes = 4u << 20;

void RunPassCall(void* handle, const PassCall& call);

// Bytes of the frame's packed RAW buffer: imageH rows of imageW x rawBit / 8
// bytes; 0 for sizes no frame has.
uint64_t RawBytes(const ImageInfo& image, int32_t rawBit);

}  // namespace findsharp::fuzz
