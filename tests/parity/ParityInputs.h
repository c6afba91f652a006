// SPDX-License-Identifier: Apache-2.0
// The parity inputs: cameras, tuning files, frames of gyro and OIS samples and
// packed RAW frames with faces, all derived from a seed. They reach into the
// corners that the input check lets through: equal, decreasing and wrapping
// timestamps, tiny, huge, infinite and not-a-number rates, sizes at the
// limits of the records, keys and tuning numbers that do not fit an integer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "parity/ParityRandom.h"

namespace findsharp::parity {

// A camera module as the tuning entries know it.
struct Camera {
  int32_t deviceType;
  int32_t frontFlag;
  int32_t cameraId;
  std::string deviceName;  // the gyro's name; its first six characters key the entries
};

std::vector<Camera> MakeCameras(ParityRandom& random);

// The text of a tuning file: up to 30 calibration entries, most of them for
// the cameras, and the selection tolerance; sometimes a file that does not
// load at all.
std::string MakeTuningText(ParityRandom& random, const std::vector<Camera>& cameras);

// One frame's motion inputs, kept apart from the records that the library
// rewrites: every pass works on a FrameCopy of its own.
struct MotionInput {
  ImageInfo info{};
  bool nullDeviceName = false;
  std::string deviceName;
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  int32_t gyroNum = 0;  // the count the record claims; negative or 0 at times
  int32_t oisNum = 0;
  bool nullGyroData = false;
  bool nullOisData = false;
  bool nullOisRecord = false;  // only the second pass takes a null OIS record
};

MotionInput MakeMotionInput(ParityRandom& random, const std::vector<Camera>& cameras);

// The records of one call, pointing into their own copies of the samples.
class FrameCopy {
 public:
  explicit FrameCopy(const MotionInput& input);
  FrameCopy(const FrameCopy&) = delete;
  FrameCopy& operator=(const FrameCopy&) = delete;

  ImageInfo info;
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

 private:
  std::string mDeviceName;
  std::vector<SensorSample> mGyro;
  std::vector<SensorSample> mOis;
};

// A packed RAW frame with faces.
struct CropInput {
  int32_t imageW = 0;
  int32_t imageH = 0;
  int32_t rawBit = 10;
  int32_t bayerPattern = 0;
  int32_t faceNum = 0;
  FaceRect faces[10]{};
  FaceAngle angles[10]{};
  std::vector<uint8_t> raw;  // imageH rows of imageW * rawBit / 8 bytes
};

// forEyeOpen keeps to what the eye-open entry point accepts (1 to 5 faces,
// 10 or 12 bits, a known pattern, the first roll 0 to 3) and to smaller
// frames; otherwise any layout and face count the conversions are given.
CropInput MakeCropInput(ParityRandom& random, bool forEyeOpen);

}  // namespace findsharp::parity
