// SPDX-License-Identifier: Apache-2.0
#include "recordings/AxisMapping.h"

namespace findsharp::recordings {

AxisMapping::AxisMapping() : mOrientation("XYZ"), mSource{0, 1, 2}, mNegated{false, false, false} {}

// Starts from the identity and overwrites all three axes. "yXz" gives mSource {1, 0, 2} and
// mNegated {true, false, true}.
std::optional<AxisMapping> AxisMapping::FromOrientation(std::string_view orientation) {
  if (orientation.size() != 3) return std::nullopt;
  AxisMapping mapping;
  std::array<bool, 3> used{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const char letter = orientation[axis];
    int source = -1;
    if (letter >= 'X' && letter <= 'Z') source = letter - 'X';
    if (letter >= 'x' && letter <= 'z') source = letter - 'x';
    // The sign test must come first, as -1 cast to size_t would index far outside used. Three
    // letters without a repeat make a full permutation.
    if (source < 0 || used[static_cast<size_t>(source)]) return std::nullopt;
    used[static_cast<size_t>(source)] = true;
    mapping.mSource[axis] = source;
    // Lower case follows upper case in ASCII, and only valid letters get this far.
    mapping.mNegated[axis] = letter >= 'x';
  }
  mapping.mOrientation = std::string(orientation);
  return mapping;
}

// Both tables are indexed by library axis and read from the log: with "yXz", {1, 2, 3} becomes
// {-2, 1, -3}.
std::array<double, 3> AxisMapping::Apply(const std::array<double, 3>& log) const {
  std::array<double, 3> library{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const double value = log[static_cast<size_t>(mSource[axis])];
    // A turned zero stays +0, so that logs show no "-0".
    library[axis] = mNegated[axis] && value != 0.0 ? -value : value;
  }
  return library;
}

std::string AxisMapping::Describe() const {
  static constexpr char kNames[] = {'X', 'Y', 'Z'};
  static constexpr char kLogNames[] = {'x', 'y', 'z'};
  std::string text;
  for (size_t axis = 0; axis < 3; ++axis) {
    if (axis > 0) text += ", ";
    text += kNames[axis];
    text += mNegated[axis] ? " = -log " : " = +log ";
    text += kLogNames[mSource[axis]];
  }
  return text;
}

}  // namespace findsharp::recordings
