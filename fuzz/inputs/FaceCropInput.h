// Input of fuzz_face_crops: eye-open calls that differ in what the crops see:
// the frame size, the faces and the RAW layout and content. The motion records
// around them are the target's own and always valid, so that every call gets
// as far as the crops.
#pragma once

#include <cstdint>
#include <vector>

#include "inputs/BurstInput.h"

namespace findsharp::fuzz {

struct CropCall {
  int32_t framesNum = 3;
  int32_t frameNo = 0;
  int32_t imageW = 640;
  int32_t imageH = 480;
  FaceInput faces;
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
}

}  // namespace findsharp::fuzz
