// SPDX-License-Identifier: Apache-2.0
// What the renderer is told about the camera's movement: the true angular
// rate that the gyroscope measures and the image shift of the OIS lens, as
// functions of time on the sample clock. Both are the truth, without sensor
// noise or time offsets; a burst's logs are derived from them separately.
#pragma once

#include <array>

namespace findsharp::render {

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;

class CameraMotion {
 public:
  virtual ~CameraMotion() = default;

  // Angular rate in rad/s about the gyroscope's X, Y and Z axes. The gyro's
  // X axis is the camera's vertical image axis and its Y axis the
  // horizontal one: a rotation about X moves the image horizontally (a
  // positive angle a by -f tan a), one about Y vertically (+f tan b), and Z
  // is the optical axis.
  virtual Vec3 RateAt(double timeUs) const = 0;

  // The lens's image shift in pixels of the frame, +x to the right and +y
  // down; (0, 0) with the lens at rest.
  virtual Vec2 LensShiftAt(double timeUs) const = 0;
};

// A camera turning at a constant rate, with the lens at rest.
class SteadyTurn : public CameraMotion {
 public:
  explicit SteadyTurn(Vec3 rate) : mRate(rate) {}
  Vec3 RateAt(double) const override { return mRate; }
  Vec2 LensShiftAt(double) const override { return {0.0, 0.0}; }

 private:
  Vec3 mRate;
};

}  // namespace findsharp::render
