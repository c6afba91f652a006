// SPDX-License-Identifier: Apache-2.0
// findsharp calibrate BURST... [--tuning FILE]: the gyro time offset (and the
// readout time, the OIS time offset) estimated from bursts with RAW frames
// (CalibrateEstimate.h), the match curve, the tuning entry with the new
// value, and on request a picture and a tuning file with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/JsonReport.h"

namespace findsharp::tool {

struct CalibrateOptions {
  std::vector<std::string> bursts;
  std::optional<std::string> tuning;
  bool readout = false;
  bool ois = false;
  bool quiet = false;
  bool json = false;
  std::optional<double> rangeMs, oisRangeMs, readoutRangePc, confidencePc;
  std::optional<long long> resamples, seed;
  std::optional<std::string> plot, write;
};

// The estimate printed (or as JSON); 1 when it cannot be made, with the
// reason and what to do instead. Runs the image work in this process.
int CalibrateRun(const CalibrateOptions& options);

// The calibrate document with every key, for --json's skeleton.
OrderedJson CalibrateJsonSkeleton();

}  // namespace findsharp::tool
