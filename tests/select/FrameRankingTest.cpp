// SPDX-License-Identifier: Apache-2.0
// Ranking and best-frame choice, driven directly on the burst state: the
// records are made from chosen scores, lags and eye counts instead of real
// motion.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/ResultCodes.h"
#include "recording/RecordingLog.h"
#include "select/BurstState.h"
#include "select/FrameInfo.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using Messages = std::vector<std::string>;

constexpr uint64_t kCaptureTime = 7000000000ull;  // 7000 lag units
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A frame as the ranking sees it.
struct Frame {
  int32_t frameNo;
  float score;
  int64_t lag;  // in units of 1000000 timestamp ticks
  int32_t eyes = 0;
};

// The sensor timestamp carries a remainder below one lag unit, which the
// truncating division must drop.
ImageInfo Describe(const Frame& frame, uint64_t captureTime = kCaptureTime) {
  ImageInfo info{};
  info.frameNo = frame.frameNo;
  info.mApkCaptureTime = captureTime;
  info.mSensorTimesTamp =
      static_cast<uint64_t>(static_cast<int64_t>(captureTime) + frame.lag * 1000000 + 999999);
  return info;
}

class FrameRankingTest : public testing::Test {
 protected:
  void SetUp() override { test::ClearLog(); }

  // Hands one frame over as a pass does.
  int32_t Feed(const Frame& frame, int32_t framesNum, uint64_t captureTime = kCaptureTime) {
    const ImageInfo info = Describe(frame, captureTime);
    return burst_.SelectFrame(info, framesNum, frame.score, frame.eyes, lamda_);
  }

  // Hands a whole burst over; every call but the last must answer 255.
  int32_t FeedBurst(const std::vector<Frame>& frames, uint64_t captureTime = kCaptureTime) {
    const auto framesNum = static_cast<int32_t>(frames.size());
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      EXPECT_EQ(Feed(frames[i], framesNum, captureTime), kNoFrame) << "frame " << i;
    }
    return Feed(frames.back(), framesNum, captureTime);
  }

  void ExpectBurstReset() const {
    EXPECT_EQ(burst_.FrameCount(), 0);
    EXPECT_TRUE(burst_.Records().empty());
    EXPECT_EQ(burst_.EyeOpenCount(), 0);
  }

  BurstState burst_;
  float lamda_ = 1.25f;
};

struct RankingCase {
  const char* name;
  float lamda;
  std::vector<Frame> frames;
  std::set<int32_t> acceptable;  // more than one where equivalent records may go either way
};

void PrintTo(const RankingCase& c, std::ostream* os) { *os << c.name; }

class RankingTableTest : public FrameRankingTest,
                         public testing::WithParamInterface<RankingCase> {};

TEST_P(RankingTableTest, ChoosesTheFirstEligibleFrameInRankOrder) {
  const RankingCase& c = GetParam();
  lamda_ = c.lamda;
  const int32_t chosen = FeedBurst(c.frames);
  EXPECT_TRUE(c.acceptable.count(chosen) == 1) << "chose " << chosen;
  ExpectBurstReset();
}

const RankingCase kRankingCases[] = {
    // Order by lag is 4.0, 10.0, 2.0; only 2.0 is within 1.25 x 2.0 or below 3.0.
    {"ClosestLagsNotEligible", 1.25f, {{1, 2.0f, 30}, {2, 4.0f, 10}, {3, 10.0f, 20}}, {1}},
    {"SharpestAlsoClosest", 1.25f, {{1, 2.0f, 10}, {2, 4.0f, 30}, {3, 10.0f, 20}}, {1}},
    {"BelowThreeBeatsTheTolerance", 1.25f, {{1, 2.9f, 5}, {2, 2.0f, 50}}, {1}},
    // The two-eye frame ranks first but is neither within 2.5 nor below 3.0.
    {"MoreEyesButNotEligible", 1.25f, {{1, 9.0f, 1, 2}, {2, 2.0f, 20, 1}, {3, 2.4f, 10, 1}}, {3}},
    {"MoreEyesAndEligible", 1.25f, {{1, 1.0f, 1, 1}, {2, 2.0f, 30, 2}}, {2}},
    {"OppositeLagsAreEquivalent", 1.25f, {{1, 1.0f, 5}, {2, 2.0f, -5}}, {1, 2}},
    {"EqualLagsSharperFirst", 1.25f, {{1, 2.5f, 7}, {2, 1.0f, 7}}, {2}},
    {"ScoreAtTheThresholdIsEligible", 1.25f, {{1, 4.0f, 10}, {2, 5.0f, 5}}, {2}},
    {"ScoreOfThreeIsNotBelowThree", 1.0f, {{1, 2.0f, 10}, {2, 3.0f, 5}}, {1}},
    {"WiderLamdaAdmitsTheCloserFrame", 1.25f, {{1, 3.5f, 10}, {2, 4.0f, 5}}, {2}},
    {"LamdaOfOneKeepsTheBestOnly", 1.0f, {{1, 3.5f, 10}, {2, 4.0f, 5}}, {1}},
    {"NegativeScoreNeverChosen", 1.25f, {{1, -1.0f, 1}, {2, 2.0f, 2}}, {2}},
    {"ScoreAtTheFloorNeverChosen", 1.25f, {{1, 1.1920929e-07f, 1}, {2, 2.0f, 2}}, {2}},
    {"NanScoreNeverChosen", 1.25f, {{1, kNan, 1}, {2, 4.0f, 2}, {3, kNan, 2}}, {2}},
    // The running minimum never drops below its start, so these qualify
    // within 1.25 x 999999 although every one of them is warned about.
    {"ScoresAboveTheMinimumStart", 1.25f, {{1, 1.3e6f, 1}, {2, 1.0e6f, 2}}, {2}},
    {"AllScoresZero", 1.25f, {{1, 0.0f, 1}, {2, 0.0f, 2}, {3, 0.0f, 3}}, {kNoFrame}},
    {"ChosenFrameNumberLooksLikeFailure", 1.25f, {{255, 1.0f, 1}, {4, 9.0f, 2}}, {kNoFrame}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RankingTableTest, testing::ValuesIn(kRankingCases),
                         [](const testing::TestParamInfo<RankingCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(FrameRankingTest, LogsEveryRecordInRankOrderAndTheChoice) {
  EXPECT_EQ(Feed({7, 1.5f, 3}, 3), kNoFrame);
  EXPECT_EQ(Feed({8, 0.0f, 1}, 3), kNoFrame);
  EXPECT_EQ(Feed({9, 2.0e6f, -2}, 3), 7);
  const Messages expected = {
      "I SelectFrame: mFrame=0, mSensorTimesTamp = 7003999999,apkCaptureTime= "
      "7000000000,mFrameEyeOpenNum=0",
      "I SelectFrame: mFrame = 1,  framesNum=3",
      "I SelectFrame: mFrame=1, mSensorTimesTamp = 7001999999,apkCaptureTime= "
      "7000000000,mFrameEyeOpenNum=0",
      "I SelectFrame: mFrame = 2,  framesNum=3",
      "I SelectFrame: mFrame=2, mSensorTimesTamp = 6998999999,apkCaptureTime= "
      "7000000000,mFrameEyeOpenNum=0",
      "I SelectFrame: mFrame = 3,  framesNum=3",
      "I SelectFrame: mInfoArr[0]:index=1,frameNo=8,mSensorTimesTamp=7001999999,"
      "mApkCaptureTime=7000000000,shutterlag=1, avgm=0.000000,faceEyeOpen=0",
      "W SelectFrame:  mInfoArr[i].priority.avgm is too small than 0.0000000001 or s is to "
      "large than 10000 !!! index=1,priority.avgm=0.000000",
      // 6998999999 / 1000000 truncates to 6998: a lag of -2.
      "I SelectFrame: mInfoArr[1]:index=2,frameNo=9,mSensorTimesTamp=6998999999,"
      "mApkCaptureTime=7000000000,shutterlag=-2, avgm=2000000.000000,faceEyeOpen=0",
      "W SelectFrame:  mInfoArr[i].priority.avgm is too small than 0.0000000001 or s is to "
      "large than 10000 !!! index=2,priority.avgm=2000000.000000",
      "I SelectFrame: mInfoArr[2]:index=0,frameNo=7,mSensorTimesTamp=7003999999,"
      "mApkCaptureTime=7000000000,shutterlag=3, avgm=1.500000,faceEyeOpen=0",
      "I SelectFrame: this is  the flag of first xuanzhen final so-files result:best "
      "frame=7,mMovementofframes=1.500000, mFrameEyeOpenNum=0",
  };
  EXPECT_EQ(LoggedMessages(), expected);
}

TEST_F(FrameRankingTest, RecordsCarryTheEyeCountAndReservedBytesOfTheirCall) {
  ImageInfo info = Describe({3, 1.0f, 4});
  info.reserved[0] = 0xa5;
  info.reserved[3] = 0x5a;
  ASSERT_EQ(burst_.SelectFrame(info, 4, 1.0f, 2, lamda_), kNoFrame);
  ASSERT_EQ(burst_.Records().size(), 1u);
  const FrameInfo& record = burst_.Records()[0];
  EXPECT_EQ(record.index, 0);
  EXPECT_EQ(record.frameNo, 3);
  EXPECT_EQ(record.faceEyeOpen, 2);
  EXPECT_EQ(record.shutterlag, 4);
  EXPECT_EQ(record.priority.avgm, 1.0f);
  EXPECT_EQ(record.reserved[0], 0xa5);
  EXPECT_EQ(record.reserved[3], 0x5a);
  // Nothing is reset while the burst is collecting.
  EXPECT_EQ(burst_.FrameCount(), 1);
  EXPECT_EQ(burst_.EyeOpenCount(), 2);
}

// A frame whose pass counted no eyes (the first pass, or no detector) is
// recorded with the burst's last count, which the end of the burst clears.
TEST_F(FrameRankingTest, FrameWithoutAnEyeCountTakesTheBurstsLast) {
  ASSERT_EQ(burst_.SelectFrame(Describe({1, 1.0f, 1}), 3, 1.0f, std::nullopt, lamda_), kNoFrame);
  EXPECT_EQ(burst_.Records().back().faceEyeOpen, 0);
  ASSERT_EQ(burst_.SelectFrame(Describe({2, 1.0f, 2}), 3, 1.0f, 3, lamda_), kNoFrame);
  ASSERT_EQ(burst_.SelectFrame(Describe({3, 1.0f, 3}), 3, 1.0f, std::nullopt, lamda_), 2);
  ASSERT_EQ(burst_.SelectFrame(Describe({4, 1.0f, 1}), 3, 1.0f, std::nullopt, lamda_), kNoFrame);
  EXPECT_EQ(burst_.Records().back().faceEyeOpen, 0);
}

TEST_F(FrameRankingTest, LagOfExtremeTimestampsDoesNotOverflow) {
  const struct {
    uint64_t sensor;
    uint64_t capture;
    int64_t lag;
  } cases[] = {
      {UINT64_MAX, 0, static_cast<int64_t>(UINT64_MAX / 1000000)},
      {0, UINT64_MAX, -static_cast<int64_t>(UINT64_MAX / 1000000)},
      {999999, 1000000, -1},
  };
  for (const auto& c : cases) {
    ImageInfo info{};
    info.mSensorTimesTamp = c.sensor;
    info.mApkCaptureTime = c.capture;
    BurstState burst;
    burst.SelectFrame(info, 10, 1.0f, 0, lamda_);
    EXPECT_EQ(burst.Records().back().shutterlag, c.lag) << c.sensor << " " << c.capture;
  }
}

TEST_F(FrameRankingTest, NextBurstStartsAfterAChoice) {
  EXPECT_EQ(FeedBurst({{1, 2.0f, 1}, {2, 1.0f, 2}, {3, 1.5f, 3}}), 1);
  ExpectBurstReset();
  // Only the new records take part: frame 1's score would win otherwise.
  EXPECT_EQ(FeedBurst({{4, 9.0f, 1}, {5, 2.5f, 2}}), 5);
}

TEST_F(FrameRankingTest, NoChoiceStillResets) {
  EXPECT_EQ(FeedBurst({{1, 0.0f, 1}, {2, 0.0f, 2}}), kNoFrame);
  ExpectBurstReset();
  EXPECT_EQ(FeedBurst({{3, 1.0f, 1}, {4, 1.0f, 2}}), 3);
}

TEST_F(FrameRankingTest, UnfinishedBurstIsDroppedByAFrameOfAnotherRequest) {
  // A three-frame burst of which only two frames got scored.
  EXPECT_EQ(Feed({1, 1.0f, 1}, 3), kNoFrame);
  EXPECT_EQ(Feed({2, 2.0f, 2}, 3), kNoFrame);
  test::ClearLog();
  // The next request's first frame drops them and starts its own burst.
  const uint64_t next = kCaptureTime + 900000000;
  EXPECT_EQ(Feed({10, 9.0f, 5}, 3, next), kNoFrame);
  const Messages messages = LoggedMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0],
            "W SelectFrame: unfinished burst of 2 frames dropped: frameNo 10 is of capture "
            "request 7900000000, the burst of request 7000000000");
  EXPECT_EQ(burst_.FrameCount(), 1);
  ASSERT_EQ(burst_.Records().size(), 1u);
  EXPECT_EQ(burst_.Records()[0].index, 0);
  EXPECT_EQ(burst_.Records()[0].frameNo, 10);
  // Its burst is ranked from its own frames only: frame 1 would win otherwise.
  EXPECT_EQ(Feed({11, 2.0f, 9}, 3, next), kNoFrame);
  EXPECT_EQ(Feed({12, 8.0f, 7}, 3, next), 11);
  ExpectBurstReset();
}

TEST_F(FrameRankingTest, FramesOfTheSameRequestCompleteTheirBurst) {
  // A retried frame (same request) completes the burst it belongs to.
  EXPECT_EQ(Feed({1, 9.0f, 1}, 3), kNoFrame);
  EXPECT_EQ(Feed({2, 2.0f, 2}, 3), kNoFrame);
  test::ClearLog();
  EXPECT_EQ(Feed({3, 9.0f, 3}, 3), 2);
  for (const std::string& message : LoggedMessages()) {
    EXPECT_EQ(message.find("dropped"), std::string::npos) << message;
  }
  // A request of 0 or of the largest value is a request like any other.
  EXPECT_EQ(Feed({4, 1.0f, 1}, 2, 0), kNoFrame);
  EXPECT_EQ(Feed({5, 1.0f, 2}, 2, UINT64_MAX - 5000000), kNoFrame);
  EXPECT_EQ(burst_.FrameCount(), 1);
  EXPECT_EQ(Feed({6, 1.0f, 1}, 2, UINT64_MAX - 5000000), 6);
}

TEST_F(FrameRankingTest, OverrunReportsAndStartsAfresh) {
  // Three frames of a burst of five, then a call that claims a burst of two.
  for (int32_t frameNo = 1; frameNo <= 3; ++frameNo) {
    ASSERT_EQ(Feed({frameNo, 1.0f, frameNo}, 5), kNoFrame);
  }
  test::ClearLog();
  EXPECT_EQ(Feed({4, 1.0f, 4}, 2), kNoFrame);
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "SelectFrame",
                           "mFrame=4,  framesNum=2, mFrame lager than framesNum"));
  ExpectBurstReset();
  // The next burst is served, from its own records only.
  EXPECT_EQ(FeedBurst({{5, 2.0f, 9}, {6, 2.5f, 1}}), 6);
}

// Wrong burst sizes from call to call must neither grow the record list nor
// stop the handle from choosing.
TEST_F(FrameRankingTest, MisSizedBurstsKeepMemoryBounded) {
  std::mt19937 random(6);
  std::uniform_int_distribution<int32_t> burstSize(1, 10);
  std::uniform_real_distribution<float> score(0.0f, 8.0f);
  size_t largestCapacity = 0;
  for (int call = 0; call < 20000; ++call) {
    Feed({call, score(random), call % 7 - 3}, burstSize(random));
    ASSERT_LE(burst_.Records().size(), 10u);
    ASSERT_EQ(burst_.Records().size(), static_cast<size_t>(burst_.FrameCount()));
    largestCapacity = std::max(largestCapacity, burst_.Records().capacity());
    if (call % 1000 == 0) test::ClearLog();
  }
  EXPECT_LE(largestCapacity, 16u);
  // Finish whatever is pending with a size that overruns it, then a clean burst.
  Feed({-1, 1.0f, 0}, 1);
  ExpectBurstReset();
  EXPECT_EQ(FeedBurst({{100, 5.0f, 1}, {101, 1.0f, 2}, {102, 6.0f, 3}}), 101);
}

// The literal order: more eyes, then smaller |lag|, then "l.avgm is not >= r.avgm".
bool LiteralOrder(const FrameInfo& l, const FrameInfo& r) {
  if (l.faceEyeOpen != r.faceEyeOpen) return l.faceEyeOpen > r.faceEyeOpen;
  if (l.shutterlag != r.shutterlag) {
    return std::fabs(static_cast<double>(l.shutterlag)) <
           std::fabs(static_cast<double>(r.shutterlag));
  }
  return !(l.priority.avgm >= r.priority.avgm);
}

std::vector<FrameInfo> AwkwardRecords() {
  const int64_t lags[] = {
      5, -5, 0, INT64_MIN, INT64_MAX, (int64_t{1} << 60), (int64_t{1} << 60) + 1};
  const float scores[] = {1.0f, 2.0f, kNan, -0.0f, 0.0f};
  std::vector<FrameInfo> records;
  for (int32_t eyes : {0, 1}) {
    for (int64_t lag : lags) {
      for (float avgm : scores) {
        FrameInfo record{};
        record.faceEyeOpen = eyes;
        record.shutterlag = lag;
        record.priority.avgm = avgm;
        records.push_back(record);
      }
    }
  }
  return records;
}

TEST(CompareFrameInfoTest, IsAStrictWeakOrderingEvenWithNanAndOppositeLags) {
  const std::vector<FrameInfo> records = AwkwardRecords();
  auto less = [](const FrameInfo& l, const FrameInfo& r) { return CompareFrameInfo(l, r); };
  auto tie = [&](const FrameInfo& l, const FrameInfo& r) { return !less(l, r) && !less(r, l); };
  for (const FrameInfo& a : records) {
    ASSERT_FALSE(less(a, a));
    for (const FrameInfo& b : records) {
      ASSERT_FALSE(less(a, b) && less(b, a));
      for (const FrameInfo& c : records) {
        if (less(a, b) && less(b, c)) {
          ASSERT_TRUE(less(a, c));
        }
        if (tie(a, b) && tie(b, c)) {
          ASSERT_TRUE(tie(a, c));
        }
      }
    }
  }
}

TEST(CompareFrameInfoTest, KeepsTheLiteralOrderWhereItIsConsistent) {
  const std::vector<FrameInfo> records = AwkwardRecords();
  for (const FrameInfo& a : records) {
    for (const FrameInfo& b : records) {
      if (LiteralOrder(a, b) && !LiteralOrder(b, a)) {
        EXPECT_TRUE(CompareFrameInfo(a, b))
            << a.faceEyeOpen << "/" << a.shutterlag << "/" << a.priority.avgm << " before "
            << b.faceEyeOpen << "/" << b.shutterlag << "/" << b.priority.avgm;
      }
    }
  }
  // Where the literal order claims both ways, a score that is not a number
  // counts as the smaller one.
  FrameInfo nan{};
  nan.priority.avgm = kNan;
  FrameInfo number{};
  number.priority.avgm = -1.0f;
  EXPECT_TRUE(CompareFrameInfo(nan, number));
  EXPECT_FALSE(CompareFrameInfo(number, nan));
}

TEST(CompareFrameInfoTest, SortsAShuffledBurstIntoRankOrder) {
  std::vector<FrameInfo> records = AwkwardRecords();
  std::mt19937 random(1);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(records.begin(), records.end(), random);
    std::sort(records.begin(), records.end(), CompareFrameInfo);
    ASSERT_TRUE(std::is_sorted(records.begin(), records.end(), CompareFrameInfo));
    ASSERT_EQ(records.front().faceEyeOpen, 1);
  }
}

}  // namespace
}  // namespace findsharp
