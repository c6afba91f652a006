// SPDX-License-Identifier: Apache-2.0
// Turning a log's axes into the library's sensor axes.
//
// The library's rates are about X, Y and Z of the camera as its motion
// score sees them (docs/import.md has the picture): with the image's x to
// the right, y down and the optical axis z into the scene, the library's X
// is the camera's angular rate about the image's y axis, its Y the rate
// about the image's x axis and its Z the rate about the optical axis, each
// counted by the right-hand rule.
//
// An orientation string has three letters, one for each library axis X, Y,
// Z in that order. Each letter names the log axis that gives it: X, Y or Z
// for the log's first, second or third value, lower case for the value with
// its sign turned. Every log axis is used once. "XYZ" takes the log as it
// is; "yXz" gives library X = -(log y), Y = log x, Z = -(log z).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace findsharp::recordings {

class AxisMapping {
 public:
  // The identity, "XYZ".
  AxisMapping();

  // Nothing when the text is not three letters of X, Y and Z (either case),
  // each exactly once.
  static std::optional<AxisMapping> FromOrientation(std::string_view orientation);

  // The library's X, Y, Z from the log's three values.
  std::array<double, 3> Apply(const std::array<double, 3>& log) const;

  // The orientation string, e.g. "yXz".
  const std::string& orientation() const { return mOrientation; }
  // For people: "X = -log y, Y = +log x, Z = -log z".
  std::string Describe() const;

 private:
  std::string mOrientation;
  std::array<int, 3> mSource{};  // log axis of each library axis
  std::array<bool, 3> mNegated{};
};

}  // namespace findsharp::recordings
