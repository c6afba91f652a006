// SPDX-License-Identifier: Apache-2.0
// The camera's orientation over a span of time, integrated from the
// motion's angular rate as unit quaternions in small fixed steps (the rate
// taken at each step's midpoint), and the image of a scene point through a
// pinhole camera with the lens shift added.
#pragma once

#include <cstdint>
#include <vector>

#include "CameraMotion.h"

namespace findsharp::render {

// A unit quaternion w + xi + yj + zk.
struct Quaternion {
  double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

// The pinhole camera: focal length and principal point in pixels.
struct Pinhole {
  double focalPx = 1000.0;
  double centreX = 0.0;
  double centreY = 0.0;
};

inline constexpr double kPathStepUs = 20.0;
// The longest span a path follows: 1.5 million steps of 20 us.
inline constexpr double kMaxPathSpanUs = 30e6;

class CameraPath {
 public:
  // Follows the motion over [startUs, endUs]; the orientation at startUs is
  // the reference (identity). std::invalid_argument for a span that is
  // empty, not finite or longer than kMaxPathSpanUs.
  CameraPath(const CameraMotion& motion, double startUs, double endUs, double stepUs = kPathStepUs);

  double startUs() const { return mStartUs; }
  double endUs() const { return mStartUs + mStepUs * static_cast<double>(mSteps.size() - 1); }

  // The camera's orientation (camera axes in reference axes), interpolated
  // between steps; clamped to the span.
  Quaternion OrientationAt(double timeUs) const;
  Vec2 LensShiftAt(double timeUs) const { return mMotion.LensShiftAt(timeUs); }

  // Where the frame shows, at time t, the scene point that pixel (x, y)
  // showed at time t0: the ray of (x, y) without t0's lens shift, turned by
  // the camera's rotation from t0 to t, projected, and shifted by t's lens.
  Vec2 FollowPoint(const Pinhole& camera, Vec2 pixel, double t0Us, double tUs) const;

  // The 3 x 3 map (row-major) from a frame pixel at time t to the pixel of
  // the reference view (the orientation at startUs, lens at rest) that it
  // sees.
  std::array<double, 9> ReferenceMapAt(const Pinhole& camera, double timeUs) const;

 private:
  const CameraMotion& mMotion;
  double mStartUs;
  double mStepUs;
  std::vector<Quaternion> mSteps;
};

// The rotation matrix (row-major) of a unit quaternion.
std::array<double, 9> RotationMatrix(const Quaternion& q);

}  // namespace findsharp::render
