// SPDX-License-Identifier: Apache-2.0
#include "report/ZeroReadings.h"

namespace findsharp::tool {

// Counts the sensor readings of a burst that are exactly 0 on X and turns them into warnings,
// frame by frame. The warning function calls the counter once for each frame and holds no state of
// its own, so its output follows the order of the frames, with gyro before OIS within one. The
// comparison is exact: -0.0 counts as 0, a tiny rate such as 1e-9 does not, and an empty stream
// counts 0 of 0.
ZeroReadings CountZeroReadings(const BurstFrame& frame) {
  ZeroReadings counts;
  counts.gyroSamples = frame.gyro.size();
  counts.oisSamples = frame.ois.size();
  for (const SensorSample& sample : frame.gyro) counts.gyroX += sample.x == 0.0f ? 1 : 0;
  for (const SensorSample& sample : frame.ois) counts.oisX += sample.x == 0.0f ? 1 : 0;
  return counts;
}

std::vector<Warning> ZeroReadingWarnings(const Burst& burst) {
  std::vector<Warning> warnings;
  for (const BurstFrame& frame : burst.frames) {
    const ZeroReadings counts = CountZeroReadings(frame);
    const int frameNo = frame.imageInfo.frameNo;
    // A single zero reading is enough for a warning; the text gives the share, such as 3 of 40, so
    // that the reader can judge its weight.
    if (counts.gyroX > 0) {
      warnings.push_back(
          {"zero-reading", frameNo,
           "frame " + std::to_string(frameNo) + ": " + std::to_string(counts.gyroX) + " of " +
               std::to_string(counts.gyroSamples) +
               " gyro samples read exactly 0 about X; the library takes cells whose X "
               "angle is exactly 0 as uncovered, and a frame without covered cells "
               "scores 0 and is never chosen"});
    }
    // The burst's oisflag is not consulted here, so the condition is spelled out in the message
    // instead.
    if (counts.oisX > 0) {
      warnings.push_back({"zero-reading", frameNo,
                          "frame " + std::to_string(frameNo) + ": " + std::to_string(counts.oisX) +
                              " of " + std::to_string(counts.oisSamples) +
                              " OIS samples read exactly 0 on X; with oisflag 2 the library takes "
                              "cells whose OIS X shift is exactly 0 as uncovered (a lens position "
                              "centred on 0 makes the frame score 0)"});
    }
  }
  return warnings;
}

}  // namespace findsharp::tool
