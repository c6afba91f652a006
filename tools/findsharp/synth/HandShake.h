// SPDX-License-Identifier: Apache-2.0
// A hand-held camera's rotation: physiological tremor (a few sinusoids near a
// few hertz, random phases) whose strength can swell around the shutter
// press, a slow drift, and a little sensor noise. Rates and angles are pure
// functions of time, so that frames sharing a sample time share its value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace findsharp::tool {

struct HandShakeSettings {
  uint64_t seed = 1;
  double tremorHz = 9.0;          // centre of the tremor band
  double tremorRadPerS = 0.02;    // RMS angular rate of the tremor about X and Y
  double driftRadPerS = 0.004;    // largest constant drift rate per axis
  double noiseRadPerS = 0.0005;   // uniform sensor noise, at most this much
  double pressRadPerS = 0.0;      // extra tremor at the shutter press
  double pressWidthUs = 60000.0;  // how long it lasts (Gaussian width)
  double pressTimeUs = 0.0;       // when it is strongest
};

using Vector3 = std::array<double, 3>;

class HandShake {
 public:
  // The angle table spans [startUs, endUs]; AngleAt is only valid there.
  HandShake(const HandShakeSettings& settings, uint64_t startUs, uint64_t endUs);

  // Angular rate in rad/s about X, Y and Z.
  Vector3 RateAt(uint64_t timeUs) const;
  // Rotation since startUs in rad, without the sensor noise.
  Vector3 AngleAt(uint64_t timeUs) const;
  // The true angular rate in rad/s, without the sensor noise.
  Vector3 SmoothRateAt(double timeUs) const;

 private:
  struct Component {
    double hz;
    double phase;
    double amplitude;
  };
  HandShakeSettings mSettings;
  std::array<std::vector<Component>, 3> mComponents;
  Vector3 mDrift{};
  uint64_t mStartUs;
  std::vector<Vector3> mAngles;  // at kAngleStepUs spacing from mStartUs
};

// Uniform in [0, 1), the same on every platform for the same key.
double UniformOf(uint64_t key);

}  // namespace findsharp::tool
