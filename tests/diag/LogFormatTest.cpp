// SPDX-License-Identifier: Apache-2.0
#include <regex>

#include <gtest/gtest.h>

#include "diag/Log.h"
#include "diag/Timing.h"
#include "recording/RecordingLog.h"

namespace findsharp {
namespace {

class LogFormatTest : public testing::Test {
 protected:
  void SetUp() override { test::ClearLog(); }
};

// The label fills 36 columns from the right: 28 spaces and the 8 characters of __Init__, or 22 and
// the 14 of Findsharpframe. The time fills 8, so 1.5 gets four leading spaces and 12345.68 none.
TEST_F(LogFormatTest, AlgoTimeLineRightAlignsTheLabelAndPrintsTwoDecimals) {
  FS_LOG_ALGOTIME_AS("Init", "__Init__", 1.5f);
  FS_LOG_ALGOTIME_AS("FindsharpframeProcess", "Findsharpframe", 12345.678f);
  auto lines = test::RecordedLog();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_INFO);
  EXPECT_EQ(lines[0].Function(), "Init");
  EXPECT_EQ(lines[0].Message(),
            "[ALGOTIME] " + std::string(28, ' ') + "__Init__ cost:     1.50 ms\n");
  EXPECT_EQ(lines[1].Message(),
            "[ALGOTIME] " + std::string(22, ' ') + "Findsharpframe cost: 12345.68 ms\n");
}

TEST(TimingTest, ElapsedTimeBorrowsMicrosecondsAndRoundsInSinglePrecision) {
  struct Case {
    timeval start;
    timeval end;
    int64_t micros;
  };
  // In the first row, 2 seconds less 999998 microseconds leave 1000002. The last row does not fit
  // in 32 bits.
  const Case cases[] = {
      {{1, 999999}, {3, 1}, 1000002},
      {{5, 0}, {5, 250}, 250},
      {{10, 500}, {9, 400}, -1000100},  // a clock step backwards stays signed
      {{0, 0}, {4000000, 1}, 4000000000001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElapsedMicroseconds(c.start, c.end), c.micros);
    // The count is rounded to single precision before the scaling.
    float expected = static_cast<float>(c.micros) * 0.001f;
    EXPECT_EQ(ElapsedMilliseconds(c.start, c.end), expected);
  }
}

// Last in the file: the #line directives below renumber what follows.
TEST_F(LogFormatTest, PrefixNamesTheFunctionAndPadsTheLineToFourColumns) {
  // The #line directive fixes the source line the macro reports.
#line 74
  FS_LOGE("value %d", 7);
  FS_LOG_AS(ANDROID_LOG_WARN, "CheckInitParam", "folded step");
#line 12345
  FS_LOGI("long line");
  // A line added between a #line directive and its log call changes the number that call reports.
  // 74 and 75 are padded to four columns, while 12345 is wider and stays whole.
  auto lines = test::RecordedLog();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].tag, "SelectFrameMain006_ALGO");
  EXPECT_EQ(lines[0].text, "[TestBody.74  ] value 7");
  EXPECT_EQ(lines[1].priority, ANDROID_LOG_WARN);
  EXPECT_EQ(lines[1].text, "[CheckInitParam.75  ] folded step");
  EXPECT_EQ(lines[2].text, "[TestBody.12345] long line");
}

}  // namespace
}  // namespace findsharp
