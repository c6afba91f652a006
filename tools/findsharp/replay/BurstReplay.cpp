// SPDX-License-Identifier: Apache-2.0
#include "replay/BurstReplay.h"

#include <algorithm>

#include "burst/BurstManifest.h"
#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

// Runs the second pass on the records that call already holds, without copying them, so the caller
// decides whether the samples are fresh. Only the three second-pass fields of the outcome are
// filled in; passResult, recordedEyeOpen and passErrors keep their defaults.
FrameOutcome SecondPass(void* handle, const Burst& burst, FrameCall* call,
                        const LibraryEntryPoints& functions) {
  FindSharpProcessInput input{burst.tuningPath.c_str(), call->imageInfo(), call->gyroInfo(),
                              call->oisInfo()};
  FrameOutcome outcome;
  // The output pointer leads straight into outcome, so what the library writes needs no copying
  // afterwards.
  FindSharpProcessParam param{&input, &outcome.secondPass};
  // Clears the errors of the previous call on this thread, so that secondPassErrors holds only
  // lines logged by processSecond.
  BeginCall();
  outcome.secondPassResult = functions.processSecond(handle, &param);
  outcome.secondPassErrors = Collected().errors;
  return outcome;
}

int EyeOpenCall(void* handle, const Burst& burst, const BurstFrame& frame, FrameCall* call,
                const LibraryEntryPoints& functions) {
  // The array is zeroed, so slots past the face count stay zero. A frame must hold at most
  // kFaceRectSlots faces, because the loop below fills one slot per face.
  FaceRect rects[kFaceRectSlots] = {};
  std::vector<FaceAngle> angles;
  for (size_t i = 0; i < frame.faces.size(); ++i) {
    rects[i] = frame.faces[i].rect;
    angles.push_back(frame.faces[i].angle);
  }
  // Read for this call only, so that one frame's RAW data is in memory at a
  // time.
  std::vector<uint8_t> raw = LoadRawFrame(frame);
  // The library reaches algoInfo through output, so both must live until the call returns. Neither
  // is read afterwards: ReplayBurst takes score and calibration from the second pass.
  FindSharpAlgoInfo algoInfo{};
  FindSharpAlgoInfoWithEyeOpen output{};
  output.pFindSharpAlgoInfo = &algoInfo;
  return functions.processWithEyeOpen(
      handle, burst.tuningPath.c_str(), call->imageInfo(), call->gyroInfo(), call->oisInfo(),
      static_cast<int>(burst.frames.size()), static_cast<int>(frame.faces.size()), rects,
      angles.data(), 0, raw.data(), burst.rawFormat->rawBit, burst.rawFormat->bayerPattern,
      &output);
}

}  // namespace

FrameCall::FrameCall(const BurstFrame& frame)
    : mImageInfo(frame.imageInfo), mGyro(frame.gyro), mOis(frame.ois) {
  // The name is borrowed from the frame, so the BurstFrame must outlive this object. The data
  // pointers below lead into this object's own vectors.
  mGyroInfo.deviceName = frame.deviceName ? frame.deviceName->c_str() : nullptr;
  mGyroInfo.data = mGyro.empty() ? nullptr : mGyro.data();
  mGyroInfo.num = static_cast<int32_t>(mGyro.size());
  mOisInfo.unused = nullptr;
  mOisInfo.data = mOis.empty() ? nullptr : mOis.data();
  mOisInfo.num = static_cast<int32_t>(mOis.size());
}

ReplayOutcome ReplayBurst(const Burst& burst, Pass pass, const LibraryEntryPoints& functions) {
  ReplayOutcome outcome;
  outcome.pass = pass;
  BeginCall();
  LibraryHandle handle(pass == Pass::kEyeOpen);
  outcome.handleCreated = handle.get() != nullptr;
  outcome.noHandleReason = handle.noHandleReason();
  outcome.detectorReady = Collected().detectorReady;
  outcome.detectorLibrary = Collected().detectorLibrary;

  const int framesNum = static_cast<int>(burst.frames.size());
  for (const BurstFrame& frame : burst.frames) {
    FrameCall call(frame);
    BeginCall();
    FrameOutcome frameOutcome;
    if (pass == Pass::kEyeOpen) {
      frameOutcome.passResult = EyeOpenCall(handle.get(), burst, frame, &call, functions);
    } else {
      FindSharpAlgoInfo algoInfo{};
      frameOutcome.passResult =
          functions.process(handle.get(), burst.tuningPath.c_str(), call.imageInfo(),
                            call.gyroInfo(), call.oisInfo(), framesNum, &algoInfo);
    }
    // Both observations must be read before the next BeginCall(), which clears them.
    frameOutcome.recordedEyeOpen = Collected().eyeOpenCount;
    frameOutcome.passErrors = Collected().errors;
    outcome.frames.push_back(frameOutcome);
    // Overwritten by each frame, so the last frame's return value remains; a burst without frames
    // keeps FINDSHARP_NO_FRAME.
    outcome.result = frameOutcome.passResult;
  }

  // The second pass leaves the burst state alone; on the same handle it
  // sees the same calibration and the same row grid as the burst did.
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    // No call is passed, so the frame is scored on fresh copies and not on samples that its first
    // pass may have rewritten.
    const FrameOutcome scored = ScoreFrame(handle.get(), burst, i, functions);
    outcome.frames[i].secondPassResult = scored.secondPassResult;
    outcome.frames[i].secondPass = scored.secondPass;
    outcome.frames[i].secondPassErrors = scored.secondPassErrors;
  }
  return outcome;
}

// With call given, frameIndex is not read.
FrameOutcome ScoreFrame(void* handle, const Burst& burst, size_t frameIndex,
                        const LibraryEntryPoints& functions, FrameCall* call) {
  if (call != nullptr) return SecondPass(handle, burst, call, functions);
  FrameCall fresh(burst.frames[frameIndex]);
  return SecondPass(handle, burst, &fresh, functions);
}

}  // namespace findsharp::tool
