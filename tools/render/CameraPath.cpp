// SPDX-License-Identifier: Apache-2.0
#include "CameraPath.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace findsharp::render {
namespace {

// The camera's own axes: x to the right of the image, y down, z along the
// optical axis. The gyro's X axis is the camera's y axis and its Y axis the
// camera's x axis, so that a turn about gyro X moves the image sideways.
Vec3 CameraRate(const Vec3& gyroRate) { return {gyroRate[1], gyroRate[0], gyroRate[2]}; }

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quaternion Normalised(const Quaternion& q) {
  const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / norm, q.x / norm, q.y / norm, q.z / norm};
}

// The rotation by the vector v (axis times angle, radians).
Quaternion FromRotationVector(const Vec3& v) {
  const double angle = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (angle < 1e-300) return {};
  const double s = std::sin(0.5 * angle) / angle;
  return {std::cos(0.5 * angle), v[0] * s, v[1] * s, v[2] * s};
}

Vec3 Apply(const std::array<double, 9>& m, const Vec3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Vec3 ApplyTransposed(const std::array<double, 9>& m, const Vec3& v) {
  return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

}  // namespace

std::array<double, 9> RotationMatrix(const Quaternion& q) {
  const double ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {ww + xx - yy - zz, 2 * (xy - wz), 2 * (xz + wy), 2 * (xy + wz),    ww - xx + yy - zz,
          2 * (yz - wx),     2 * (xz - wy), 2 * (yz + wx), ww - xx - yy + zz};
}

CameraPath::CameraPath(const CameraMotion& motion, double startUs, double endUs, double stepUs)
    : mMotion(motion), mStartUs(startUs), mStepUs(stepUs) {
  const double span = endUs - startUs;
  if (!std::isfinite(span) || !(span >= 0.0) || !(stepUs > 0.0)) {
    throw std::invalid_argument("the camera path needs a time span and a positive step");
  }
  if (span > kMaxPathSpanUs) {
    throw std::invalid_argument("the camera path spans " + std::to_string(span * 1e-6) +
                                " s; at most " + std::to_string(kMaxPathSpanUs * 1e-6) +
                                " s are followed");
  }
  const auto steps = static_cast<size_t>(std::ceil(span / stepUs)) + 1;
  mSteps.reserve(steps + 1);
  Quaternion q;
  mSteps.push_back(q);
  for (size_t k = 1; k <= steps; ++k) {
    const double midUs = startUs + (static_cast<double>(k) - 0.5) * stepUs;
    const Vec3 rate = CameraRate(motion.RateAt(midUs));
    const double seconds = stepUs * 1e-6;
    // Rates in the camera's own axes: the step turns on the right.
    q = Normalised(
        Multiply(q, FromRotationVector({rate[0] * seconds, rate[1] * seconds, rate[2] * seconds})));
    mSteps.push_back(q);
  }
}

Quaternion CameraPath::OrientationAt(double timeUs) const {
  const double position = (timeUs - mStartUs) / mStepUs;
  if (!(position > 0.0)) return mSteps.front();
  const auto index = static_cast<size_t>(position);
  if (index + 1 >= mSteps.size()) return mSteps.back();
  const double f = position - static_cast<double>(index);
  const Quaternion& a = mSteps[index];
  const Quaternion& b = mSteps[index + 1];
  // Neighbouring steps differ by a tiny turn: the normalised linear blend is
  // the spherical one to far below a pixel.
  return Normalised(
      {a.w + f * (b.w - a.w), a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
}

Vec2 CameraPath::FollowPoint(const Pinhole& camera, Vec2 pixel, double t0Us, double tUs) const {
  const Vec2 lens0 = LensShiftAt(t0Us);
  const Vec3 ray0{(pixel[0] - lens0[0] - camera.centreX) / camera.focalPx,
                  (pixel[1] - lens0[1] - camera.centreY) / camera.focalPx, 1.0};
  const Vec3 reference = Apply(RotationMatrix(OrientationAt(t0Us)), ray0);
  const Vec3 ray = ApplyTransposed(RotationMatrix(OrientationAt(tUs)), reference);
  const Vec2 lens = LensShiftAt(tUs);
  return {camera.focalPx * ray[0] / ray[2] + camera.centreX + lens[0],
          camera.focalPx * ray[1] / ray[2] + camera.centreY + lens[1]};
}

std::array<double, 9> CameraPath::ReferenceMapAt(const Pinhole& camera, double timeUs) const {
  const std::array<double, 9> r = RotationMatrix(OrientationAt(timeUs));
  const Vec2 lens = LensShiftAt(timeUs);
  const double f = camera.focalPx, cx = camera.centreX, cy = camera.centreY;
  // K R K^-1 T(-lens), written out: K^-1 T(-lens) takes (x, y, 1) to the ray
  // ((x - lx - cx) / f, (y - ly - cy) / f, 1).
  const double ox = -(lens[0] + cx) / f, oy = -(lens[1] + cy) / f;
  std::array<double, 9> inner{};  // R K^-1 T(-lens)
  for (int row = 0; row < 3; ++row) {
    inner[row * 3 + 0] = r[row * 3 + 0] / f;
    inner[row * 3 + 1] = r[row * 3 + 1] / f;
    inner[row * 3 + 2] = r[row * 3 + 0] * ox + r[row * 3 + 1] * oy + r[row * 3 + 2];
  }
  std::array<double, 9> map{};
  for (int col = 0; col < 3; ++col) {
    map[0 + col] = f * inner[0 + col] + cx * inner[6 + col];
    map[3 + col] = f * inner[3 + col] + cy * inner[6 + col];
    map[6 + col] = inner[6 + col];
  }
  return map;
}

}  // namespace findsharp::render
