// SPDX-License-Identifier: Apache-2.0
// Orientation strings: which log axis, with which sign, gives each of the
// library's axes.
#include <array>

#include <gtest/gtest.h>

#include "recordings/AxisMapping.h"

namespace findsharp::recordings {
namespace {

struct MappingCase {
  // Position gives the library axis and the letter gives the log axis; a capital keeps the sign
  // and a small letter turns it.
  const char* orientation;
  std::array<double, 3> fromLog123;  // the library's X, Y, Z from the log's (1, 2, 3)
  const char* described;
};

TEST(AxisMappingTest, TakesEachLibraryAxisFromTheNamedLogAxis) {
  // For "yXz", X is minus log y (-2), Y is plus log x (1) and Z is minus log z (-3).
  const MappingCase cases[] = {
      {"XYZ", {1, 2, 3}, "X = +log x, Y = +log y, Z = +log z"},
      {"xyz", {-1, -2, -3}, "X = -log x, Y = -log y, Z = -log z"},
      {"yXz", {-2, 1, -3}, "X = -log y, Y = +log x, Z = -log z"},
      {"YxZ", {2, -1, 3}, "X = +log y, Y = -log x, Z = +log z"},
      {"ZXY", {3, 1, 2}, "X = +log z, Y = +log x, Z = +log y"},
      {"zYx", {-3, 2, -1}, "X = -log z, Y = +log y, Z = -log x"},
  };
  for (const MappingCase& c : cases) {
    const std::optional<AxisMapping> mapping = AxisMapping::FromOrientation(c.orientation);
    // Ends the test on a refusal, before the empty optional is dereferenced below.
    ASSERT_TRUE(mapping.has_value()) << c.orientation;
    // The inputs differ in size, so each output shows both its source axis and its sign. Values
    // are only moved or negated, which makes exact comparison sound.
    EXPECT_EQ(mapping->Apply({1, 2, 3}), c.fromLog123) << c.orientation;
    EXPECT_EQ(mapping->Describe(), c.described);
    EXPECT_EQ(mapping->orientation(), c.orientation);
  }
  EXPECT_EQ(AxisMapping().orientation(), "XYZ");
  EXPECT_EQ(AxisMapping().Apply({4, 5, 6}), (std::array<double, 3>{4, 5, 6}));
}

TEST(AxisMappingTest, RefusesStringsThatDoNotNameEachAxisOnce) {
  // "XxZ" repeats an axis in spite of the different case, "XYz " shows that a trailing space isn't
  // trimmed, and the last entry holds bytes outside ASCII.
  for (const char* text : {"", "X", "XY", "XYZX", "XXZ", "XxZ", "ABC", "X Y", "-XY", "XYz ", "xyw",
                           "123", "\xff\xfe\xfd"}) {
    EXPECT_FALSE(AxisMapping::FromOrientation(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace findsharp::recordings
