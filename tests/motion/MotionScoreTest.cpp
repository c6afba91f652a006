// SPDX-License-Identifier: Apache-2.0
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MotionTestFrame.h"
#include "motion/T2bMatrix.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using test::MotionFrame;
using test::Sample;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFocal = 1296.0;

struct Point {
  double x;
  double y;
};

// Where the slice map takes a point, evaluated in double precision.
Point Apply(const Matrix3x3& m, Point p) {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

// A 320 x 320 frame: the principal point without OIS is (160, 160).
TEST(SliceMapTest, RotationsAndLensShiftsMoveThePointAsAPinholeCameraWould) {
  struct Case {
    const char* what;
    float a, b, c;
    float ox0, oy0, ox1, oy1;
    Point from;
    Point to;  // computed from the camera geometry, not from the map
  };
  const double f = kFocal;
  const double a = 0.01;
  const double b = -0.02;
  // A rotation about the sensor's Y axis keeps the centre column and moves
  // a point at height Y above the centre to f tan(atan(Y / f) + b).
  const double y = 80.0 - 160.0;
  const Case cases[] = {
      {"about X at the image centre",
       0.01f,
       0,
       0,
       0,
       0,
       0,
       0,
       {160, 160},
       {160 - f * std::tan(a), 160}},
      {"about X, centre column, other height",
       0.01f,
       0,
       0,
       0,
       0,
       0,
       0,
       {160, 40},
       {160 - f * std::tan(a), 160 + (40 - 160) / std::cos(a)}},
      {"about Y at the image centre",
       0,
       -0.02f,
       0,
       0,
       0,
       0,
       0,
       {160, 160},
       {160, 160 + f * std::tan(b)}},
      {"about Y, centre column, other height",
       0,
       -0.02f,
       0,
       0,
       0,
       0,
       0,
       {160, 80},
       {160, 160 + f * std::tan(std::atan(y / f) + b)}},
      // About the optical axis: the image turns about the principal point.
      {"about Z",
       0,
       0,
       0.03f,
       0,
       0,
       0,
       0,
       {260, 160},
       {160 + 100 * std::cos(0.03), 160 - 100 * std::sin(0.03)}},
      {"no rotation, lens shift", 0, 0, 0, 2, 3, 5, 7, {100, 50}, {103, 54}},
      {"rotation below 2^-23: lens shift only", 1e-8f, -1e-8f, 0, 2, 3, 5, 7, {100, 50}, {103, 54}},
      {"not-a-number rotation: lens shift only", 0, kNaN, 0, -1, 0, 1, 0, {10, 20}, {12, 20}},
      {"constant lens shift, no rotation",
       0,
       0,
       0,
       4.5f,
       -2.25f,
       4.5f,
       -2.25f,
       {30, 300},
       {30, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T2bMatrix list;
    BuildT2bMatrix(list, c.a, c.b, c.c, c.ox0, c.oy0, c.ox1, c.oy1, 320.0f, 320.0f,
                   static_cast<float>(kFocal));
    ASSERT_EQ(list.size(), 1u);
    const Point moved = Apply(list.front(), c.from);
    EXPECT_NEAR(moved.x, c.to.x, 2e-3);
    EXPECT_NEAR(moved.y, c.to.y, 2e-3);
  }
}

// The reference camera: the ray through a pixel, (x - cx0, y - cy0, f), is
// turned by Q (R transposed with its first two axes exchanged) and projected
// through the end principal point. R is the rotation by |(a, b, c)| about
// -(a, b, c), built here from a quaternion.
Point PinholeMove(double a, double b, double c, double cx0, double cy0, double cx1, double cy1,
                  double f, Point p) {
  const double theta = std::sqrt(a * a + b * b + c * c);
  const double half = std::sin(theta / 2) / theta;
  const double qw = std::cos(theta / 2);
  const double qx = -a * half;
  const double qy = -b * half;
  const double qz = -c * half;
  const double r[3][3] = {
      {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
      {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
      {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)},
  };
  const int swap[3] = {1, 0, 2};
  const double ray[3] = {p.x - cx0, p.y - cy0, f};
  double turned[3] = {0, 0, 0};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      turned[row] += r[swap[col]][swap[row]] * ray[col];
    }
  }
  return {cx1 + f * turned[0] / turned[2], cy1 + f * turned[1] / turned[2]};
}

TEST(SliceMapTest, GeneralRotationsFollowThePinholeModel) {
  struct Case {
    float a, b, c;
    float ox0, oy0, ox1, oy1;
    Point from;
  };
  const Case cases[] = {
      {0.01f, -0.02f, 0.03f, 0, 0, 0, 0, {160, 160}},
      {0.01f, -0.02f, 0.03f, 0, 0, 0, 0, {40, 290}},
      {-0.05f, 0.002f, -0.01f, 1.5f, -0.5f, 2.5f, 0.25f, {300, 20}},
      {0.0f, 0.0f, -0.04f, 0, 0, 0, 0, {160, 260}},
      {0.003f, 0.004f, 0.0f, -3.0f, 2.0f, 1.0f, -1.0f, {10, 310}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a << " " << c.b << " " << c.c << " at " << c.from.x << "," << c.from.y);
    T2bMatrix list;
    BuildT2bMatrix(list, c.a, c.b, c.c, c.ox0, c.oy0, c.ox1, c.oy1, 320.0f, 320.0f,
                   static_cast<float>(kFocal));
    ASSERT_EQ(list.size(), 1u);
    const Point moved = Apply(list.front(), c.from);
    const Point expected = PinholeMove(c.a, c.b, c.c, 160 + c.ox0, 160 + c.oy0, 160 + c.ox1,
                                       160 + c.oy1, kFocal, c.from);
    EXPECT_NEAR(moved.x, expected.x, 2e-3);
    EXPECT_NEAR(moved.y, expected.y, 2e-3);
  }
}

TEST(SliceMapTest, MatrixValuesAreSinglePrecisionResults) {
  T2bMatrix list;
  BuildT2bMatrix(list, 0.013f, -0.007f, 0.002f, 1.5f, -0.5f, 2.5f, 0.25f, 4000.0f, 3000.0f,
                 1296.0f);
  ASSERT_EQ(list.size(), 1u);
  for (double value : list.front()) {
    EXPECT_EQ(static_cast<double>(static_cast<float>(value)), value);
  }
}

// The score of hand-made grids: cells are filled directly, so each case
// controls exactly which slices rotate or shift.
class ScoreTest : public testing::Test {
 protected:
  ScoreTest() : frame(320, 320) {}
  void SetUp() override { test::ClearLog(); }

  void MakeGrid(int32_t rows, int32_t cols) {
    mRows = rows;
    mCols = cols;
    ASSERT_EQ(cores.MalloAllBuf(rows, cols), 0);
  }
  size_t Cell(int i, int j) const { return static_cast<size_t>(i * (mCols + 1) + j); }

  // Gyro angles at the slice's start and end; the planes hold 0 for "not
  // sampled", so the angles start from 1.
  void Rotate(int i, int j, double a, double b, double c) {
    const size_t cell = Cell(i, j);
    cores.Grid().Plane(kGyroStartX)[cell] = 1.0;
    cores.Grid().Plane(kGyroStartY)[cell] = 1.0;
    cores.Grid().Plane(kGyroStartZ)[cell] = 1.0;
    cores.Grid().Plane(kGyroEndX)[cell] = 1.0 + a;
    cores.Grid().Plane(kGyroEndY)[cell] = 1.0 + b;
    cores.Grid().Plane(kGyroEndZ)[cell] = 1.0 + c;
  }
  void Shift(int i, int j, double ox0, double oy0, double ox1, double oy1) {
    const size_t cell = Cell(i, j);
    cores.Grid().Plane(kOisStartX)[cell] = ox0;
    cores.Grid().Plane(kOisStartY)[cell] = oy0;
    cores.Grid().Plane(kOisEndX)[cell] = ox1;
    cores.Grid().Plane(kOisEndY)[cell] = oy1;
  }

  double Score(int32_t oisMode) {
    double avgm = 0.0;
    EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, mRows, mCols, oisMode, kFocal), 0);
    return avgm;
  }

  test::Cores cores;
  MotionFrame frame;
  int32_t mRows = 0;
  int32_t mCols = 0;
};

TEST_F(ScoreTest, StillCameraScoresZero) {
  MakeGrid(2, 2);
  for (int i = 0; i <= 2; ++i) {
    for (int j = 0; j <= 2; ++j) {
      Rotate(i, j, 0.0, 0.0, 0.0);
      Shift(i, j, 3.5, -2.25, 3.5, -2.25);
    }
  }
  EXPECT_EQ(Score(0), 0.0);
  EXPECT_EQ(Score(2), 0.0);  // a constant lens shift moves nothing
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(ScoreTest, RotationAboutXSmearsTheCentreBandHorizontally) {
  // rows = 1: band 0 starts at the image centre, band 1 half a band below
  // the image. Only band 0 rotates, over two slices.
  MakeGrid(1, 3);
  Rotate(0, 0, 0.004, 0.0, 0.0);
  Rotate(0, 2, 0.006, 0.0, 0.0);
  // The two rotations add up; the mean runs over both bands.
  EXPECT_NEAR(Score(0), kFocal * std::tan(0.010) / 2.0, 1e-3);
}

TEST_F(ScoreTest, RotationAboutYSmearsTheCentreBandVertically) {
  MakeGrid(1, 1);
  Rotate(0, 1, 0.0, 0.008, 0.0);
  EXPECT_NEAR(Score(0), kFocal * std::tan(0.008) / 2.0, 1e-3);
}

TEST_F(ScoreTest, BandsStartAtTheCentresOfRowsEqualBands) {
  // rows = 2: the bands start at 80, 240 and 400 (imageH / 4, 3 imageH / 4
  // and 5 imageH / 4); a rotation about Y moves each by an amount that
  // depends on its height.
  const double b = 0.05;
  const double heights[] = {80.0, 240.0, 400.0};
  for (int band = 0; band <= 2; ++band) {
    SCOPED_TRACE(band);
    MakeGrid(2, 1);
    Rotate(band, 0, 0.0, b, 0.0);
    const double y = heights[band] - 160.0;
    const double moved = kFocal * std::tan(std::atan(y / kFocal) + b) - y;
    EXPECT_NEAR(Score(0), moved / 3.0, 1e-3);
  }
}

TEST_F(ScoreTest, UncoveredCellsAreSkippedButEveryBandCounts) {
  MakeGrid(3, 2);
  // Lens moves by (3, 4) in one slice of band 1; no rotation.
  Rotate(1, 1, 0.0, 0.0, 0.0);
  Shift(1, 1, 2.0, 3.0, 5.0, 7.0);
  EXPECT_DOUBLE_EQ(Score(2), 5.0 / 4.0);
  // Tiny rotations are no rotation: the lens shift alone moves the point.
  Rotate(1, 1, 1e-8, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(Score(2), 5.0 / 4.0);
}

TEST_F(ScoreTest, OnlyTheXPlanesDecideCoverage) {
  MakeGrid(1, 1);
  Rotate(0, 0, 0.01, 0.0, 0.0);
  const double covered = Score(0);
  ASSERT_GT(covered, 1.0);
  struct Case {
    double* plane;
    double value;
    bool skipped;
  };
  const double eps = 2.220446049250313e-16;
  const Case cases[] = {
      {cores.Grid().Plane(kGyroStartX), eps, true},
      {cores.Grid().Plane(kGyroStartX), -eps, true},
      {cores.Grid().Plane(kGyroEndX), 0.0, true},
      {cores.Grid().Plane(kGyroEndX), std::nan(""), true},
      {cores.Grid().Plane(kGyroStartX), 2 * eps, false},
      {cores.Grid().Plane(kGyroStartY), 0.0, false},
      {cores.Grid().Plane(kGyroEndZ), 0.0, false},
  };
  for (const Case& c : cases) {
    Rotate(0, 0, 0.01, 0.0, 0.0);
    c.plane[0] = c.value;
    if (c.skipped) {
      EXPECT_EQ(Score(0), 0.0);
    } else {
      EXPECT_GT(Score(0), 0.0);
    }
  }
}

TEST_F(ScoreTest, OisModeDecidesWhetherCellsCount) {
  MakeGrid(1, 1);
  Rotate(0, 0, 0.01, 0.0, 0.0);
  Rotate(0, 1, 0.01, 0.0, 0.0);
  Shift(0, 1, 1.0, 1.0, 1.0, 1.0);
  const double rotationOnly = kFocal * std::tan(0.01) / 2.0;
  EXPECT_NEAR(Score(0), kFocal * std::tan(0.02) / 2.0, 1e-3);
  // Mode 2 needs OIS samples at both ends: cell 0 has none.
  EXPECT_NEAR(Score(2), rotationOnly, 1e-3);
  // Single-axis data (and any negative mode) count no cell at all.
  EXPECT_EQ(Score(1), 0.0);
  EXPECT_EQ(Score(-1), 0.0);
}

TEST_F(ScoreTest, NotANumberPointLosesAgainstTheBox) {
  MakeGrid(1, 2);
  Rotate(0, 0, 0.0, 0.0, 0.0);
  Shift(0, 0, 2.0, 3.0, 5.0, 7.0);
  // A not-a-number lens position sends the point to not-a-number; the box
  // keeps the numbers it had.
  Rotate(0, 1, 0.0, 0.0, 0.0);
  Shift(0, 1, 1.0, std::nan(""), 1.0, 1.0);
  EXPECT_DOUBLE_EQ(Score(2), 5.0 / 2.0);
}

TEST_F(ScoreTest, NegativeBandCountScoresZeroWithAnError) {
  double avgm = 99.0;
  EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, -2, 3, 0, kFocal), 0);
  EXPECT_EQ(avgm, 0.0);
  EXPECT_THAT(LoggedMessages(),
              ElementsAre("E CalGyroOisAvg: Error caiyang is fail count = 0, summ=0.000000 , "
                          "imageInfo->frameNo=7, avgm=summ/count=0.000000"));
}

TEST_F(ScoreTest, NegativeSliceCountLeavesEveryBandStill) {
  MakeGrid(2, 2);
  Rotate(0, 0, 0.01, 0.0, 0.0);
  double avgm = 99.0;
  EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, 2, -3, 0, kFocal), 0);
  EXPECT_EQ(avgm, 0.0);
}

// ---- The whole scoring step on the caller's samples ----

class FrameSharpnessTest : public testing::Test {
 protected:
  FrameSharpnessTest() : frame(320, 320) {
    cores.Tuning().calibration.offsetH = 160;
    cores.Tuning().calibration.offsetW = 160;
    cores.Tuning().calibration.focalLength = 1296.0f;
    cores.Tuning().calibration.oisflag = 0;
    cores.Tuning().calibration.gyroOffsetUs = 0.0f;
    cores.Tuning().calibration.oisOffsetUs = 0.0f;
    frame.image.frameTimeUs = 1000000;
    frame.image.exposureTimeUs = 10000;
    frame.image.readoutTimeUs = 20000.0f;
  }
  void SetUp() override { test::ClearLog(); }

  int32_t Score(double* avgm) {
    return cores.CalFrameSharpness(&frame.image, frame.Gyro(), frame.Ois(), avgm);
  }

  test::Cores cores;
  MotionFrame frame;
};

TEST_F(FrameSharpnessTest, ConstantRotationRateSmearsByTheAngleOfTheExposure) {
  // rows = 1, cols = 4: band 0 at the image centre, five slices of 2.5 ms
  // reaching from 10 ms before to 2.5 ms after its row time. The samples
  // end long before band 1's row time, 100 ms later, so band 1 is not
  // covered.
  cores.Tuning().calibration.offsetH = 320;
  cores.Tuning().calibration.offsetW = 80;
  cores.Tuning().calibration.gyroOffsetUs = -161.0f;
  frame.image.readoutTimeUs = 100000.0f;
  const double rate = 0.2;  // rad/s about X
  for (int n = 0; n <= 30; ++n) {
    frame.gyro.push_back(Sample(1000000 - 15000 + 1000 * n, static_cast<float>(rate), 0, 0));
  }
  double avgm = 0.0;
  ASSERT_EQ(Score(&avgm), 0);
  const double angle = rate * 5 * 2500e-6;
  EXPECT_NEAR(avgm, kFocal * std::tan(angle) / 2.0, 1e-3);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(FrameSharpnessTest, CallerSamplesAreRewrittenAndASecondCallIntegratesThemAgain) {
  // Steps of 0.5 s keep the integration exact.
  for (int n = 0; n < 4; ++n) {
    frame.gyro.push_back(Sample(1000000 + 500000 * n, 1.0f, 2.0f, -1.0f));
    frame.ois.push_back(Sample(1000000 + 500000 * n, 8.0f, -8.0f, 3.0f));
  }
  cores.Tuning().calibration.oisflag = 2;
  cores.Tuning().calibration.mGainX = 0.5f;
  cores.Tuning().calibration.mGainY = 0.25f;
  double avgm = 0.0;
  ASSERT_EQ(Score(&avgm), 0);
  const float firstX[] = {1.0f, 1.5f, 2.0f, 2.5f};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(uint64_t{frame.gyro[n].timestampUs}, 1000000u + 500000u * n);
    EXPECT_EQ(frame.gyro[n].x, firstX[n]);
    EXPECT_EQ(frame.gyro[n].y, 2.0f * firstX[n]);
    EXPECT_EQ(frame.gyro[n].z, -firstX[n]);
    EXPECT_EQ(frame.ois[n].x, 4.0f);
    EXPECT_EQ(frame.ois[n].y, -2.0f);
    EXPECT_EQ(frame.ois[n].z, 3.0f);
  }
  // The second call takes the angles for rates.
  ASSERT_EQ(Score(&avgm), 0);
  const float secondX[] = {1.0f, 1.5f, 2.25f, 3.25f};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(frame.gyro[n].x, secondX[n]);
    EXPECT_EQ(frame.gyro[n].y, 2.0f * secondX[n]);
    EXPECT_EQ(frame.ois[n].x, 2.0f);
    EXPECT_EQ(frame.ois[n].y, -0.5f);
  }
}

TEST_F(FrameSharpnessTest, GridWithoutCellsFailsBeforeTouchingTheSamples) {
  struct Case {
    int32_t bandHeight;
    int32_t sliceWidth;
  };
  const Case cases[] = {{321, 160}, {160, 321}, {0, 160}, {-160, 160}};
  frame.gyro = {Sample(1000, 1.0f, 1.0f, 1.0f), Sample(2000, 1.0f, 1.0f, 1.0f)};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bandHeight << " " << c.sliceWidth);
    test::ClearLog();
    cores.Tuning().calibration.offsetH = c.bandHeight;
    cores.Tuning().calibration.offsetW = c.sliceWidth;
    double avgm = 0.0;
    EXPECT_EQ(Score(&avgm), 255);
    EXPECT_EQ(avgm, 0.0);
    EXPECT_EQ(frame.gyro[1].x, 1.0f);
    EXPECT_THAT(LoggedMessages(),
                ElementsAre("E MalloAllBuf: mRowGridEndOISZZ memset_s error",
                            "E CalFrameSharpness: CalFrameSharpness mRowLineStartGyroXX or "
                            "StartGyroYY or StartGyroZZ is faild"));
  }
}

TEST_F(FrameSharpnessTest, BothCountsNegativeScoreZero) {
  cores.Tuning().calibration.offsetH = -160;
  cores.Tuning().calibration.offsetW = -160;
  double avgm = 0.0;
  EXPECT_EQ(Score(&avgm), 0);
  EXPECT_EQ(avgm, 0.0);
  EXPECT_THAT(LoggedMessages(), ElementsAre(testing::StartsWith("E CalGyroOisAvg: Error caiyang")));
}

TEST_F(FrameSharpnessTest, InvalidOisModeFailsAfterTheGyroSamplesWereIntegrated) {
  frame.gyro = {Sample(1000000, 1.0f, 1.0f, 1.0f), Sample(1500000, 1.0f, 1.0f, 1.0f)};
  frame.ois = {Sample(1000000, 8.0f, 8.0f, 8.0f)};
  cores.Tuning().calibration.oisflag = 3;
  double avgm = 0.0;
  EXPECT_EQ(Score(&avgm), 255);
  EXPECT_EQ(frame.gyro[1].x, 1.5f);
  EXPECT_EQ(frame.ois[0].x, 8.0f);
  EXPECT_THAT(LoggedMessages(),
              ElementsAre("E OisDataProcess: oisflag = 3 is error ",
                          "E CalFrameSharpness: CalFrameSharpnessn OisDataProcess error"));
}

TEST_F(FrameSharpnessTest, MissingOisRecordIsAFrameWithoutOis) {
  frame.gyro = {Sample(900000, 0.5f, 0.0f, 0.0f), Sample(1100000, 0.5f, 0.0f, 0.0f)};
  double avgm = 0.0;
  cores.Tuning().calibration.oisflag = 0;
  EXPECT_EQ(cores.CalFrameSharpness(&frame.image, frame.Gyro(), nullptr, &avgm), 0);
  EXPECT_GT(avgm, 0.0);
  cores.Tuning().calibration.oisflag = 2;
  EXPECT_EQ(cores.CalFrameSharpness(&frame.image, frame.Gyro(), nullptr, &avgm), 0);
  EXPECT_EQ(avgm, 0.0);
}

// Sizes, offsets, times and rates as a careless or hostile caller might pass
// them. The sanitizer build turns any overflow, bad conversion or access
// outside the arrays and the grid into a failure; here the results must be
// the specified ones: a failure code, or success with a score.
TEST(HostileInputTest, AnyValuesGiveAResultWithoutUndefinedBehaviour) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Grid {
    int32_t width, height, sliceWidth, bandHeight;
    int32_t result;
  };
  const Grid grids[] = {
      {4000, 3000, 160, 160, 0},
      {-4000, -3000, 160, 160, 0},    // both counts negative: no grid, score 0
      {-4000, -3000, -160, -160, 0},  // negative over negative
      {kMin, kMin, -1, -1, 255},      // INT32_MIN / -1 wraps; the product wraps to 0
      {kMax, 3000, 1, 160, 255},      // far too many cells to clear
      {3000, kMin, 160, -1, 255},     // the product wraps to 0
      {kMin, 4000, -1, 160, 255},     // ... and here to a negative value
      {1, 1, 1, 1, 0},                // the smallest grid: 2 x 2 cells
      {4000, 3000, 0, 0, 255},        // a zero divisor gives 0 bands
  };
  struct Timing {
    int64_t frameTimeUs;
    int32_t exposureTimeUs;
    float readoutTimeUs;
    float offsetUs;
  };
  const Timing timings[] = {
      {1000000, 20000, 30000.0f, -161.0f},
      {std::numeric_limits<int64_t>::max(), kMax, kInf, 1e30f},
      {std::numeric_limits<int64_t>::min(), kMin, -kInf, -1e30f},
      {0, 0, kNaN, kNaN},
  };
  const uint64_t kTop = std::numeric_limits<uint64_t>::max();
  const std::vector<SensorSample> sampleSets[] = {
      {},
      {Sample(0, 0.0f, 0.0f, 0.0f)},
      {Sample(990000, 0.1f, kNaN, 0.0f), Sample(1000000, kInf, -kInf, 1.0f),
       Sample(1010000, kNaN, kNaN, kNaN), Sample(1020000, 0.1f, 0.2f, 0.3f)},
      // Zero, equal, decreasing and wrapping timestamps.
      {Sample(0, 0.5f, 0.5f, 0.5f), Sample(0, 0.5f, 0.5f, 0.5f), Sample(kTop, 1e30f, -1e30f, 0.1f),
       Sample(5, -0.5f, 0.5f, 0.5f), Sample(kTop - 1, 0.5f, 0.5f, 0.5f),
       Sample(1000000, 0.5f, 0.5f, 0.5f)},
  };
  for (const Grid& grid : grids) {
    for (const Timing& timing : timings) {
      for (const std::vector<SensorSample>& samples : sampleSets) {
        for (int32_t mode : {0, 1, 2, -5}) {
          SCOPED_TRACE(testing::Message()
                       << grid.width << "x" << grid.height << " / " << grid.sliceWidth << "x"
                       << grid.bandHeight << " t=" << timing.frameTimeUs << " n=" << samples.size()
                       << " mode " << mode);
          MotionFrame frame(grid.width, grid.height);
          frame.image.frameTimeUs = timing.frameTimeUs;
          frame.image.exposureTimeUs = timing.exposureTimeUs;
          frame.image.readoutTimeUs = timing.readoutTimeUs;
          frame.gyro = samples;
          frame.ois = samples;
          test::Cores cores;
          cores.Tuning().calibration.offsetW = grid.sliceWidth;
          cores.Tuning().calibration.offsetH = grid.bandHeight;
          cores.Tuning().calibration.gyroOffsetUs = timing.offsetUs;
          cores.Tuning().calibration.oisOffsetUs = timing.offsetUs;
          cores.Tuning().calibration.oisflag = mode;
          double avgm = 0.0;
          // Twice: the second call reuses the grid and integrates again.
          EXPECT_EQ(cores.CalFrameSharpness(&frame.image, frame.Gyro(), frame.Ois(), &avgm),
                    grid.result);
          EXPECT_EQ(cores.CalFrameSharpness(&frame.image, frame.Gyro(), frame.Ois(), &avgm),
                    grid.result);
          if (grid.result != 0) {
            EXPECT_EQ(avgm, 0.0);
          }
        }
      }
    }
  }
}

// A realistic frame: 4000 x 3000 with the default calibration and noisy
// samples from a fixed integer sequence. Its score is pinned to the bit:
// every build and architecture must compute exactly this value.
TEST(ScoreBitsTest, RealisticFrameScoresTheSameBitsEverywhere) {
  uint32_t state = 12345;
  auto next = [&state](float scale) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) * scale;
  };
  MotionFrame frame(4000, 3000);
  frame.image.frameTimeUs = 5000000000;
  frame.image.exposureTimeUs = 20000;
  frame.image.readoutTimeUs = 30000.0f;
  for (int n = 0; n < 1600; ++n) {
    const uint64_t time = 5000000000u - 40000u + 50u * n + (n % 7);
    // One value per statement: argument order is unspecified.
    float values[6];
    for (float& value : values) {
      value = next(&value < values + 3 ? 1e-8f : 2e-6f);
    }
    frame.gyro.push_back(Sample(time, values[0], values[1], values[2]));
    frame.ois.push_back(Sample(time, values[3], values[4], values[5]));
  }
  test::Cores cores;
  cores.Tuning().calibration.mGainX = 0.3f;
  cores.Tuning().calibration.mGainY = -0.4f;
  cores.Tuning().calibration.oisOffsetUs = -1320.0f;
  cores.Tuning().calibration.gyroOffsetUs = -161.0f;
  cores.Tuning().calibration.focalLength = 1296.0f;
  cores.Tuning().calibration.offsetH = 160;
  cores.Tuning().calibration.offsetW = 160;
  for (int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    cores.Tuning().calibration.oisflag = mode;
    MotionFrame copy = frame;
    double avgm = 0.0;
    ASSERT_EQ(cores.CalFrameSharpness(&copy.image, copy.Gyro(), copy.Ois(), &avgm), 0);
    uint64_t bits = 0;
    std::memcpy(&bits, &avgm, sizeof(bits));
    // 0.15104186986068607 without OIS, 13.555306966172381 with the lens
    // noise of mode 2.
    EXPECT_EQ(bits, mode == 0 ? 0x3fc3555709b06d46u : 0x402b1c5131d5e718u) << avgm;
  }
}

}  // namespace
}  // namespace findsharp
