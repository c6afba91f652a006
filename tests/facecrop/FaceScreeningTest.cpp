#include <android/log.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eyeopen/FaceCrop.h"
#include "handle/FrameSelectHandle.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const std::string kTooSmall = "W FaceOK: input faceRect is too small!";
const std::string kBadAngle = "W FaceOK: input face yawAngle or pitchAngle is not suitable!";

struct ScreeningCase {
  const char* label;
  int32_t rectW;
  int32_t rectH;
  float yaw;
  float pitch;
  const char* message;  // nullptr: suitable
};

class FaceScreeningTest : public testing::TestWithParam<ScreeningCase> {};

TEST_P(FaceScreeningTest, SizeFirstThenBothAnglesWithinInclusiveLimits) {
  const ScreeningCase& c = GetParam();
  FrameSelectHandle handle;
  test::ClearLog();
  EXPECT_EQ(handle.FaceOK(c.rectW, c.rectH, c.yaw, c.pitch), c.message == nullptr);
  const std::vector<std::string> expected =
      c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
  EXPECT_EQ(test::LoggedMessages(), expected);
}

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
  int64_t left, top, right, bottom;
};

class AlignCropBoxTest : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignCropBoxTest, StartsAndEndsOnWholeColourCells) {
  const AlignCase& c = GetParam();
  const CropBox box = AlignCropBox(c.face, c.imageW, c.imageH);
  EXPECT_EQ(box.left, c.left);
  EXPECT_EQ(box.top, c.top);
  EXPECT_EQ(box.right, c.right);
  EXPECT_EQ(box.bottom, c.bottom);
}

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

}  // namespace
}  // namespace findsharp
