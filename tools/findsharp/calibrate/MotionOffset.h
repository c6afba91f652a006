// SPDX-License-Identifier: Apache-2.0
// The gyro offset's search on the frames' motion (FrameMotion.h): the
// minimum of the residual share, coarse to fine, the strips that the fit
// cannot explain left out, and its spread over resamplings of the bursts
// (the draws the blur measure uses, so that the two can be combined) and
// of the strips within each burst.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/FrameMotion.h"

namespace findsharp::tool {

struct MotionOffset {
  bool ok = false;
  std::string refusal;  // why not, when not ok
  double estimate = 0.0;
  double low = 0.0, high = 0.0;  // the percentiles of the replicates
  // (offset, cost) of every value tried, by offset; cost not a number where
  // the logs do not reach.
  std::vector<std::pair<double, double>> curve;
  // Per burst draw, the minimum found again (absent where none was found).
  std::vector<std::optional<double>> replicates;
  std::vector<std::string> notes;  // bursts and strips left out, and why
  int strips = 0;
  double medianShiftPx = 0.0;
  double residualPx = 0.0;  // the strips' median residual at the estimate
};

// `burstDraws[r][b]`: how often burst b is drawn in resampling r.
MotionOffset EstimateFromMotion(MotionMatch* match, double start, double range,
                                const std::vector<std::vector<double>>& burstDraws, uint64_t seed,
                                double confidence);

}  // namespace findsharp::tool
