// SPDX-License-Identifier: Apache-2.0
// The frame timestamps of a recording: a CSV file with a header line naming
// its columns, then one frame per line in capture order.
//
//   start_ns,exposure_ns,readout_ns,frame_no
//   1000000000000,20000000,16000000,0
//
// Columns: "start" (needed: the time of the frame's first row on the clock
// of the gyro log), "exposure", "readout" (the rolling-shutter readout of
// the whole frame) and "frame_no" (the caller's number; default the line's
// place from 0). Each time column carries its unit as a suffix (_ns, _us,
// _ms, _s) or takes the unit given to the reader; all must be in one unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recordings/Units.h"

namespace findsharp::recordings {

// The library takes at most ten frames per burst.
inline constexpr size_t kMaxFrames = 10;

struct FrameTiming {
  int64_t startUs = 0;  // rounded to the microsecond
  int64_t startNs = 0;  // the same time in nanoseconds
  std::optional<int32_t> exposureUs;
  std::optional<float> readoutUs;
  std::optional<int32_t> frameNo;
  int line = 0;
};

struct FrameList {
  std::vector<FrameTiming> frames;
  TimeUnit unit = TimeUnit::kMicroseconds;
};

// RecordingError naming the file, the line and the field for any fault:
// unknown or missing columns, units that differ between columns or from the
// one given, a value out of range, start times that do not increase, a
// frame_no given twice or 255, fewer than one or more than ten frames.
// delimiter: the character between fields; none: from the header line
// (DelimiterOf).
FrameList ReadFrameList(const std::string& path, std::optional<TimeUnit> unit,
                        std::optional<char> delimiter = std::nullopt);

}  // namespace findsharp::recordings
