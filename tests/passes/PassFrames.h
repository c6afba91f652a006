// SPDX-License-Identifier: Apache-2.0
// Frames, tuning files and log helpers shared by the pass tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "support/FrameRecords.h"
#include "support/TuningFiles.h"

namespace findsharp::test {

using Messages = std::vector<std::string>;

// A rotation of r rad/s about the sensor's X axis scores about 19.44 r pixels
// on these frames; the rates below keep every score far from the limits.
inline constexpr float kBlurry = 1.0f;     // about 19.4
inline constexpr float kSharp = 0.1f;      // about 1.9: below 3.0
inline constexpr float kSharpest = 0.05f;  // about 1.0

// The capture request of the frames unless a test asks for another.
inline constexpr uint64_t kRequest = 5000000000ull;

// One frame's records as a caller hands them over: 320 x 320 pixels, 10 ms
// exposure and readout, a steady rotation about X, no OIS samples, and a
// shutter lag in units of 1000000 timestamp ticks after the capture request.
// The gyro samples are rewritten by every scoring call, so each call gets a
// frame of its own.
class Frame {
 public:
  Frame(int32_t frameNo, float rate, int64_t lag, uint64_t request = kRequest);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  SensorSample& Sample(size_t i) { return mRecords.gyro[i]; }

 private:
  FrameRecords mRecords;

 public:
  ImageInfo& image;
  GyroInfo& gyro;
  OisInfo& ois;
};

struct Calibration {
  int32_t oisflag = 0;
  float lamda = 1.25f;
};

// Writes tuning files into a directory of this process's own.
class TuningFiles {
 public:
  TuningFiles();
  // One entry for the test camera: gains 0.5/-0.5, no time offsets, focal
  // length 1296, 160-pixel cells, and the given OIS mode and lamda.
  std::string Write(const std::string& name, const Calibration& calibration) const;
  std::string Missing() const { return mFolder.PathOf("missing.xml"); }

 private:
  TuningFolder mFolder;
};

const TuningFiles& Files();

// A score as the log lines print it: single precision, widened for "%f".
std::string Fixed(double score);

// The messages since the last look (see LoggedMessages), with the cost of the
// two pass timing lines cut off so that whole sequences can be compared:
// "I FindsharpframeProcess: [ALGOTIME] Findsharpframe" and
// "I FindsharpframeProcessSencond: [ALGOTIME] FindsharpframeCal".
Messages TakeMessages();
bool Contains(const Messages& messages, const std::string& message);

}  // namespace findsharp::test
