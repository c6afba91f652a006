// SPDX-License-Identifier: Apache-2.0
#include "synth/HandShake.h"

#include <cmath>

namespace findsharp::tool {
namespace {

// Builds a repeatable hand motion from a seed: the constructor draws three sinusoids and a
// constant drift for each axis, then integrates their rate into a table of angles. SmoothRateAt
// evaluates the motion directly, RateAt adds noise to it, and AngleAt interpolates in the table.
// Nothing changes after construction, so queries may come in any order.
constexpr double kPi = 3.14159265358979323846;
constexpr uint64_t kAngleStepUs = 50;
constexpr int kComponentsPerAxis = 3;
// Roll (about Z) is weaker than pitch and yaw for a hand-held camera.
constexpr double kAxisWeight[3] = {1.0, 1.0, 0.4};

// Unsigned arithmetic wraps, and each step can be undone, so different keys give different
// results. Neighbouring keys give unrelated values, which lets callers simply count their keys up.
uint64_t SplitMix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

}  // namespace

double UniformOf(uint64_t key) {
  // The top 53 bits fit a double exactly and are divided by 2^53, so the largest result stays just
  // below 1.
  return static_cast<double>(SplitMix(key) >> 11) * (1.0 / 9007199254740992.0);
}

HandShake::HandShake(const HandShakeSettings& settings, uint64_t startUs, uint64_t endUs)
    : mSettings(settings), mStartUs(startUs) {
  // The draws below take consecutive keys, ten per axis. Adding or reordering one changes the
  // shake of every seed.
  uint64_t key = settings.seed * 1000003u;
  for (int axis = 0; axis < 3; ++axis) {
    // Weights whose squares sum to 2 give the components an RMS of 1 together.
    double weights[kComponentsPerAxis];
    // Each weight is at least 0.5, so the sum is at least 0.75 and can be divided by. Three
    // weights of 1 would give amplitudes of sqrt(2/3), about 0.816.
    double sumOfSquares = 0.0;
    for (double& weight : weights) {
      weight = 0.5 + UniformOf(++key);
      sumOfSquares += weight * weight;
    }
    for (double weight : weights) {
      Component component;
      component.hz = settings.tremorHz * (0.75 + 0.5 * UniformOf(++key));
      component.phase = 2.0 * kPi * UniformOf(++key);
      component.amplitude = weight * std::sqrt(2.0 / sumOfSquares) * kAxisWeight[axis];
      mComponents[axis].push_back(component);
    }
    mDrift[axis] = settings.driftRadPerS * (2.0 * UniformOf(++key) - 1.0);
  }
  // Trapezoidal integration of the smooth rate on a fine grid.
  const uint64_t steps = endUs > startUs ? (endUs - startUs) / kAngleStepUs + 2 : 2;
  // Entry 0 stays zero, the angle at startUs. A span of 120 us gets 120 / 50 + 2 = 4 entries, at
  // 0, 50, 100 and 150 us, so its end lies between two of them.
  mAngles.assign(steps, Vector3{});
  Vector3 previous = SmoothRateAt(static_cast<double>(startUs));
  for (uint64_t i = 1; i < steps; ++i) {
    const Vector3 rate = SmoothRateAt(static_cast<double>(startUs + i * kAngleStepUs));
    for (int axis = 0; axis < 3; ++axis) {
      mAngles[i][axis] =
          mAngles[i - 1][axis] + 0.5 * (previous[axis] + rate[axis]) * (kAngleStepUs * 1e-6);
    }
    previous = rate;
  }
}

Vector3 HandShake::SmoothRateAt(double timeUs) const {
  const double seconds = timeUs * 1e-6;
  // Distance from the press in widths: one width away, exp(-0.5) leaves about 61% of the extra
  // tremor. The swell scales the tremor but not the drift.
  const double fromPress = (timeUs - mSettings.pressTimeUs) / mSettings.pressWidthUs;
  const double strength =
      mSettings.tremorRadPerS + mSettings.pressRadPerS * std::exp(-0.5 * fromPress * fromPress);
  Vector3 rate{};
  for (int axis = 0; axis < 3; ++axis) {
    double tremor = 0.0;
    for (const Component& component : mComponents[axis]) {
      tremor +=
          component.amplitude * std::sin(2.0 * kPi * component.hz * seconds + component.phase);
    }
    rate[axis] = strength * tremor + mDrift[axis];
  }
  return rate;
}

Vector3 HandShake::RateAt(uint64_t timeUs) const {
  Vector3 rate = SmoothRateAt(static_cast<double>(timeUs));
  for (int axis = 0; axis < 3; ++axis) {
    // Multiplying the time by 4 leaves the low two bits for the axis, so the axes draw separate
    // noise while the same time repeats its own.
    const double noise =
        2.0 * UniformOf(mSettings.seed ^ (timeUs * 4 + static_cast<uint64_t>(axis))) - 1.0;
    rate[axis] += mSettings.noiseRadPerS * noise;
  }
  return rate;
}

Vector3 HandShake::AngleAt(uint64_t timeUs) const {
  // Returning early also keeps the unsigned subtraction below from wrapping.
  if (timeUs <= mStartUs) return mAngles.front();
  const uint64_t offset = timeUs - mStartUs;
  const size_t index = static_cast<size_t>(offset / kAngleStepUs);
  if (index + 1 >= mAngles.size()) return mAngles.back();
  // An offset of 120 us gives index 2 and fraction 0.4, between the entries at 100 and 150 us.
  const double fraction = static_cast<double>(offset % kAngleStepUs) / kAngleStepUs;
  Vector3 angle{};
  for (int axis = 0; axis < 3; ++axis) {
    angle[axis] =
        mAngles[index][axis] + fraction * (mAngles[index + 1][axis] - mAngles[index][axis]);
  }
  return angle;
}

}  // namespace findsharp::tool
