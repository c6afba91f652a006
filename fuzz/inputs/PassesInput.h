// SPDX-License-Identifier: Apache-2.0
// Input of fuzz_passes: a run of first-pass, second-pass and eye-open calls
// on one handle, each with its own records, tuning file and refusals.
#pragma once

#include <cstdint>
#include <vector>

#include "inputs/BurstInput.h"
#include "support/RecordCodec.h"

namespace findsharp::fuzz {

enum class PassKind : uint8_t { kFirst = 0, kSecond = 1, kEyeOpen = 2 };

// Arguments the caller leaves null, one bit each.
enum NullArgument : uint8_t {
  kNullPath = 1,
  kNullImage = 2,
  kNullAlgoInfo = 4,   // first pass: no calibration wanted; eye-open: the inner pointer
  kNullOutRecord = 8,  // second pass: processOutput; eye-open: the out record
  kNullInput = 16,     // second pass: processInput
  kNullFaces = 32,     // eye-open: faceRect, faceAngle or buffer (by the frame number)
};

struct PassCall {
  PassKind kind = PassKind::kFirst;
  uint8_t tuning = 0;  // which of the target's tuning files, or a path that fails
  int32_t framesNum = 3;
  uint8_t nulls = 0;
  ImageInfo image{};
  OptionalText deviceName;
  SampleStream gyro;
  SampleStream ois;
  FaceInput faces;  // eye-open calls only
};

struct PassesInput {
  std::vector<PassCall> calls;
};

inline constexpr uint8_t kMaxCalls = 24;

template <class IO>
void TransferPassCall(IO& io, PassCall& call, uint8_t tuningChoices) {
  uint8_t kind = static_cast<uint8_t>(call.kind);
  io.Int(kind, uint8_t{0}, uint8_t{2});
  call.kind = static_cast<PassKind>(kind);
  io.Int(call.tuning, uint8_t{0}, static_cast<uint8_t>(tuningChoices - 1));
  // Bursts of 2 to 10 frames, or any count.
  bool usual = call.framesNum >= 1 && call.framesNum <= 11;
  io.Bool(usual);
  if (usual) {
    io.Int(call.framesNum, int32_t{1}, int32_t{11});
  } else {
    io.Int(call.framesNum);
  }
  io.Int(call.nulls);
  const int32_t maxSide = call.kind == PassKind::kEyeOpen ? kMaxEyeOpenSide : kMaxFrameSide;
  TransferImageInfo(io, call.image, maxSide);
  TransferText(io, call.deviceName, 10);
  TransferSamples(io, call.gyro, call.image.frameTimeUs);
  TransferSamples(io, call.ois, call.image.frameTimeUs);
  if (call.kind == PassKind::kEyeOpen) {
    TransferFaces(io, call.faces, maxSide);
  }
}

template <class IO>
void TransferPassesInput(IO& io, PassesInput& input, uint8_t tuningChoices) {
  uint8_t count = static_cast<uint8_t>(input.calls.size());
  io.Int(count, uint8_t{1}, kMaxCalls);
  input.calls.resize(count);
  for (PassCall& call : input.calls) {
    TransferPassCall(io, call, tuningChoices);
  }
}

}  // namespace findsharp::fuzz
