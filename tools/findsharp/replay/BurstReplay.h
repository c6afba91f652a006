// SPDX-License-Identifier: Apache-2.0
// Replays a burst through the library the way a camera service drives it:
// one processing call per frame, in order, on one handle; then the second
// pass on each frame for its score and calibration. Every call gets fresh
// copies of the frame's samples, because scoring rewrites them in place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "burst/Burst.h"
#include "replay/LibraryApi.h"

namespace findsharp::tool {

enum class Pass { kFirst, kEyeOpen };

struct FrameOutcome {
  int passResult = 0;  // what the frame's first-pass or eye-open call returned
  // The open-eye count that the library recorded the frame with; absent when
  // the frame never reached the ranking (it failed earlier in its pass).
  std::optional<int> recordedEyeOpen;
  std::vector<std::string> passErrors;  // the library's ERROR lines of the pass call
  int secondPassResult = 0;
  FindSharpProcessOutput secondPass{};  // written only when secondPassResult is 0
  std::vector<std::string> secondPassErrors;
};

struct ReplayOutcome {
  Pass pass = Pass::kFirst;
  bool handleCreated = false;  // false under the bypass switch or when Init failed
  std::string noHandleReason;  // why not, when not
  bool detectorReady = false;
  std::string detectorLibrary;  // the detector file the library opened; empty when none
  std::vector<FrameOutcome> frames;
  int result = FINDSHARP_NO_FRAME;  // the call that completed the burst
};

// The library functions that the pass needs must be resolved (the caller
// checks). The first pass needs at least 2 frames.
ReplayOutcome ReplayBurst(const Burst& burst, Pass pass, const LibraryEntryPoints& functions);

class FrameCall;

// The second pass alone, for one frame of the burst, on the given handle.
// With call (made from the same frame), the pass runs on its records, which
// afterwards hold the samples as the library conditioned them.
FrameOutcome ScoreFrame(void* handle, const Burst& burst, size_t frameIndex,
                        const LibraryEntryPoints& functions, FrameCall* call = nullptr);

// The records of one call, made from fresh copies of a frame's data.
class FrameCall {
 public:
  explicit FrameCall(const BurstFrame& frame);
  FrameCall(const FrameCall&) = delete;
  FrameCall& operator=(const FrameCall&) = delete;

  ImageInfo* imageInfo() { return &mImageInfo; }
  GyroInfo* gyroInfo() { return &mGyroInfo; }
  OisInfo* oisInfo() { return &mOisInfo; }

 private:
  ImageInfo mImageInfo;
  std::vector<SensorSample> mGyro;
  std::vector<SensorSample> mOis;
  GyroInfo mGyroInfo{};
  OisInfo mOisInfo{};
};

}  // namespace findsharp::tool
