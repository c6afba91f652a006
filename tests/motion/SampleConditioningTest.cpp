// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MotionTestFrame.h"
#include "motion/RowGrid.h"
#include "motion/SampleConditioning.h"
#include "motion/SamplePairs.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using test::MotionFrame;
using test::Sample;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks how raw gyro and OIS samples become the grid of values that frame scoring reads.
// GyroDataProcess turns rates into running angles and OisDataProcess turns lens positions into
// shifts, both overwriting the caller's samples, and SampleRowGrid then interpolates those samples
// at the start and end time of each grid cell. MalloAllBuf or RowGrid::Prepare has to size and
// clear the planes before sampling, so a cell whose time no sample pair covers reads 0. The last
// tests compare the fast pair lookup with a plain walk over the pairs, bit for bit, on ordered,
// repeated and disordered timestamps, and compare CalFrameSharpness with the same steps run
// singly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();

// Compares bytes rather than float values, so equal NaN patterns match and +0 differs from -0. The
// sizes are compared first, which keeps memcmp from reading past the shorter vector.
bool SameSamples(const std::vector<SensorSample>& a, const std::vector<SensorSample>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// ---- Integration of the gyro rates ----

class GyroIntegrationTest : public testing::Test {
 protected:
  GyroIntegrationTest() : frame(320, 320) {}
  void SetUp() override { test::ClearLog(); }

  test::Cores cores;
  MotionFrame frame;
};

// Samples are overwritten in place, yet each step must use the raw rate of the sample before it,
// not the angle just stored there. For x: 0.5 + 0.5 x 0.5 s = 0.75, then 0.75 + 1.0 x 0.25 s =
// 1.0, then 1.0 + 4.0 x 0.25 s = 2.0. The last sample's rates of 9 enter no result, because no
// later sample follows them.
TEST_F(GyroIntegrationTest, FirstSampleKeepsItsRatesAndEachLaterOneAddsThePreviousRate) {
  // Steps of 0.5 s, 0.25 s and 0.25 s keep every value exact.
  frame.gyro = {Sample(1000000, 0.5f, -1.25f, 2.0f), Sample(1500000, 1.0f, 2.0f, 3.0f),
                Sample(1750000, 4.0f, -8.0f, 0.5f), Sample(2000000, 9.0f, 9.0f, 9.0f)};
  ASSERT_EQ(cores.GyroDataProcess(frame.Gyro()), 0);
  const float expected[4][3] = {{0.5f, -1.25f, 2.0f},
                                {0.75f, -1.875f, 3.0f},
                                {1.0f, -1.375f, 3.75f},
                                {2.0f, -3.375f, 3.875f}};
  const uint64_t times[4] = {1000000, 1500000, 1750000, 2000000};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(uint64_t{frame.gyro[i].timestampUs}, times[i]);
    EXPECT_EQ(frame.gyro[i].x, expected[i][0]);
    EXPECT_EQ(frame.gyro[i].y, expected[i][1]);
    EXPECT_EQ(frame.gyro[i].z, expected[i][2]);
  }
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(GyroIntegrationTest, EachStepIsOneFusedMultiplyAddInSinglePrecision) {
  frame.gyro = {Sample(5000, 0.5f, 0.5f, 0.5f), Sample(6000, -500.5f, 1.0f, 1.0f),
                Sample(7000, 0.0f, 0.0f, 0.0f)};
  ASSERT_EQ(cores.GyroDataProcess(frame.Gyro()), 0);
  // The step goes from microseconds to seconds in double and is narrowed to float once. The
  // expected values have to take the same route, since dividing in float could differ in the last
  // bit and break the exact comparisons.
  const float dt = static_cast<float>(static_cast<double>(1000.0f) * 1e-6);
  const float first = std::fma(0.5f, dt, 0.5f);
  const float fused = std::fma(-500.5f, dt, first);
  // With the product rounded first the step would cancel to exactly 0.
  ASSERT_EQ(static_cast<float>(-500.5f * dt) + first, 0.0f);
  EXPECT_EQ(frame.gyro[1].x, first);
  EXPECT_EQ(frame.gyro[2].x, fused);
  EXPECT_NE(frame.gyro[2].x, 0.0f);
}

// Timestamps are subtracted as unsigned 64-bit values, so 4000 - 5000 gives 2^64 - 1000 instead of
// a negative step. The angle becomes huge but stays finite, the call still returns 0, and the next
// step of 2000 us is added to that angle as usual.
TEST_F(GyroIntegrationTest, DecreasingTimestampWrapsToAHugeStepAndNothingFails) {
  frame.gyro = {Sample(5000, 1.0f, 0.0f, 0.0f), Sample(4000, 2.0f, 0.0f, 0.0f),
                Sample(6000, 0.0f, 0.0f, 0.0f)};
  ASSERT_EQ(cores.GyroDataProcess(frame.Gyro()), 0);
  // 2^64 - 1000 microseconds, about 1.8e13 seconds.
  const float hugeStep = static_cast<float>(18446744073709.551616);
  EXPECT_EQ(frame.gyro[1].x, std::fma(1.0f, hugeStep, 1.0f));
  EXPECT_TRUE(std::isfinite(frame.gyro[1].x));
  const float dt = static_cast<float>(static_cast<double>(2000.0f) * 1e-6);
  EXPECT_EQ(frame.gyro[2].x, std::fma(2.0f, dt, frame.gyro[1].x));
}

// A count of zero or below returns 0 and leaves the samples byte for byte as they were. The
// smallest int32_t is included because negating it or casting it to an unsigned count would
// misbehave.
TEST_F(GyroIntegrationTest, NoSamplesMeansNothingTouched) {
  frame.gyro = {Sample(1000, 1.0f, 2.0f, 3.0f), Sample(2000, 4.0f, 5.0f, 6.0f)};
  const std::vector<SensorSample> before = frame.gyro;
  for (int32_t num : {0, -1, std::numeric_limits<int32_t>::min()}) {
    GyroInfo* gyro = frame.Gyro();
    gyro->num = num;
    EXPECT_EQ(cores.GyroDataProcess(gyro), 0);
    EXPECT_TRUE(SameSamples(before, frame.gyro));
  }
  // The count claims four samples while the value-initialised record holds a null array, so the
  // array has to be checked as well as the count.
  GyroInfo missing{};
  missing.num = 4;
  EXPECT_EQ(cores.GyroDataProcess(&missing), 0);
}

// ---- Scaling of the OIS samples ----

TEST(OisScalingTest, ModeDecidesHowLensPositionsBecomeShifts) {
  // In mode 1 the y shift is 2 x -0.25 = -0.5, taken from x and not from the y of 5, and z ends as
  // -1, the x shift with its sign turned. In mode 2 each axis has its own gain, so y is 5 x -0.25
  // = -1.25 and z keeps its 7. Zero and negative modes succeed without scaling, while modes above
  // 2 fail, log one line and also leave the samples alone.
  struct Case {
    int32_t mode;
    float x, y, z;  // after scaling (2, 5, 7) with gains (0.5, -0.25)
    int32_t result;
  };
  const Case cases[] = {
      {1, 1.0f, -0.5f, -1.0f, 0},  // single axis: both shifts from x
      {2, 1.0f, -1.25f, 7.0f, 0},
      {0, 2.0f, 5.0f, 7.0f, 0},
      {-7, 2.0f, 5.0f, 7.0f, 0},
      {3, 2.0f, 5.0f, 7.0f, kGeneralFailure},
      {std::numeric_limits<int32_t>::max(), 2.0f, 5.0f, 7.0f, kGeneralFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    test::ClearLog();
    test::Cores cores;
    MotionFrame frame(320, 320);
    frame.ois = {Sample(100, 2.0f, 5.0f, 7.0f), Sample(200, 2.0f, 5.0f, 7.0f)};
    EXPECT_EQ(cores.OisDataProcess(frame.Ois(), c.mode, 0.5f, -0.25f), c.result);
    for (const SensorSample& sample : frame.ois) {
      // Scaling may change x, y and z but not the timestamps, which sampling later uses to find
      // the pairs.
      EXPECT_TRUE(sample.timestampUs == 100 || sample.timestampUs == 200);
      EXPECT_EQ(sample.x, c.x);
      EXPECT_EQ(sample.y, c.y);
      EXPECT_EQ(sample.z, c.z);
    }
    if (c.result == 0) {
      EXPECT_THAT(LoggedMessages(), IsEmpty());
    } else {
      EXPECT_THAT(LoggedMessages(),
                  ElementsAre(test::Format("E OisDataProcess: oisflag = %d is error ", c.mode)));
    }
  }
}

// OIS data is optional, so a null record, a null array with a count of 12 and a count of 0 all
// return 0. In the last case the sample keeps its x of 2, which shows that the count is obeyed
// even when the array holds data.
TEST(OisScalingTest, MissingRecordOrSamplesAreAFrameWithoutOis) {
  test::Cores cores;
  EXPECT_EQ(cores.OisDataProcess(nullptr, 2, 0.5f, 0.5f), 0);
  OisInfo noArray{};
  noArray.num = 12;
  EXPECT_EQ(cores.OisDataProcess(&noArray, 1, 0.5f, 0.5f), 0);
  MotionFrame frame(320, 320);
  frame.ois = {Sample(100, 2.0f, 5.0f, 7.0f)};
  OisInfo* ois = frame.Ois();
  ois->num = 0;
  EXPECT_EQ(cores.OisDataProcess(ois, 2, 0.5f, 0.5f), 0);
  EXPECT_EQ(frame.ois[0].x, 2.0f);
}

// ---- Sampling onto the grid ----

TEST(TruncateTimeTest, TruncatesTowardZeroAndSaturatesOutOfRange) {
  // 2^63 is exactly representable as a double but is one more than the largest int64_t, so it must
  // saturate before the cast, which C++ leaves undefined out of range. The closest double below it
  // is 2^63 - 1024, which still converts exactly and is the last case in the table. Not-a-number
  // gives 0.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    double time;
    int64_t truncated;
  };
  const Case cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {1e15 + 0.75, 1000000000000000},
      {kTwoTo63, kMax},
      {1e300, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-kTwoTo63, kMin},
      {-1e300, kMin},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), 0},
      {std::nextafter(kTwoTo63, 0.0), 9223372036854774784},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateTimeUs(c.time), c.truncated) << c.time;
  }
}

// A 320 x 320 frame with bands and slices of 160 pixels: rows = cols = 2,
// nine cells. Band i starts 500 i us after the frame time; slice j of a band
// starts 200 j us before the band's row time and lasts 200 us.
class RowGridSamplingTest : public testing::Test {
 protected:
  static constexpr int64_t kFrameTime = 100000;
  static constexpr int32_t kRows = 2;
  static constexpr int32_t kCols = 2;

  RowGridSamplingTest() : frame(320, 320) {
    // The readout of 1000 us over two bands gives the 500 us between bands, and the exposure of
    // 400 us over two slices gives the 200 us of a slice. StartTime has these two quotients
    // written in, so changing the times here means changing it too.
    frame.image.frameTimeUs = kFrameTime;
    frame.image.readoutTimeUs = 1000.0f;
    frame.image.exposureTimeUs = 400;
  }
  void SetUp() override {
    test::ClearLog();
    // Sampling needs a prepared grid. Two rows and two columns give 3 x 3 = 9 cells a plane,
    // because both edges of the frame are included.
    ASSERT_EQ(cores.MalloAllBuf(kRows, kCols), 0);
  }

  void SampleGrid(float oisOffset, float gyroOffset) {
    // The OIS offset comes before the gyro offset, although the gyro record comes before the OIS
    // record. Both offsets are floats, so swapping them would compile without a warning.
    ASSERT_EQ(cores.SampleRowGrid(&frame.image, frame.Gyro(), frame.Ois(), 160, 160, oisOffset,
                                  gyroOffset),
              0);
  }

  // Start of cell (i, j) for one sensor; a later band moves the time forward and a later slice
  // moves it back. For i = 2, j = 1 and an offset of -100 it is 100000 - 100 + 1000 - 200 =
  // 100700.
  static int64_t StartTime(int i, int j, int64_t offset) {
    return kFrameTime + offset + 500 * i - 200 * j;
  }

  // Every plane of every cell, in plane order.
  std::vector<double> Grid() const {
    // Relies on the twelve planes lying one after another from kGyroStartX, so one range of 12 x 9
    // = 108 values covers them. The result is a copy, which lets a test keep the state from before
    // a call and compare it afterwards.
    std::vector<double> values(cores.Grid().Plane(kGyroStartX),
                               cores.Grid().Plane(kGyroStartX) + 12 * cores.Grid().PlaneCells());
    return values;
  }

  test::Cores cores;
  MotionFrame frame;
};

TEST_F(RowGridSamplingTest, CellsInterpolateTheSamplesAtTheirOffsetTimes) {
  // Gyro samples every 400 us and OIS samples every 200 us from 2000 us
  // before the frame time, with values rising linearly: the interpolation
  // is exact, so each cell must read the line's value at its own time.
  const int64_t origin = kFrameTime - 2000;
  for (int n = 0; n <= 10; ++n) {
    frame.gyro.push_back(test::Sample(origin + 400 * n, n, -2.0f * n, 0.5f * n));
  }
  for (int n = 0; n <= 20; ++n) {
    frame.ois.push_back(test::Sample(origin + 200 * n, 10.0f + n, 4.0f * n, -1.0f * n));
  }
  SampleGrid(50.0f, -100.0f);
  for (int i = 0; i <= kRows; ++i) {
    for (int j = 0; j <= kCols; ++j) {
      SCOPED_TRACE(testing::Message() << "band " << i << " slice " << j);
      // Cells are stored band by band with cols + 1 to a row, so band 2, slice 1 is cell 2 x 3 + 1
      // = 7.
      const int cell = i * (kCols + 1) + j;
      // The quotient is the fractional sample number, and gyro x equals that number. For band 2,
      // slice 1 the start is (100700 - 98000) / 400 = 6.75 and the end, 200 us later, is 7.25. All
      // weights here are quarters, which float holds exactly, so EXPECT_EQ is valid.
      const double gyroStart = (StartTime(i, j, -100) - origin) / 400.0;
      const double gyroEnd = (StartTime(i, j, -100) + 200 - origin) / 400.0;
      EXPECT_EQ(cores.Grid().Plane(kGyroStartX)[cell], gyroStart);
      EXPECT_EQ(cores.Grid().Plane(kGyroStartY)[cell], -2.0 * gyroStart);
      EXPECT_EQ(cores.Grid().Plane(kGyroStartZ)[cell], 0.5 * gyroStart);
      EXPECT_EQ(cores.Grid().Plane(kGyroEndX)[cell], gyroEnd);
      EXPECT_EQ(cores.Grid().Plane(kGyroEndY)[cell], -2.0 * gyroEnd);
      EXPECT_EQ(cores.Grid().Plane(kGyroEndZ)[cell], 0.5 * gyroEnd);
      const double oisStart = (StartTime(i, j, 50) - origin) / 200.0;
      const double oisEnd = (StartTime(i, j, 50) + 200 - origin) / 200.0;
      EXPECT_EQ(cores.Grid().Plane(kOisStartX)[cell], 10.0 + oisStart);
      EXPECT_EQ(cores.Grid().Plane(kOisStartY)[cell], 4.0 * oisStart);
      EXPECT_EQ(cores.Grid().Plane(kOisStartZ)[cell], -oisStart);
      EXPECT_EQ(cores.Grid().Plane(kOisEndX)[cell], 10.0 + oisEnd);
      EXPECT_EQ(cores.Grid().Plane(kOisEndY)[cell], 4.0 * oisEnd);
      EXPECT_EQ(cores.Grid().Plane(kOisEndZ)[cell], -oisEnd);
    }
  }
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

// With no exposure and no readout every cell's start and end fall on the
// frame time itself.
class SingleTimeSamplingTest : public RowGridSamplingTest {
 protected:
  SingleTimeSamplingTest() {
    // Runs after the base constructor and replaces its two times, while the base SetUp still
    // prepares the grid. With both at zero, the band and slice terms vanish and one interpolation
    // fills all nine cells.
    frame.image.readoutTimeUs = 0.0f;
    frame.image.exposureTimeUs = 0;
  }

  // The value that every cell's start and end X planes hold.
  void ExpectEveryCell(double x) {
    for (size_t cell = 0; cell < 9; ++cell) {
      EXPECT_EQ(cores.Grid().Plane(kGyroStartX)[cell], x) << cell;
      EXPECT_EQ(cores.Grid().Plane(kGyroEndX)[cell], x) << cell;
    }
  }
};

// Pair k covers t[k] <= time < t[k+1]. A time on an inner sample therefore belongs to the pair
// that starts there, and a time on the last sample belongs to none. When timestamps go back, pairs
// can overlap: pair 0 would give 2, the midpoint of 1 and 3, but pair 2 wins with 20, the midpoint
// of 10 and 30.
TEST_F(SingleTimeSamplingTest, PairBoundsAreHalfOpen) {
  struct Case {
    const char* what;
    std::vector<SensorSample> samples;
    double x;
  };
  const uint64_t t = kFrameTime;
  const Case cases[] = {
      {"time equal to t[k]: weight 1 on k",
       {test::Sample(t, 3.0f, 0, 0), test::Sample(t + 400, 9.0f, 0, 0)},
       3.0},
      {"time equal to the last timestamp",
       {test::Sample(t - 400, 3.0f, 0, 0), test::Sample(t, 9.0f, 0, 0)},
       0.0},
      {"inner sample on the time",
       {test::Sample(t - 400, 1.0f, 0, 0), test::Sample(t, 5.0f, 0, 0),
        test::Sample(t + 400, 2.0f, 0, 0)},
       5.0},
      {"one sample only", {test::Sample(t, 3.0f, 0, 0)}, 0.0},
      {"equal timestamps match nothing",
       {test::Sample(t, 3.0f, 0, 0), test::Sample(t, 9.0f, 0, 0)},
       0.0},
      // Timestamps that do not increase: pairs 0 and 2 both match, the
      // last one wins.
      {"last matching pair wins",
       {test::Sample(t - 1000, 1.0f, 0, 0), test::Sample(t + 1000, 3.0f, 0, 0),
        test::Sample(t - 1000, 10.0f, 0, 0), test::Sample(t + 1000, 30.0f, 0, 0)},
       20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the planes again for each case. Several cases expect 0 for an uncovered time, and a
    // value left by the case before could otherwise show through.
    ASSERT_EQ(cores.MalloAllBuf(kRows, kCols), 0);
    frame.gyro = c.samples;
    SampleGrid(0.0f, 0.0f);
    ExpectEveryCell(c.x);
  }
}

TEST_F(SingleTimeSamplingTest, InterpolationIsOneFusedMultiplyAddOnTheFirstProduct) {
  // The cell time lies 2 us into a 3 us pair.
  frame.gyro = {test::Sample(kFrameTime - 2, 1.0f, 0, 0), test::Sample(kFrameTime + 1, 3.0f, 0, 0)};
  SampleGrid(0.0f, 0.0f);
  // Each sample is weighted by the distance to the other one: the first lies 2 us away in a 3 us
  // pair and gets 1/3, the second lies 1 us away and gets 2/3. The product of the first sample is
  // rounded to float, then the second is added by one fused step.
  const float weightBefore = static_cast<float>(1.0 / 3.0);
  const float weightAfter = static_cast<float>(2.0 / 3.0);
  const float fused = std::fma(3.0f, weightAfter, 1.0f * weightBefore);
  // Guards the test itself: if both ways of rounding gave the same float for these inputs, the
  // check below could not tell them apart.
  ASSERT_NE(fused, 3.0f * weightAfter + 1.0f * weightBefore);
  ExpectEveryCell(static_cast<double>(fused));
}

// Cell times are signed, but sample timestamps are unsigned, so the truncated time is
// reinterpreted before the comparison. In the first case the samples sit at 2^64 - 2000 and 2^64 -
// 1, and the time 2^64 - 1000 lies 1000 us into a pair whose value rises by one each microsecond,
// giving 1000.
TEST_F(SingleTimeSamplingTest, TimesCompareAsUnsignedSixtyFourBitValues) {
  struct Case {
    const char* what;
    int64_t frameTime;
    float readout;
    SensorSample first;
    SensorSample second;
    double x;
  };
  const uint64_t kTwoTo63 = uint64_t{1} << 63;
  const Case cases[] = {
      // -1000 reads as 2^64 - 1000, 1000 us after the first sample.
      {"negative time, samples near 2^64", -1000, 0.0f, test::Sample(kUint64Max - 1999, 0, 0, 0),
       test::Sample(kUint64Max, 1999.0f, 0, 0), 1000.0},
      {"positive time, samples near 2^64", 1000, 0.0f, test::Sample(kUint64Max - 1999, 0, 0, 0),
       test::Sample(kUint64Max, 1999.0f, 0, 0), 0.0},
      // 2^63 and above saturate to 2^63 - 1, the middle of this pair.
      {"time beyond the signed range", std::numeric_limits<int64_t>::max(), 0.0f,
       test::Sample(kTwoTo63 - 2, 0, 0, 0), test::Sample(kTwoTo63, 2000.0f, 0, 0), 1000.0},
      // Not-a-number converts to time 0: weight 1 on the first sample.
      {"not-a-number time", 5000, kNaN, test::Sample(0, 7.0f, 0, 0), test::Sample(2000, 9.0f, 0, 0),
       7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(cores.MalloAllBuf(kRows, kCols), 0);
    frame.image.frameTimeUs = c.frameTime;
    frame.image.readoutTimeUs = c.readout;
    frame.gyro = {c.first, c.second};
    SampleGrid(0.0f, 0.0f);
    for (size_t cell = 0; cell < 9; ++cell) {
      // A tolerance is used because weights such as 1000 / 1999 are rounded to float, unlike the
      // exact quarters of the linear test.
      EXPECT_NEAR(cores.Grid().Plane(kGyroStartX)[cell], c.x, 1e-3) << cell;
      EXPECT_NEAR(cores.Grid().Plane(kGyroEndX)[cell], c.x, 1e-3) << cell;
    }
  }
}

TEST_F(RowGridSamplingTest, NegativeCountsWriteNoCell) {
  // One pair spans nearly the whole unsigned range with the constant value 1, so a cell written by
  // mistake would show as non-zero.
  frame.gyro = {test::Sample(0, 1.0f, 1.0f, 1.0f), test::Sample(kUint64Max, 1.0f, 1.0f, 1.0f)};
  frame.ois = frame.gyro;
  const std::vector<double> cleared = Grid();
  for (int32_t bandHeight : {-160, 160}) {
    // Makes exactly one of the two cell sizes negative in each pass, so first the row count and
    // then the column count is -2. The call still reports success.
    const int32_t sliceWidth = bandHeight == 160 ? -160 : 160;
    ASSERT_EQ(cores.SampleRowGrid(&frame.image, frame.Gyro(), frame.Ois(), bandHeight, sliceWidth,
                                  0.0f, 0.0f),
              0);
    EXPECT_EQ(Grid(), cleared);
  }
  // A frame larger than the grid held is not written either.
  frame.image.imageW = 640;
  // A width of 640 gives four columns, which needs 3 x 5 = 15 cells while the planes hold 9. The
  // call returns 0 and skips the writing rather than running past a plane.
  SampleGrid(0.0f, 0.0f);
  EXPECT_EQ(Grid(), cleared);
}

TEST_F(RowGridSamplingTest, MissingOisRecordLeavesTheOisPlanesClear) {
  // The gyro pair covers the cell times and has values between 1 and 2, so its planes must be
  // non-zero. That shows the missing OIS record stops only the OIS half of the sampling.
  frame.gyro = {test::Sample(0, 1.0f, 1.0f, 1.0f), test::Sample(kUint64Max, 2.0f, 2.0f, 2.0f)};
  ASSERT_EQ(cores.SampleRowGrid(&frame.image, frame.Gyro(), nullptr, 160, 160, 0.0f, 0.0f), 0);
  for (size_t cell = 0; cell < 9; ++cell) {
    EXPECT_NE(cores.Grid().Plane(kGyroStartX)[cell], 0.0);
    EXPECT_EQ(cores.Grid().Plane(kOisStartX)[cell], 0.0);
    EXPECT_EQ(cores.Grid().Plane(kOisEndX)[cell], 0.0);
  }
}

// ---- The search must find what the full walk finds ----

enum class Order { kIncreasing, kWithRepeats, kWithJumpsBack };

// Builds a trace whose timestamps rise by 1 to 400 us, with about one step in twenty replaced by a
// repeat, and in the jumping order another one in twenty by a step back. The generator is passed
// by reference, so the calls of a test share one sequence, and adding or reordering calls changes
// the later traces.
std::vector<SensorSample> RandomSamples(std::mt19937_64& random, size_t count, uint64_t start,
                                        Order order) {
  std::uniform_int_distribution<uint64_t> step(1, 400);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  std::uniform_int_distribution<int> event(0, 19);
  std::vector<SensorSample> samples;
  uint64_t time = start;
  for (size_t n = 0; n < count; ++n) {
    samples.push_back(test::Sample(time, value(random), value(random), value(random)));
    // The value 19 stands for an ordinary step, so an increasing trace draws no event at all. In
    // the repeating order an event of 1 also falls through to an ordinary step.
    const int happens = order == Order::kIncreasing ? 19 : event(random);
    if (happens == 0) {
      continue;  // the next sample repeats this timestamp
    }
    if (happens == 1 && order == Order::kWithJumpsBack) {
      // Steps back by at most 1200 us, limited to the current time so that the unsigned value
      // cannot wrap below zero.
      time -= std::min<uint64_t>(time, 3 * step(random));
      continue;
    }
    time += step(random);
  }
  return samples;
}

TEST(PairLookupTest, SearchAndFullWalkGiveIdenticalGrids) {
  std::mt19937_64 random(20240517);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const Order orders[] = {Order::kIncreasing, Order::kWithRepeats, Order::kWithJumpsBack};
    // The two sensors take different orders in every round, so a lookup state shared by mistake
    // between gyro and OIS would show.
    const Order gyroOrder = orders[round % 3];
    const Order oisOrder = orders[(round + 1) % 3];
    MotionFrame frame(4000, 3000);
    frame.image.frameTimeUs = 1000000;
    frame.image.exposureTimeUs = 30000;
    frame.image.readoutTimeUs = 25000.5f;
    frame.gyro = RandomSamples(random, 600, 1000000 - 40000, gyroOrder);
    frame.ois = RandomSamples(random, 500, 1000000 - 40000, oisOrder);
    // Repeated timestamps still allow the search; a step back does not.
    ASSERT_EQ(SamplePairLocator(frame.gyro.data(), 600, PairLookup::kSearchWhenInOrder).Searches(),
              gyroOrder != Order::kWithJumpsBack);

    test::Cores searched;
    test::Cores walked;
    ASSERT_EQ(searched.MalloAllBuf(18, 25), 0);
    ASSERT_EQ(walked.MalloAllBuf(18, 25), 0);
    SampleRowGrid(searched.Grid(), &frame.image, frame.Gyro(), frame.Ois(), 160, 160, -1320.0f,
                  -161.0f, PairLookup::kSearchWhenInOrder);
    SampleRowGrid(walked.Grid(), &frame.image, frame.Gyro(), frame.Ois(), 160, 160, -1320.0f,
                  -161.0f, PairLookup::kFullWalk);
    const size_t bytes = 12 * searched.Grid().PlaneCells() * sizeof(double);
    // The planes are compared as bytes, which also catches a wrong sign of zero or a last-bit
    // difference that a tolerance would hide.
    EXPECT_EQ(
        std::memcmp(searched.Grid().Plane(kGyroStartX), walked.Grid().Plane(kGyroStartX), bytes),
        0);

    // Most cells are covered, so the comparison means something.
    int covered = 0;
    for (size_t cell = 0; cell < searched.Grid().PlaneCells(); ++cell) {
      covered += searched.Grid().Plane(kGyroStartX)[cell] != 0.0;
    }
    // Two grids of zeros would be equal too. Each plane has 19 x 26 = 494 cells, and more than 400
    // of them must hold a value.
    EXPECT_GT(covered, 400);
  }
}

// Orders that a device's clock can produce, each rearranging an even trace.
struct ReorderCase {
  const char* name;
  void (*reorder)(std::vector<SensorSample>&, std::mt19937_64&);
};

// Each entry changes a trace in place and needs at least two samples. A reversed trace has no
// rising pair, so both lookups must find nothing, while the far sample makes one very long pair
// that overlaps many later ones and tests that the last match wins.
const ReorderCase kReorders[] = {
    {"one_swapped_pair", [](std::vector<SensorSample>& s,
                            std::mt19937_64&) { std::swap(s[s.size() / 2 - 1], s[s.size() / 2]); }},
    {"reversed",
     [](std::vector<SensorSample>& s, std::mt19937_64&) { std::reverse(s.begin(), s.end()); }},
    {"random_order",
     [](std::vector<SensorSample>& s, std::mt19937_64& r) { std::shuffle(s.begin(), s.end(), r); }},
    {"one_far_sample", [](std::vector<SensorSample>& s,
                          std::mt19937_64&) { s[s.size() / 3].timestampUs += 50000000; }},
    {"swapped_blocks",
     [](std::vector<SensorSample>& s, std::mt19937_64& r) {
       // A late batch delivered before an early one, a few times.
       for (int n = 0; n < 4 && s.size() > 40; ++n) {
         // The condition of more than 40 samples keeps size() - 41 from wrapping, and the largest
         // start still leaves room for both blocks of 20. Shorter traces, such as the OIS ones of
         // 3 and 7 samples, stay in order.
         const size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 41)(r);
         std::rotate(s.begin() + static_cast<std::ptrdiff_t>(at),
                     s.begin() + static_cast<std::ptrdiff_t>(at + 20),
                     s.begin() + static_cast<std::ptrdiff_t>(at + 40));
       }
     }},
    {"clock_restarts",
     [](std::vector<SensorSample>& s, std::mt19937_64&) {
       // The second half counts again from a little before the first.
       for (size_t i = s.size() / 2; i < s.size(); ++i) s[i].timestampUs -= 45000;
     }},
};

class PairLookupOrderTest : public testing::TestWithParam<ReorderCase> {};

// The index of rising runs must give the planes of the full walk bit for
// bit, whatever the order, the sample count and the grid.
TEST_P(PairLookupOrderTest, IndexAndFullWalkGiveIdenticalGrids) {
  struct Size {
    int32_t imageW, imageH, cell;
    size_t gyroCount, oisCount;
  };
  const Size sizes[] = {{4000, 3000, 160, 600, 500},
                        {640, 480, 40, 2000, 64},
                        {4000, 30000, 160, 9000, 3},
                        {320, 320, 160, 2, 7}};
  std::mt19937_64 random(4242);
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.gyroCount);
    MotionFrame frame(size.imageW, size.imageH);
    frame.image.frameTimeUs = 1000000;
    frame.image.exposureTimeUs = 30000;
    frame.image.readoutTimeUs = 25000.5f;
    frame.gyro = RandomSamples(random, size.gyroCount, 1000000 - 40000, Order::kIncreasing);
    frame.ois = RandomSamples(random, size.oisCount, 1000000 - 40000, Order::kWithRepeats);
    GetParam().reorder(frame.gyro, random);
    GetParam().reorder(frame.ois, random);

    // The counts come from GridCount with the same cell size that is passed to SampleRowGrid, so
    // the prepared grid fits the frame. For 4000 x 30000 that is 187 rows and 25 columns, or 188 x
    // 26 = 4888 cells a plane.
    const int32_t rows = GridCount(size.imageH, size.cell);
    const int32_t cols = GridCount(size.imageW, size.cell);
    RowGrid indexed;
    RowGrid walked;
    ASSERT_EQ(indexed.Prepare(rows, cols), 0);
    ASSERT_EQ(walked.Prepare(rows, cols), 0);
    SampleRowGrid(indexed, &frame.image, frame.Gyro(), frame.Ois(), size.cell, size.cell, -1320.0f,
                  -161.0f, PairLookup::kSearchWhenInOrder);
    SampleRowGrid(walked, &frame.image, frame.Gyro(), frame.Ois(), size.cell, size.cell, -1320.0f,
                  -161.0f, PairLookup::kFullWalk);
    const size_t bytes = kRowGridPlanes * indexed.PlaneCells() * sizeof(double);
    EXPECT_EQ(std::memcmp(indexed.Plane(kGyroStartX), walked.Plane(kGyroStartX), bytes), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PairLookupOrderTest, testing::ValuesIn(kReorders),
                         [](const testing::TestParamInfo<ReorderCase>& param) {
                           return std::string(param.param.name);
                         });

// CalFrameSharpness takes the timestamp order from the conditioning steps;
// the result must be what the steps one by one and the full walk give.
TEST(PairLookupTest, ScoringMatchesTheStepsWithTheFullWalk) {
  std::mt19937_64 random(99);
  // The three bits of the round choose the gyro order, the OIS order and the mode, so eight rounds
  // run each combination once.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    MotionFrame frame(4000, 3000);
    frame.image.frameTimeUs = 1000000;
    frame.image.exposureTimeUs = 30000;
    frame.image.readoutTimeUs = 25000.0f;
    frame.gyro = RandomSamples(random, 600, 1000000 - 40000,
                               (round & 1) != 0 ? Order::kWithJumpsBack : Order::kWithRepeats);
    frame.ois = RandomSamples(random, 500, 1000000 - 40000,
                              (round & 2) != 0 ? Order::kWithJumpsBack : Order::kIncreasing);
    for (SensorSample& sample : frame.gyro) {
      sample.x *= 0.01f;  // rates of a hand-held camera
    }
    const int32_t mode = (round & 4) != 0 ? 2 : 1;
    // Copied before either path runs, because both overwrite the samples. Sharing one frame would
    // integrate and scale the data twice.
    MotionFrame stepFrame = frame;

    test::Cores scored;
    test::Cores stepped;
    for (test::Cores* cores : {&scored, &stepped}) {
      cores->Tuning().calibration.oisflag = mode;
      cores->Tuning().calibration.gyroOffsetUs = -161.0f;
      cores->Tuning().calibration.oisOffsetUs = -1320.0f;
    }
    double scoredAvgm = 0.0;
    ASSERT_EQ(scored.CalFrameSharpness(&frame.image, frame.Gyro(), frame.Ois(), &scoredAvgm), 0);

    double steppedAvgm = 0.0;
    // The order matters: the grid is prepared first, the samples are conditioned next, and only
    // then sampled, since sampling reads the angles and shifts left in the arrays. The counts 18
    // and 25 are 3000 / 160 and 4000 / 160, truncated.
    ASSERT_EQ(stepped.MalloAllBuf(18, 25), 0);
    ASSERT_EQ(stepped.GyroDataProcess(stepFrame.Gyro()), 0);
    ASSERT_EQ(stepped.OisDataProcess(stepFrame.Ois(), mode, stepped.Tuning().calibration.mGainX,
                                     stepped.Tuning().calibration.mGainY),
              0);
    SampleRowGrid(stepped.Grid(), &stepFrame.image, stepFrame.Gyro(), stepFrame.Ois(), 160, 160,
                  -1320.0f, -161.0f, PairLookup::kFullWalk);
    ASSERT_EQ(stepped.CalGyroOisAvg(&stepFrame.image, &steppedAvgm, 18, 25, mode, 1296.0), 0);

    EXPECT_EQ(std::memcmp(&scoredAvgm, &steppedAvgm, sizeof(double)), 0)
        << scoredAvgm << " " << steppedAvgm;
    const size_t bytes = 12 * scored.Grid().PlaneCells() * sizeof(double);
    EXPECT_EQ(
        std::memcmp(scored.Grid().Plane(kGyroStartX), stepped.Grid().Plane(kGyroStartX), bytes), 0);
    // The caller sees the conditioned samples after scoring, so CalFrameSharpness must leave the
    // same bytes in both arrays as the separate steps do.
    EXPECT_TRUE(SameSamples(frame.gyro, stepFrame.gyro));
    EXPECT_TRUE(SameSamples(frame.ois, stepFrame.ois));
  }
}

TEST(PairLookupTest, OneStepBackAnywhereEndsTheSearch) {
  for (size_t position = 1; position < 11; ++position) {
    SCOPED_TRACE(position);
    std::vector<SensorSample> samples;
    for (uint64_t n = 0; n < 11; ++n) {
      samples.push_back(test::Sample(1000 + 100 * n, 0, 0, 0));
    }
    // One microsecond below the sample before is the smallest step back. At position 5 the
    // timestamp becomes 1399 after 1400, and the search must be given up even when the step is at
    // the very end of the trace.
    samples[position].timestampUs = samples[position - 1].timestampUs - 1;
    EXPECT_FALSE(SamplePairLocator(samples.data(), 11, PairLookup::kSearchWhenInOrder).Searches());
    // Raising the same sample by one microsecond makes it a repeat, which keeps the order, so the
    // search is allowed again.
    samples[position].timestampUs = samples[position - 1].timestampUs;
    EXPECT_TRUE(SamplePairLocator(samples.data(), 11, PairLookup::kSearchWhenInOrder).Searches());
  }
}

TEST(PairLookupTest, SearchAgreesWithTheWalkAtEveryBoundary) {
  std::mt19937_64 random(7);
  for (Order order : {Order::kIncreasing, Order::kWithRepeats}) {
    const std::vector<SensorSample> samples = RandomSamples(random, 300, 50, order);
    const SamplePairLocator search(samples.data(), 300, PairLookup::kSearchWhenInOrder);
    const SamplePairLocator walk(samples.data(), 300, PairLookup::kFullWalk);
    ASSERT_TRUE(search.Searches());
    ASSERT_FALSE(walk.Searches());
    std::vector<uint64_t> times = {0, 49, kUint64Max};
    for (const SensorSample& sample : samples) {
      // Probes each timestamp and its two neighbours, where the half-open bounds change the
      // answer. For a repeated timestamp the pair between the equal samples is empty, so the match
      // is the pair that starts at the later one.
      times.push_back(sample.timestampUs - 1);
      times.push_back(uint64_t{sample.timestampUs});
      times.push_back(sample.timestampUs + 1);
    }
    for (uint64_t time : times) {
      EXPECT_EQ(search.Find(time), walk.Find(time)) << time;
    }
    // The last timestamp closes the final pair without belonging to it, so Find returns -1 there.
    EXPECT_EQ(search.Find(samples.back().timestampUs), -1);
  }
  // All timestamps equal: in order, but no pair holds any time.
  const std::vector<SensorSample> still(5, test::Sample(1000, 1.0f, 1.0f, 1.0f));
  const SamplePairLocator stillSearch(still.data(), 5, PairLookup::kSearchWhenInOrder);
  // Equal timestamps count as ordered, so the search does run. Each pair is empty because t[k] <=
  // time < t[k+1] cannot hold, and even 1000 itself has to give -1.
  EXPECT_TRUE(stillSearch.Searches());
  for (uint64_t time : {uint64_t{0}, uint64_t{999}, uint64_t{1000}, kUint64Max}) {
    EXPECT_EQ(stillSearch.Find(time), -1);
  }
}

}  // namespace
}  // namespace findsharp
