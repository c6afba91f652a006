// SPDX-License-Identifier: Apache-2.0
#include <android/log.h>
#include <math.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eyeopen/FaceCrop.h"
#include "recording/RecordingLog.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The cases store c_str() pointers into these two strings, so they must outlive the tests and must
// not be modified.
const std::string kTooSmall = "W FaceOK: input faceRect is too small!";
const std::string kBadAngle = "W FaceOK: input face yawAngle or pitchAngle is not suitable!";

// The label becomes part of the GoogleTest name, so it must be unique and made of letters, digits
// or underscores.
struct ScreeningCase {
  const char* label;
  int32_t rectW;
  int32_t rectH;
  float yaw;
  float pitch;
  const char* message;  // nullptr: suitable
};

class FaceScreeningTest : public testing::TestWithParam<ScreeningCase> {};

// The whole log is compared, not searched, so a rejected face must give exactly one message and a
// suitable one none. That is how the order of the checks is pinned: a face that is both small and
// turned reports its size alone.
TEST_P(FaceScreeningTest, SizeFirstThenBothAnglesWithinInclusiveLimits) {
  const ScreeningCase& c = GetParam();
  test::Cores cores;
  test::ClearLog();
  EXPECT_EQ(cores.FaceOK(c.rectW, c.rectH, c.yaw, c.pitch), c.message == nullptr);
  const std::vector<std::string> expected =
      c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
  EXPECT_EQ(test::LoggedMessages(), expected);
}

// The limits themselves pass: sides of 224, yaw of 40 and pitch of 30 either way. NaN needs its
// own rows because every ordered comparison with it is false, so a test of the form "reject if
// beyond the limit" would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceScreeningTest,
    testing::Values(ScreeningCase{"Smallest", 224, 224, 0.0f, 0.0f, nullptr},
                    ScreeningCase{"YawAtMax", 300, 300, 40.0f, 0.0f, nullptr},
                    ScreeningCase{"YawAtMin", 300, 300, -40.0f, 0.0f, nullptr},
                    ScreeningCase{"PitchAtMax", 300, 300, 0.0f, 30.0f, nullptr},
                    ScreeningCase{"PitchAtMin", 300, 300, 40.0f, -30.0f, nullptr},
                    ScreeningCase{"NarrowByOne", 223, 4000, 0.0f, 0.0f, kTooSmall.c_str()},
                    ScreeningCase{"LowByOne", 4000, 223, 0.0f, 0.0f, kTooSmall.c_str()},
                    ScreeningCase{"Negative", INT32_MIN, 300, 0.0f, 0.0f, kTooSmall.c_str()},
                    // The size verdict comes first and alone.
                    ScreeningCase{"SmallAndTurned", 100, 100, kNaN, 90.0f, kTooSmall.c_str()},
                    ScreeningCase{"YawPastMax", 300, 300, 40.01f, 0.0f, kBadAngle.c_str()},
                    ScreeningCase{"YawPastMin", 300, 300, -40.01f, 0.0f, kBadAngle.c_str()},
                    ScreeningCase{"PitchPastMax", 300, 300, 0.0f, 30.01f, kBadAngle.c_str()},
                    ScreeningCase{"PitchPastMin", 300, 300, 0.0f, -30.01f, kBadAngle.c_str()},
                    ScreeningCase{"YawNaN", 300, 300, kNaN, 0.0f, kBadAngle.c_str()},
                    ScreeningCase{"PitchNaN", 300, 300, 0.0f, -kNaN, kBadAngle.c_str()},
                    ScreeningCase{"YawInfinite", 300, 300, kInf, 0.0f, kBadAngle.c_str()},
                    ScreeningCase{"PitchMinusInfinite", 300, 300, 0.0f, -kInf, kBadAngle.c_str()}),
    [](const testing::TestParamInfo<ScreeningCase>& param) { return param.param.label; });

struct AlignCase {
  const char* label;
  FaceRect face;
  int32_t imageW;
  int32_t imageH;
  // Wider than the face's coordinates because a result can leave the int32 range: an end of
  // INT32_MIN is even and moves down to INT32_MIN - 1.
  int64_t left, top, right, bottom;
};

class AlignCropBoxTest : public testing::TestWithParam<AlignCase> {};

// Both ends are inclusive. The start moves up to an even position and the end down to an odd one,
// so the box covers whole 2 x 2 cells: 1 becomes 2 and 224 becomes 223, which leaves 223 - 2 + 1 =
// 222 columns.
TEST_P(AlignCropBoxTest, StartsAndEndsOnWholeColourCells) {
  const AlignCase& c = GetParam();
  const CropBox box = AlignCropBox(c.face, c.imageW, c.imageH);
  EXPECT_EQ(box.left, c.left);
  EXPECT_EQ(box.top, c.top);
  EXPECT_EQ(box.right, c.right);
  EXPECT_EQ(box.bottom, c.bottom);
}

// The start is raised to 0, but the end is not. A face wholly left of the frame therefore gives
// right below left: -300 becomes -301 while left is 0. Code that takes a width from the box must
// expect a negative one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignCropBoxTest,
    testing::Values(
        // 1..224 loses a column at each end: 222 wide.
        AlignCase{"OddStartEvenEnd", {1, 1, 224, 224}, 4000, 3000, 2, 2, 223, 223},
        AlignCase{"AlreadyAligned", {0, 0, 223, 223}, 4000, 3000, 0, 0, 223, 223},
        AlignCase{"OddEndKept", {10, 20, 301, 401}, 4000, 3000, 10, 20, 301, 401},
        // Cut to the frame before the alignment: an even frame ends on its last column.
        AlignCase{"PastEvenFrame", {-50, -7, 5000, 6000}, 640, 480, 0, 0, 639, 479},
        // An odd frame size is itself odd, and is kept.
        AlignCase{"PastOddFrame", {-1, -1, 5000, 6000}, 641, 481, 0, 0, 641, 481},
        AlignCase{"LeftOfFrame", {-900, 0, -300, 500}, 640, 480, 0, 0, -301, 479},
        // At the int32 limits nothing may wrap around.
        AlignCase{"AllMaximal",
                  {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                  INT32_MAX,
                  INT32_MAX,
                  int64_t{1} << 31,
                  int64_t{1} << 31,
                  INT32_MAX,
                  INT32_MAX},
        AlignCase{"AllMinimal",
                  {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                  640,
                  480,
                  0,
                  0,
                  int64_t{INT32_MIN} - 1,
                  int64_t{INT32_MIN} - 1},
        AlignCase{
            "WholeRange", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 448, 452, 0, 0, 447, 451}),
    [](const testing::TestParamInfo<AlignCase>& param) { return param.param.label; });

// The sampling positions are rounded as roundf rounds them: halves away from
// zero, and the float just below a half down.
TEST(RoundToNearestTest, RoundsAsRoundfAtTheEdges) {
  // From 2^23 on floats have no fraction and must come back unchanged. Adding 0.5 in float would
  // break that: 8388609.5 is not a float, and the tie goes to 8388610.
  const struct {
    float value;
    // Needs 64 bits, since 2147483648 and 3000000000 do not fit an int32.
    int64_t expected;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.5f, 1},
      {std::nextafter(0.5f, 0.0f), 0},  // 0.49999997: adding 0.5 would round it up
      {1.5f, 2},
      {2.5f, 3},
      {std::nextafter(2.5f, 0.0f), 2},
      {-0.5f, -1},
      {std::nextafter(-0.5f, 0.0f), 0},
      {-2.5f, -3},
      {8388607.5f, 8388608},  // the last floats with a fraction
      {8388606.5f, 8388607},
      {8388609.0f, 8388609},
      {16777216.0f, 16777216},
      {2147483648.0f, 2147483648},
      {3.0e9f, 3000000000},
      {-3.0e9f, -3000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToNearest(c.value), c.expected) << c.value;
  }
}

// Floats spread over every binade up to 2^40, and every float within a few
// steps of each half from 0.5 to 4096.5: the same integer as libm's roundf.
TEST(RoundToNearestTest, AgreesWithRoundfAcrossTheRange) {
  // Counts all mismatches while only the first five are reported, so a broken rounding does not
  // flood the output.
  int64_t mismatches = 0;
  const auto check = [&mismatches](float value) {
    // The cast is well defined because the values checked stay below 2^40 in magnitude, well
    // inside int64.
    const int64_t expected = static_cast<int64_t>(::roundf(value));
    if (RoundToNearest(value) != expected && ++mismatches <= 5) {
      ADD_FAILURE() << value << " gives " << RoundToNearest(value) << ", roundf " << expected;
    }
  };
  const uint32_t top = 0x53800000u;  // 2^40
  // Walks the bit patterns of the positive floats from zero through the subnormals upwards. A
  // binade holds 2^23 patterns, so a step of 4093 samples each about 2049 times, and the odd step
  // varies the low bits.
  for (uint32_t bits = 0; bits < top; bits += 4093u) {
    float value;
    // Copying the bytes reinterprets the pattern as a float without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    check(value);
    check(-value);
  }
  for (int32_t whole = 0; whole <= 4096; ++whole) {
    // Exact for this range: 4096.5 still fits a float's 24 significant bits.
    float value = static_cast<float>(whole) + 0.5f;
    // Steps back four floats, so the eight checks below run from four below the half to three
    // above it, with the half itself as the fifth.
    for (int32_t step = 0; step < 4; ++step) value = std::nextafter(value, 0.0f);
    for (int32_t step = 0; step < 8; ++step) {
      check(value);
      check(-value);
      value = std::nextafter(value, 1e10f);
    }
  }
  // Catches the mismatches beyond the fifth, which are counted without a message of their own.
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace findsharp
