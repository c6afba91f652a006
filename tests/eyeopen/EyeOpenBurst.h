// SPDX-License-Identifier: Apache-2.0
// Test frames for the eye-open pass: a frame description, gyro and OIS
// samples that give a chosen amount of motion blur, two faces, packed RAW
// bytes and the caller's output record, all kept together because the
// records point at each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "handle/FrameSelectHandle.h"
#include "support/FrameRecords.h"
#include "support/TuningFiles.h"

namespace findsharp::test {

// One grey crop: 224 x 224 bytes.
inline constexpr size_t kGreySlotBytes = 224 * 224;

inline constexpr int32_t kFrameW = 640;
inline constexpr int32_t kFrameH = 480;

// The tuning entry of the test camera and what it sets.
inline constexpr float kTunedGainX = 0.5f;
inline constexpr float kTunedGainY = -0.25f;
inline constexpr float kTunedOisOffset = -1000.0f;
inline constexpr float kTunedGyroOffset = -100.0f;
inline constexpr float kTunedFocal = 1500.0f;
inline constexpr int32_t kTunedBand = 120;

// Gyro rates (rad/s about X) for the scores the tests need: within the
// tolerance of each other, and far outside it.
inline constexpr float kSharpRate = 0.010f;
inline constexpr float kSharperRate = 0.009f;
inline constexpr float kBlurredRate = 1.0f;

// A tuning file in a directory of its own, removed with the object.
class TuningFile {
 public:
  // With a rankMode of 1 the file ranks by the blur spread.
  explicit TuningFile(int32_t rankMode = 0);

  TuningFile(const TuningFile&) = delete;
  TuningFile& operator=(const TuningFile&) = delete;
  const char* Path() const { return mPath.c_str(); }

 private:
  TuningFolder mFolder;
  std::string mPath;
};

struct BurstFrame {
  // gyroRate sets the blur; seed the RAW content.
  BurstFrame(int32_t frameNo, float gyroRate, uint32_t seed, int32_t rawBit = 10,
             int32_t width = kFrameW, int32_t height = kFrameH);
  BurstFrame(const BurstFrame&) = delete;
  BurstFrame& operator=(const BurstFrame&) = delete;

  FrameRecords records;
  ImageInfo& info;
  std::vector<SensorSample>& gyro;
  std::vector<SensorSample>& ois;
  GyroInfo& gyroInfo;
  OisInfo& oisInfo;
  int32_t rawBit;
  int32_t bayerPattern = 1;
  int32_t faceNum = 2;
  FaceRect faces[10]{};
  FaceAngle angles[5]{};
  // Exactly imageH * imageW * rawBit / 8 bytes, so that a reader past its
  // end is caught by the address sanitizer.
  std::vector<uint8_t> raw;
  FindSharpAlgoInfo algoInfo{};
  FindSharpAlgoInfoWithEyeOpen out{};
};

// The capture request of the frames unless a test moves them to another.
inline constexpr uint64_t kRequest = 5000000000ull;

// Moves the frame to another capture request, its shutter lag still 0.
void MoveToRequest(BurstFrame& frame, uint64_t request);

// Hands the frame to the exported eye-open entry point.
int Submit(void* handle, const TuningFile& tuning, BurstFrame& frame, int framesNum);

// The crops the library makes for the frame, one 50176-byte slot per face,
// from a handle of its own: for frames beyond what IndependentCrops covers.
std::vector<uint8_t> ExpectedCrops(const BurstFrame& frame);

// The crops of the frame by the test-side model (support/PackedFrame.h):
// the faces screened (box at least 224 x 224 once aligned, yaw within 40
// and pitch within 30 degrees), each box aligned by hand and cropped by the
// model, packed one after another into faceNum slots. For Bayer frames
// (pattern 0..3) with a width that is a multiple of 4 and roll 0.
std::vector<uint8_t> IndependentCrops(const BurstFrame& frame);

// A handle created like FindsharpframeInit does, with init parameters and
// the given detector file, or without parameters when the path is null.
// Released through FindsharpframeDeinit.
struct HandleRelease {
  void operator()(FrameSelectHandle* handle) const;
};
using HandlePtr = std::unique_ptr<FrameSelectHandle, HandleRelease>;
HandlePtr MakeHandle(const char* detectorPath);

}  // namespace findsharp::test
