// SPDX-License-Identifier: Apache-2.0
#include "FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "RenderError.h"

namespace findsharp::render {
namespace {

// Renders a frame row by row, each over its own exposure window, and measures the blur that the
// same camera path causes. RenderFrame has CheckTiming confirm that the path covers the exposures,
// then uses RowTravelPx to estimate how far a row moves, which sets how many warped copies of the
// scene are averaged into it. MeasureBlur makes the same check but follows one point per band and
// renders nothing. Both take row times from RowTimeUs, so measured and rendered windows agree.
constexpr int kProbeSteps = 32;

// The end of a row's exposure; callers subtract exposureUs for the start. The row is a double
// because band centres in MeasureBlur may fall between rows.
double RowTimeUs(const FrameTiming& timing, double row, int height) {
  return timing.frameTimeUs + timing.readoutUs * row / height;
}

// How far the image of row y moves during its exposure: the longest track
// of three points of the row, followed in kProbeSteps steps.
double RowTravelPx(const CameraPath& path, const Pinhole& camera, const FrameTiming& timing,
                   int width, int y, int height) {
  const double end = RowTimeUs(timing, y, height);
  const double start = end - timing.exposureUs;
  double longest = 0.0;
  // Both ends and the middle are probed because a rotation moves them by different amounts.
  // Summing the steps counts a swing out and back in full, unlike the box in MeasureBlur.
  for (const double x : {0.0, 0.5 * (width - 1), static_cast<double>(width - 1)}) {
    const Vec2 origin{x, static_cast<double>(y)};
    Vec2 previous = origin;
    double travel = 0.0;
    for (int k = 1; k <= kProbeSteps; ++k) {
      const Vec2 p =
          path.FollowPoint(camera, origin, start, start + timing.exposureUs * k / kProbeSteps);
      travel += std::hypot(p[0] - previous[0], p[1] - previous[1]);
      previous = p;
    }
    longest = std::max(longest, travel);
  }
  return longest;
}

void CheckTiming(const CameraPath& path, const FrameTiming& timing, int height) {
  if (!std::isfinite(timing.exposureUs) || !(timing.exposureUs > 0.0)) {
    throw RenderError("a frame needs an exposure time above 0 to be rendered");
  }
  if (!std::isfinite(timing.readoutUs) || timing.readoutUs < 0.0 ||
      !std::isfinite(timing.frameTimeUs)) {
    throw RenderError("a frame's readout time must be 0 or more");
  }
  // Row 0 starts earliest, and row = height ends no sooner than the last real row, so these two
  // times bound the frame. With frame time 50000, exposure 10000 and readout 20000 the path must
  // span 40000 to 70000.
  const double first = timing.frameTimeUs - timing.exposureUs;
  const double last = RowTimeUs(timing, height, height);
  if (first < path.startUs() || last > path.endUs()) {
    throw RenderError("the camera path does not cover the frame's exposure");
  }
}

}  // namespace

cv::Mat RenderFrame(const Scene& scene, const CameraPath& path, const Pinhole& camera,
                    const FrameTiming& timing, const RenderLimits& limits) {
  const int width = scene.linearRgb.cols, height = scene.linearRgb.rows;
  if (static_cast<long long>(width) * height > kMaxRenderPixels) {
    throw RenderError("frames of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels are more than the " + std::to_string(kMaxRenderPixels) +
                      " pixels rendered");
  }
  CheckTiming(path, timing, height);
  cv::Mat frame(height, width, CV_32FC3, cv::Scalar::all(0));
  cv::Mat instant(1, width, CV_32FC3);
  for (int y = 0; y < height; ++y) {
    const double travel = RowTravelPx(path, camera, timing, width, y, height);
    const double needed = std::ceil(travel / limits.maxStepPx);
    // Negated so that a NaN is refused too, before the cast to int. With the default limits, 1.1
    // px gives ceil(5.5) = 6 instants.
    if (!(needed <= limits.maxInstants)) {
      throw RenderError("row " + std::to_string(y) + " moves " + std::to_string(travel) +
                        " px during its exposure; the renderer follows at most " +
                        std::to_string(limits.maxInstants * limits.maxStepPx) +
                        " px: lower the shake or the exposure");
    }
    const int instants = std::max(1, static_cast<int>(needed));
    const double end = RowTimeUs(timing, y, height);
    cv::Mat row = frame.row(y);
    for (int k = 0; k < instants; ++k) {
      // Instants sit at the middle of equal slices of the exposure: 4 of them fall at 1/8, 3/8,
      // 5/8 and 7/8.
      const double t = end - timing.exposureUs + timing.exposureUs * (k + 0.5) / instants;
      std::array<double, 9> map = path.ReferenceMapAt(camera, t);
      // The output row is a one-row image: its pixel (x, 0) is (x, y).
      for (int r = 0; r < 3; ++r) map[r * 3 + 2] += map[r * 3 + 1] * y;
      const cv::Mat m(3, 3, CV_64F, map.data());
      // A single instant is warped straight into the frame's row; several go through the scratch
      // row and are summed onto the zeros the frame was created with, then divided by their
      // number.
      cv::warpPerspective(scene.linearRgb, instants == 1 ? row : instant, m, cv::Size(width, 1),
                          cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT_101);
      if (instants > 1) row += instant;
    }
    if (instants > 1) row *= 1.0 / instants;
  }
  return frame;
}

BlurTruth MeasureBlur(const CameraPath& path, const Pinhole& camera, const FrameTiming& timing,
                      int width, int height, int bands) {
  CheckTiming(path, timing, height);
  BlurTruth truth;
  const int steps = std::max(200, static_cast<int>(std::ceil(timing.exposureUs / kPathStepUs)));
  double sum = 0.0;
  for (int b = 0; b < bands; ++b) {
    // The middle of band b: for height 1200 and 3 bands, 200, 600 and 1000.
    const double y = height * (2.0 * b + 1.0) / (2.0 * bands);
    const double end = RowTimeUs(timing, y, height);
    const double start = end - timing.exposureUs;
    const Vec2 origin{0.5 * width, y};
    double minX = origin[0], maxX = origin[0], minY = origin[1], maxY = origin[1];
    for (int k = 1; k <= steps; ++k) {
      const Vec2 p = path.FollowPoint(camera, origin, start, start + timing.exposureUs * k / steps);
      minX = std::min(minX, p[0]);
      maxX = std::max(maxX, p[0]);
      minY = std::min(minY, p[1]);
      maxY = std::max(maxY, p[1]);
    }
    truth.bandsPx.push_back(std::hypot(maxX - minX, maxY - minY));
    sum += truth.bandsPx.back();
  }
  truth.meanPx = bands > 0 ? sum / bands : 0.0;
  return truth;
}

}  // namespace findsharp::render
