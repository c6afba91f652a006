// SPDX-License-Identifier: Apache-2.0
// The ranking as a function of a burst's records and lamda, and the burst
// state, without a handle.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "diag/ResultCodes.h"
#include "select/BurstRanking.h"
#include "select/BurstState.h"
#include "select/FrameInfo.h"

namespace findsharp {
namespace {

// Checks which frame of a burst is chosen, first through the ranking functions on records built by
// hand, then through BurstState, which collects one record per SelectFrame call and ranks them
// once the burst is full. Records and MeasuredRecords turn short table rows into FrameInfo lists.
// Scores and image measures run in opposite directions: a lower score is sharper, a higher measure
// is sharper.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct Record {
  int32_t frameNo;
  float score;
  int64_t lag = 0;
  int32_t eyes = 0;
};

// The index follows the position in the list while frameNo comes from the row, and the chosen
// value is compared with frameNo. The score goes into priority.avgm.
std::vector<FrameInfo> Records(const std::vector<Record>& records) {
  std::vector<FrameInfo> infos;
  for (size_t i = 0; i < records.size(); ++i) {
    FrameInfo info{};
    info.index = static_cast<int32_t>(i);
    info.frameNo = records[i].frameNo;
    info.shutterlag = records[i].lag;
    info.faceEyeOpen = records[i].eyes;
    info.priority.avgm = records[i].score;
    infos.push_back(info);
  }
  return infos;
}

TEST(BurstRankingTest, ChoosesByEyesLagAndScoreWithinTheTolerance) {
  // A frame stays in the running if its score is within lamda times the best, or below 3 pixels.
  // With a best of 4.0 and lamda 1.25 the bound is 5.0, so 4.9 stays and 5.1 drops out. A score of
  // 2.5 against 1.0 is beyond 1.25 but below 3, so its open eyes win.
  const struct {
    const char* name;
    std::vector<Record> records;
    float lamda;
    int32_t chosen;
  } cases[] = {
      {"the sharpest of equals", {{1, 2.0f}, {2, 1.0f}, {3, 1.5f}}, 1.25f, 2},
      {"more open eyes, sharp enough", {{1, 1.0f}, {2, 2.5f, 0, 2}}, 1.25f, 2},
      {"more open eyes but blurred beyond the tolerance", {{1, 4.0f}, {2, 10.0f, 0, 2}}, 1.25f, 1},
      {"the smaller shutter lag first", {{1, 1.0f, 5}, {2, 1.2f, -2}}, 1.25f, 2},
      {"the smaller lag but blurred", {{1, 4.0f, 5}, {2, 5.1f, -2}}, 1.25f, 1},
      {"within the tolerance of the best", {{1, 4.0f, 5}, {2, 4.9f, -2}}, 1.25f, 2},
      {"a tolerance of 0 leaves frames below 3 pixels", {{1, 3.5f, -1}, {2, 2.9f, 4}}, 0.0f, 2},
      {"no usable motion in any frame", {{1, 0.0f}, {2, 1e-9f}}, 1.25f, kNoFrame},
      {"not a number is never chosen", {{1, kNan}, {2, 7.0f}}, 1.25f, 2},
      {"a negative score carries no motion", {{1, -1.0f}, {2, 6.0f, 1}}, 1.25f, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FrameInfo> records = Records(c.records);
    EXPECT_EQ(RankBurst(records, c.lamda), c.chosen);
    // The records are the caller's: ranking them again gives the same.
    EXPECT_EQ(RankBurst(records, c.lamda), c.chosen);
    EXPECT_EQ(records[0].frameNo, c.records[0].frameNo);
  }
}

TEST(BurstRankingTest, AnEmptyBurstChoosesNothing) { EXPECT_EQ(RankBurst({}, 1.25f), kNoFrame); }

TEST(FrameRecordTest, TakesTheLagInWholeUnitsAndTheReservedBytes) {
  ImageInfo image{};
  image.frameNo = 9;
  image.mApkCaptureTime = 7000999999ull;   // 7000 units
  image.mSensorTimesTamp = 6997000001ull;  // 6997 units
  std::memcpy(image.reserved, "\x01\x02\x03\x04", 4);
  const FrameInfo record = MakeFrameRecord(image, 3, 2, 1.5f);
  EXPECT_EQ(record.index, 3);
  EXPECT_EQ(record.frameNo, 9);
  // Sensor time less capture time: 6997 - 7000. Rounding to the nearest unit would make the
  // capture time 7001 and the lag -4.
  EXPECT_EQ(record.shutterlag, -3);
  EXPECT_EQ(record.faceEyeOpen, 2);
  EXPECT_EQ(record.priority.avgm, 1.5f);
  EXPECT_EQ(std::memcmp(record.reserved, "\x01\x02\x03\x04", 4), 0);
}

TEST(BurstStateTest, CountsRecordsAndStartsAfresh) {
  BurstState burst;
  ImageInfo image{};
  image.frameNo = 4;
  // The burst is to have three frames and gets two in this test, so no choice is made yet.
  EXPECT_EQ(burst.SelectFrame(image, 3, 1.5f, 2, 1.25f), kNoFrame);
  EXPECT_EQ(burst.SelectFrame(image, 3, 1.5f, std::nullopt, 1.25f), kNoFrame);
  EXPECT_EQ(burst.FrameCount(), 2);
  ASSERT_EQ(burst.Records().size(), 2u);
  EXPECT_EQ(burst.Records()[1].frameNo, 4);
  EXPECT_EQ(burst.Records()[1].index, 1);
  // The open-eye count stays until the burst starts afresh.
  EXPECT_EQ(burst.Records()[1].faceEyeOpen, 2);
  EXPECT_EQ(burst.EyeOpenCount(), 2);
  burst.Reset();
  EXPECT_EQ(burst.FrameCount(), 0);
  EXPECT_TRUE(burst.Records().empty());
  EXPECT_EQ(burst.EyeOpenCount(), 0);
}

// A request is told by its capture time: the two images differ in mApkCaptureTime alone. Frames of
// the same request are kept, while a different time clears the records, the frame count and the
// open-eye count.
TEST(BurstStateTest, DropsOnlyAnUnfinishedBurstOfAnotherRequest) {
  BurstState burst;
  ImageInfo first{};
  first.mApkCaptureTime = 10;
  ImageInfo other = first;
  other.mApkCaptureTime = 11;
  EXPECT_FALSE(burst.DropOtherRequest(other)) << "nothing to drop";
  burst.SelectFrame(first, 3, 1.0f, 1, 1.25f);
  EXPECT_FALSE(burst.DropOtherRequest(first));
  EXPECT_EQ(burst.FrameCount(), 1);
  EXPECT_TRUE(burst.DropOtherRequest(other));
  EXPECT_EQ(burst.FrameCount(), 0);
  EXPECT_TRUE(burst.Records().empty());
  EXPECT_EQ(burst.EyeOpenCount(), 0);
}

// The spread defaults to the same 5.0 for each frame, so it cannot tip the choice unless a row
// sets it.
struct Measured {
  int32_t frameNo;
  uint64_t measure;
  int64_t lag = 0;
  int32_t eyes = 0;
  float spread = 5.0f;
  uint64_t noise = 0;
};

// Goes through Records so that index, lag and eyes are filled in just as for the score tests, with
// the spread as the score, and then attaches the measure and its noise level.
std::vector<FrameInfo> MeasuredRecords(const std::vector<Measured>& records) {
  std::vector<Record> plain;
  for (const Measured& record : records) {
    plain.push_back({record.frameNo, record.spread, record.lag, record.eyes});
  }
  std::vector<FrameInfo> infos = Records(plain);
  for (size_t i = 0; i < records.size(); ++i) {
    infos[i].image = ImageMeasure{records[i].measure, records[i].noise};
  }
  return infos;
}

TEST(BurstRankingTest, ByImageMeasureChoosesByEyesLagAndMeasureWithinLamdaOfTheBest) {
  // A frame is eligible if its measure times lamda reaches the best one. 100 x 1.25 = 125, so it
  // stands against 125 but not against 126. Among eligible frames more open eyes win, then the
  // lag. Twice the burst's least noise is subtracted first: with 500 in both frames, 900 falls
  // below zero and counts as 0, while 1200 leaves 200.
  const struct {
    const char* name;
    std::vector<Measured> records;
    float lamda;
    int32_t chosen;
  } cases[] = {
      {"the sharpest of equals", {{1, 100}, {2, 300}, {3, 200}}, 1.25f, 2},
      {"the spread does not decide", {{1, 100, 0, 0, 1.0f}, {2, 300, 0, 0, 50.0f}}, 1.25f, 2},
      {"the smaller lag within lamda", {{1, 120, 40}, {2, 100, -10}}, 1.25f, 2},
      {"exactly lamda times less is eligible", {{1, 125, 40}, {2, 100, 10}}, 1.25f, 2},
      {"one code^2/256 more is not", {{1, 126, 40}, {2, 100, 10}}, 1.25f, 1},
      {"more open eyes within lamda", {{1, 300}, {2, 250, 0, 2}}, 1.25f, 2},
      {"more open eyes but blurred beyond lamda", {{1, 300}, {2, 200, 0, 2}}, 1.25f, 1},
      {"no blur spread's 3-pixel limit", {{1, 300, 40, 0, 9.0f}, {2, 100, 0, 0, 1.0f}}, 1.25f, 1},
      {"a lamda below 1 leaves the best", {{1, 300, 40}, {2, 299, 0}}, 0.5f, 1},
      {"a lamda of 0 too", {{1, 300, 40}, {2, 299, 0}}, 0.0f, 1},
      {"equal measures: the lag decides", {{1, 7, 9}, {2, 7, -3}}, 1.0f, 2},
      // Less twice the burst's least noise level (480): 140 against 40,
      // where the energies alone, 1100 and 1000, are within lamda.
      {"the noise taken out", {{1, 1100, 40, 0, 5.0f, 500}, {2, 1000, 0, 0, 5.0f, 480}}, 1.25f, 1},
      // The burst's least noise (0) for every frame, not each frame's own:
      // 300 and 350, not 100 and 350.
      {"the burst's least noise, not the frame's own",
       {{1, 300, 0, 0, 5.0f, 100}, {2, 350, 40, 0, 5.0f, 0}},
       1.25f,
       1},
      {"energy below the noise counts as no detail",
       {{1, 900, 0, 0, 5.0f, 500}, {2, 1200, 40, 0, 5.0f, 500}},
       1.25f,
       2},
      // Neither frame has detail above the noise (900 and 950 against 960):
      // the spreads decide, 5.0 within 1.25 of itself and 9.0 not, and not
      // the lag.
      {"no detail above the noise: the spreads decide",
       {{1, 900, 3, 0, 9.0f, 500}, {2, 950, 9, 0, 5.0f, 480}},
       1.25f,
       2},
      {"flat frames: the spreads decide", {{1, 0, 3, 0, 9.0f}, {2, 0, 9, 0, 5.0f}}, 1.25f, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RankBurstByImageMeasure(MeasuredRecords(c.records), c.lamda), c.chosen);
  }
}

TEST(BurstRankingTest, ByImageTheBurstFallsBackToTheScoresWhenAFrameHasNoMeasure) {
  // Frame 2 is far sharper by its measure; frame 1 has the smaller spread.
  ImageInfo image{};
  // Equal times give a lag of 0 for each frame, so that the measure or the spread decides.
  image.mSensorTimesTamp = 5000000000ull;
  image.mApkCaptureTime = 5000000000ull;
  BurstState measured;
  image.frameNo = 1;
  // The burst has two frames, so the first call chooses nothing and the second returns the choice.
  // The flag after lamda turns on ranking by image measure.
  ASSERT_EQ(measured.SelectFrame(image, 2, 1.0f, std::nullopt, 1.25f, true, ImageMeasure{100, 0}),
            kNoFrame);
  image.frameNo = 2;
  EXPECT_EQ(measured.SelectFrame(image, 2, 9.0f, std::nullopt, 1.25f, true, ImageMeasure{900, 0}),
            2);
  // The same burst with frame 2 unmeasured: ranked by the spreads.
  BurstState partly;
  image.frameNo = 1;
  ASSERT_EQ(partly.SelectFrame(image, 2, 1.0f, std::nullopt, 1.25f, true, ImageMeasure{100, 0}),
            kNoFrame);
  image.frameNo = 2;
  // One frame without a measure is enough to rank the whole burst by spread: 1.0 beats 9.0,
  // although the measures alone would favour frame 2.
  EXPECT_EQ(partly.SelectFrame(image, 2, 9.0f, std::nullopt, 1.25f, true, std::nullopt), 1);
  // Measures handed over without rankMode 2 are not kept.
  BurstState off;
  image.frameNo = 1;
  // With the flag off the record is still made, but its image field stays empty.
  ASSERT_EQ(off.SelectFrame(image, 2, 1.0f, std::nullopt, 1.25f, false, ImageMeasure{100, 0}),
            kNoFrame);
  EXPECT_FALSE(off.Records().front().image.has_value());
}

}  // namespace
}  // namespace findsharp
