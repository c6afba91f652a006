/*
 * Finds sensor samples whose X reading is exactly 0 and words warnings about them, because such
 * readings can cost a frame its score. CountZeroReadings tallies one frame, ZeroReadingWarnings
 * calls it for each frame of the burst, and PrintZeroReadingWarnings writes the resulting lines to
 * stderr.
 */
#include "ZeroReadings.h"

#include <cstdio>

namespace findsharp::tool {

ZeroReadings CountZeroReadings(const BurstFrame& frame) {
  ZeroReadings counts;
  counts.gyroSamples = frame.gyro.size();
  counts.oisSamples = frame.ois.size();
  // The comparison is exact: 0.0 and -0.0 count, 1e-9 does not.
  for (const SensorSample& sample : frame.gyro) counts.gyroX += sample.x == 0.0f ? 1 : 0;
  for (const SensorSample& sample : frame.ois) counts.oisX += sample.x == 0.0f ? 1 : 0;
  return counts;
}

std::vector<std::string> ZeroReadingWarnings(const Burst& burst) {
  std::vector<std::string> warnings;
  for (const BurstFrame& frame : burst.frames) {
    const ZeroReadings counts = CountZeroReadings(frame);
    const std::string name = "frame " + std::to_string(frame.imageInfo.frameNo) + ": ";
    // Gyro and OIS are tested separately, so one frame can give two warnings, and a frame without
    // zeros or without samples gives none.
    if (counts.gyroX > 0) {
      warnings.push_back(name + std::to_string(counts.gyroX) + " of " +
                         std::to_string(counts.gyroSamples) +
                         " gyro samples read exactly 0 about X; the library takes cells whose X "
                         "angle is exactly 0 as uncovered, and a frame without covered cells "
                         "scores 0 and is never chosen");
    }
    if (counts.oisX > 0) {
      warnings.push_back(name + std::to_string(counts.oisX) + " of " +
                         std::to_string(counts.oisSamples) +
                         " OIS samples read exactly 0 on X; with oisflag 2 the library takes "
                         "cells whose OIS X shift is exactly 0 as uncovered (a lens position "
                         "centred on 0 makes the frame score 0)");
    }
  }
  return warnings;
}

void PrintZeroReadingWarnings(const Burst& burst) {
  for (const std::string& warning : ZeroReadingWarnings(burst)) {
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
  }
}

}  // namespace findsharp::tool
