// SPDX-License-Identifier: Apache-2.0
// What the motion score reports per band when asked: the bands' rows, track
// start points and boxes, covered and uncovered cells and exposure windows,
// worked out by hand for a small grid.
#include <cstdint>
#include <cstring>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"
#include "support/Cores.h"

namespace findsharp {
namespace {

// A 320 x 240 frame on a grid of 120-row bands and 160-column slices: rows 2,
// cols 2, three bands of three cells. Frame time 100000 us, readout 20000 us
// (bands start 0, 10000 and 20000 us later), exposure 8000 us (slices of
// 4000 us starting 0, 4000 and 8000 us earlier). Band i's cells therefore
// span 92000 + 10000 i .. 104000 + 10000 i on the gyro's clock (offset 0)
// and 1000 us less on the OIS clock (offset -1000).
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

struct Frame {
  ImageInfo image{};
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

  Frame() {
    image.frameNo = 3;
    image.frameTimeUs = 100000;
    image.exposureTimeUs = 8000;
    image.readoutTimeUs = 20000.0f;
    image.imageW = kWidth;
    image.imageH = kHeight;
    // A rate about X in the first sample only: from the second sample on
    // the integrated angle stays put, so every covered cell sees no turn.
    // Samples 91000 .. 108500 us: the cells of band 0 lie inside, band 1's
    // last one only, band 2's none.
    for (uint64_t t = 91000; t <= 108500; t += 500) {
      gyro.push_back({t, t == 91000 ? 0.5f : 0.0f, 0.0f, 0.0f});
    }
    // Lens shifts 90000 .. 104500 us: all of band 0's cells on the OIS
    // clock, not band 1's last (101000 .. 105000).
    ois = {{90000, 1.0f, 1.0f, 0.0f}, {104500, 1.0f, 1.0f, 0.0f}};
    gyroInfo.deviceName = "sensor";
    gyroInfo.data = gyro.data();
    gyroInfo.num = static_cast<int32_t>(gyro.size());
    oisInfo.data = ois.data();
    oisInfo.num = static_cast<int32_t>(ois.size());
  }
};

CalibrationValues Calibration(int32_t oisMode) {
  CalibrationValues calibration{};
  calibration.mGainX = 1.0f;
  calibration.mGainY = 1.0f;
  calibration.oisOffsetUs = -1000.0f;
  calibration.gyroOffsetUs = 0.0f;
  calibration.focalLength = 1000.0f;
  calibration.offsetH = 120;
  calibration.offsetW = 160;
  calibration.oisflag = oisMode;
  return calibration;
}

struct ExpectedBand {
  int64_t firstRow, lastRow;
  float startY;
  int32_t gyroCovered, gyroUncovered, oisCovered, oisUncovered;
  int64_t gyroStartUs, gyroEndUs;
};

void ExpectBands(const ScoreDiagnostics& diagnostics, const ExpectedBand (&expected)[3]) {
  ASSERT_EQ(diagnostics.bands.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "band " << i);
    const BandDiagnostics& band = diagnostics.bands[static_cast<size_t>(i)];
    const ExpectedBand& e = expected[i];
    EXPECT_EQ(band.band, i);
    EXPECT_EQ(band.firstRow, e.firstRow);
    EXPECT_EQ(band.lastRow, e.lastRow);
    EXPECT_EQ(band.startX, 160.0f);
    EXPECT_EQ(band.startY, e.startY);
    EXPECT_EQ(band.gyroCovered, e.gyroCovered);
    EXPECT_EQ(band.gyroUncovered, e.gyroUncovered);
    EXPECT_EQ(band.oisCovered, e.oisCovered);
    EXPECT_EQ(band.oisUncovered, e.oisUncovered);
    EXPECT_EQ(band.gyroStartUs, e.gyroStartUs);
    EXPECT_EQ(band.gyroEndUs, e.gyroEndUs);
    EXPECT_EQ(band.oisStartUs, e.gyroStartUs - 1000);
    EXPECT_EQ(band.oisEndUs, e.gyroEndUs - 1000);
  }
}

TEST(ScoreDiagnosticsTest, WithoutOisTheBandsShowTheirRowsCellsAndWindows) {
  Frame frame;
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  double score = -1.0;
  ASSERT_EQ(ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo, Calibration(0), grid,
                             &score, &diagnostics),
            0);
  EXPECT_EQ(diagnostics.rows, 2);
  EXPECT_EQ(diagnostics.cols, 2);
  // Band centres at 240 x (2i + 1) / 4 rows; OIS is not used in mode 0.
  const ExpectedBand expected[3] = {
      {0, 119, 60.0f, 3, 0, 0, 0, 92000, 104000},
      {120, 239, 180.0f, 1, 2, 0, 0, 102000, 114000},
      {240, 359, 300.0f, 0, 3, 0, 0, 112000, 124000},
  };
  ExpectBands(diagnostics, expected);
  // No cell turns: every track stays at its start point.
  for (const BandDiagnostics& band : diagnostics.bands) {
    EXPECT_EQ(band.extent, 0.0);
    EXPECT_EQ(band.xMin, band.startX);
    EXPECT_EQ(band.xMax, band.startX);
    EXPECT_EQ(band.yMin, band.startY);
    EXPECT_EQ(band.yMax, band.startY);
  }
  EXPECT_EQ(score, 0.0);
  EXPECT_EQ(diagnostics.score, 0.0);
}

TEST(ScoreDiagnosticsTest, TwoAxisOisCountsOnlyTheGyroCoveredCells) {
  Frame frame;
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  double score = 0.0;
  ASSERT_EQ(ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo, Calibration(2), grid,
                             &score, &diagnostics),
            0);
  const ExpectedBand expected[3] = {
      {0, 119, 60.0f, 3, 0, 3, 0, 92000, 104000},
      {120, 239, 180.0f, 1, 2, 0, 1, 102000, 114000},
      {240, 359, 300.0f, 0, 3, 0, 0, 112000, 124000},
  };
  ExpectBands(diagnostics, expected);
  // The score is the mean of exactly the extents reported.
  double sum = 0.0;
  for (const BandDiagnostics& band : diagnostics.bands) sum += band.extent;
  EXPECT_EQ(score, sum / 3.0);
  EXPECT_EQ(diagnostics.score, score);
}

TEST(ScoreDiagnosticsTest, SingleAxisOisLeavesEveryGyroCoveredCellUncovered) {
  Frame frame;
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  double score = 0.0;
  ASSERT_EQ(ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo, Calibration(1), grid,
                             &score, &diagnostics),
            0);
  const ExpectedBand expected[3] = {
      {0, 119, 60.0f, 3, 0, 0, 3, 92000, 104000},
      {120, 239, 180.0f, 1, 2, 0, 1, 102000, 114000},
      {240, 359, 300.0f, 0, 3, 0, 0, 112000, 124000},
  };
  ExpectBands(diagnostics, expected);
}

// A turning, shifting burst frame: the score does not depend on whether the
// diagnostics are asked for, and it is the score of the handle's pass step.
TEST(ScoreDiagnosticsTest, AskingForDiagnosticsChangesNoScoreAndNoSample) {
  Frame still;
  std::vector<SensorSample> turning;
  for (uint64_t t = 80000; t <= 130000; t += 1000) {
    const float phase = static_cast<float>(t % 7000) / 7000.0f;
    turning.push_back({t, 0.2f + phase, -0.1f * phase, 0.05f});
  }
  for (int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    std::vector<SensorSample> plainGyro = turning, askedGyro = turning, handleGyro = turning;
    std::vector<SensorSample> plainOis = still.ois, askedOis = still.ois, handleOis = still.ois;
    GyroInfo plainGyroInfo{"sensor", plainGyro.data(), static_cast<int32_t>(plainGyro.size())};
    GyroInfo askedGyroInfo{"sensor", askedGyro.data(), static_cast<int32_t>(askedGyro.size())};
    GyroInfo handleGyroInfo{"sensor", handleGyro.data(), static_cast<int32_t>(handleGyro.size())};
    OisInfo plainOisInfo{nullptr, plainOis.data(), static_cast<int32_t>(plainOis.size())};
    OisInfo askedOisInfo{nullptr, askedOis.data(), static_cast<int32_t>(askedOis.size())};
    OisInfo handleOisInfo{nullptr, handleOis.data(), static_cast<int32_t>(handleOis.size())};

    RowGrid plainGrid;
    RowGrid askedGrid;
    double plain = 0.0;
    double asked = 0.0;
    ScoreDiagnostics diagnostics;
    ASSERT_EQ(ScoreFrameMotion(still.image, plainGyroInfo, &plainOisInfo, Calibration(mode),
                               plainGrid, &plain),
              0);
    ASSERT_EQ(ScoreFrameMotion(still.image, askedGyroInfo, &askedOisInfo, Calibration(mode),
                               askedGrid, &asked, &diagnostics),
              0);
    test::Cores cores;
    cores.Tuning().calibration = Calibration(mode);
    double handleScore = 0.0;
    ASSERT_EQ(cores.CalFrameSharpness(&still.image, &handleGyroInfo, &handleOisInfo, &handleScore),
              0);
    EXPECT_GT(plain, 0.0);
    EXPECT_EQ(std::memcmp(&plain, &asked, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&plain, &handleScore, sizeof(double)), 0);
    EXPECT_EQ(
        std::memcmp(plainGyro.data(), askedGyro.data(), plainGyro.size() * sizeof(SensorSample)),
        0);
    EXPECT_EQ(std::memcmp(plainOis.data(), askedOis.data(), plainOis.size() * sizeof(SensorSample)),
              0);
    double sum = 0.0;
    for (const BandDiagnostics& band : diagnostics.bands) sum += band.extent;
    EXPECT_EQ(asked, sum / 3.0);
  }
}

TEST(ScoreDiagnosticsTest, AFailedScoreLeavesTheScoreAndReportsNoBands) {
  Frame frame;
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  diagnostics.bands.resize(2);  // left from an earlier frame
  double score = 4.5;
  CalibrationValues invalidMode = Calibration(3);
  EXPECT_EQ(ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo, invalidMode, grid, &score,
                             &diagnostics),
            255);
  EXPECT_EQ(score, 4.5);
  EXPECT_TRUE(diagnostics.bands.empty());
}

}  // namespace
}  // namespace findsharp
