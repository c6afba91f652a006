// SPDX-License-Identifier: Apache-2.0
// The gyro time offset from the image motion between consecutive frames of
// a burst, the measure that does not rest on the blur model (gyro-video
// synchronisation): the scene's shift between frame k and frame k + 1 at a
// row is the rotation between the two rows' exposures, which the gyro trace
// gives for each candidate offset. The frames are registered strip by strip
// of rows on their green planes (phase correlation, refined sub-pixel), and
// one linear map from the predicted rotation (three axes, and the roll
// weighted by the strip's height in the frame) to the measured shift is
// fitted over every burst; the offset is where the map explains the most of
// the shifts. The map takes up the focal length, the axes' order and signs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <opencv2/core.hpp>

#include "burst/Burst.h"

namespace findsharp::tool {

// One strip of rows of frame k registered against frame k + 1.
struct StripShift {
  int pair = 0;               // k
  double row = 0.0;           // the strip's middle row in frame k, frame rows
  double rowNext = 0.0;       // where it lies in frame k + 1
  double dx = 0.0, dy = 0.0;  // the measured shift, frame pixels
  double weight = 1.0;        // the correlation's response
};

// What the frames of one burst give: its strips, and the times the
// prediction needs (one gyro stream merged from the frames' logs and
// integrated the way the library integrates it, into running angles).
struct MotionBurst {
  std::string manifest;
  std::vector<StripShift> strips;
  std::vector<SensorSample> angles;  // running angles, by time
  std::vector<double> frameTimeUs, exposureUs, readoutUs;
  int imageH = 0;
  // Why the burst gives no strips (empty when it gives some).
  std::string leftOut;
};

// The strips of a burst from its frames' green planes (render::GreenPlane,
// `step` frame pixels per plane pixel) and the frames' records.
MotionBurst RegisterBurst(const Burst& burst, const std::vector<cv::Mat>& greens, int step);

// Per offset tried, per burst, per strip: the regressors and the measured
// shift, so that any resampling refits cheaply.
class MotionMatch {
 public:
  explicit MotionMatch(std::vector<MotionBurst> bursts) : mBursts(std::move(bursts)) {}

  const std::vector<MotionBurst>& Bursts() const { return mBursts; }
  size_t StripCount(size_t burst) const { return mBursts[burst].strips.size(); }

  // Whether every strip's windows lie inside its burst's gyro log at
  // this offset.
  bool Covered(double offsetUs) const;

  // The residual share of the shifts at an offset (0: the rotation
  // explains them all, 1: nothing), with optional weights per burst and per
  // strip within each burst.
  double Cost(double offsetUs, const std::vector<double>* burstWeights = nullptr,
              const std::vector<std::vector<double>>* stripWeights = nullptr) const;

  // The regressors of every strip at these offsets, kept for
  // TabulatedCost (the resamplings refit at the same offsets many times).
  void Tabulate(const std::vector<double>& offsetsUs);
  const std::vector<double>& Tabulated() const { return mOffsets; }
  // Cost at Tabulated()[i]; not a number where a strip's windows leave the log.
  double TabulatedCost(size_t i, const std::vector<double>* burstWeights = nullptr,
                       const std::vector<std::vector<double>>* stripWeights = nullptr) const;

  // Each strip's residual at an offset, px (the fit over all bursts).
  std::vector<std::vector<double>> Residuals(double offsetUs) const;

  // Leaves out the strips whose residual at the offset is beyond `limit`
  // robust standard deviations; returns how many.
  int DropOutliers(double offsetUs, double limit);
  // Leaves a burst out (its strips emptied) with the reason.
  void LeaveOut(size_t burst, const std::string& why);

 private:
  // The mean running angle over a row's exposure, or nothing outside the log.
  std::optional<std::array<double, 3>> MeanAngle(const MotionBurst& burst, int frame, double row,
                                                 double offsetUs) const;
  bool Regressors(const MotionBurst& burst, const StripShift& strip, double offsetUs,
                  double* r) const;

  std::vector<MotionBurst> mBursts;
  std::vector<double> mOffsets;
  // Per offset, per burst, per strip: the regressors (all not a number
  // where the strip's windows leave the log).
  std::vector<std::vector<std::vector<std::array<double, 4>>>> mTable;
};

}  // namespace findsharp::tool
