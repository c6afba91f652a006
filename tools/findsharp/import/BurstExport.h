// SPDX-License-Identifier: Apache-2.0
// findsharp export: a burst's gyro samples as the IMU text log, for tools
// that show gyro logs, and optionally its frames as a frame list, so that
// findsharp import can build the burst again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "burst/Burst.h"

namespace findsharp::tool {

struct ExportOptions {
  std::string burstPath;                 // manifest or folder
  std::string outputPath = "-";          // "-": standard output
  std::optional<int32_t> frameNo;        // one frame's samples only
  std::optional<std::string> framesCsv;  // also write the frame list here
};

// The samples of every frame (or of one), merged in time order; a sample
// that two frames share is written once. InputError when two frames hold
// different samples at one time, or an out-of-order frame would scramble
// the log, and when no frame has the given frameNo.
std::vector<SensorSample> ExportedSamples(const Burst& burst, std::optional<int32_t> frameNo);

// Writes what ExportOptions asks; returns the number of samples written.
size_t ExportBurst(const ExportOptions& options);

}  // namespace findsharp::tool
