// SPDX-License-Identifier: Apache-2.0
// Input of fuzz_face_crops: eye-open calls that differ in what the crops see:
// the frame size, the faces and the RAW layout and content. The motion records
// around them are the target's own and always valid, so that every call gets
// as far as the crops.
#pragma once

#include <cstdint>
#include <vector>

#include "inputs/BurstInput.h"

namespace findsharp::fuzz {

// What stands at a dump name before a call, with the dump switch on.
enum class DumpPlant : uint8_t {
  kNothing,
  kOlderDump,  // a regular file of an earlier run
  kLinkToFile,
  kDanglingLink,
  kLinkToDirectory,
  kDirectory,
  kFifo,
  kLast = kFifo,
};

struct CropCall {
  int32_t framesNum = 3;
  int32_t frameNo = 0;
  int32_t imageW = 640;
  int32_t imageH = 480;
  FaceInput faces;
  // At the call's "inputRaw<n>.raw" and "faceRectCrop_<n>.gray".
  DumpPlant rawPlant = DumpPlant::kNothing;
  DumpPlant greyPlant = DumpPlant::kNothing;
};

struct FaceCropInput {
  std::vector<CropCall> calls;
};

template <class IO>
void TransferCropCall(IO& io, CropCall& call) {
  io.Int(call.framesNum, int32_t{1}, int32_t{11});
  io.Int(call.frameNo);
  io.Int(call.imageW, int32_t{1}, kMaxEyeOpenSide);
  io.Int(call.imageH, int32_t{1}, kMaxEyeOpenSide);
  TransferFaces(io, call.faces, kMaxEyeOpenSide);
}

template <class IO>
void TransferFaceCropInput(IO& io, FaceCropInput& input) {
  uint8_t count = static_cast<uint8_t>(input.calls.size());
  io.Int(count, uint8_t{1}, uint8_t{6});
  input.calls.resize(count);
  for (CropCall& call : input.calls) {
    TransferCropCall(io, call);
  }
  // Drawn after all calls, so that earlier inputs keep the calls they had.
  for (CropCall& call : input.calls) {
    auto raw = static_cast<uint8_t>(call.rawPlant);
    auto grey = static_cast<uint8_t>(call.greyPlant);
    io.Int(raw, uint8_t{0}, static_cast<uint8_t>(DumpPlant::kLast));
    io.Int(grey, uint8_t{0}, static_cast<uint8_t>(DumpPlant::kLast));
    call.rawPlant = static_cast<DumpPlant>(raw);
    call.greyPlant = static_cast<DumpPlant>(grey);
  }
}

}  // namespace findsharp::fuzz
