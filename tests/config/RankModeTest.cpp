// SPDX-License-Identifier: Apache-2.0
// The rankMode element: what the passes take from it, and that a file
// without it, or with an unusable one, keeps the motion score ranking.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/RankMode.h"
#include "config/TuningCache.h"
#include "config/XmlConfig.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

// Checks how the text of a rankMode element becomes a ranking mode, first at the reader and then
// through TuneFrame. The parameterised test wraps each row's markup in a small tuning file, loads
// it with XmlConfig and compares the classification, the effective mode and the parsed number. The
// second fixture runs TuneFrame over several files with one cache and one set of values, so its
// steps depend on what the earlier ones left behind.
struct RankModeCase {
  const char* name;
  const char* params;  // the inside of QP_XML_BestFrame_PARAMS; null: no such element
  RankModeText text;
  // The mode in effect, not the number in the file: 0 in the rows whose text is absent, malformed
  // or out of range.
  int32_t rankMode;
  // The number as parsed, before the range check, so 3 stays 3 while rankMode falls back to 0. It
  // is compared only for kValid and kOutOfRange; in the other rows the 0 is a filler.
  int64_t number;
};

class RankModeTest : public test::TuningFileTest,
                     public testing::WithParamInterface<RankModeCase> {};

// Builds a complete tuning file around params, which go in as raw markup. The calibration entry is
// there even when params is null, because TuneFrame is expected to succeed on these files; its
// leading 1 and the word Sensor match the deviceType and deviceName set in the TuneFrame test.
std::string File(const char* params) {
  std::string xml =
      "<Config>\n  <Full_of_view_Params><param0>1 0 0 0.5 -0.5 0 0 1296 160 0 "
      "Sensor unused</param0></Full_of_view_Params>\n";
  if (params != nullptr) {
    xml += "  <QP_XML_BestFrame_PARAMS>" + std::string(params) + "</QP_XML_BestFrame_PARAMS>\n";
  }
  return xml + "</Config>\n";
}

TEST_P(RankModeTest, ReadsZeroOneAndTwoAsModes) {
  const RankModeCase& c = GetParam();
  XmlConfig document;
  ASSERT_TRUE(document.LoadConfig(Write("tuning.xml", File(c.params)).c_str()));
  const RankModeReading reading = ReadRankMode(document);
  EXPECT_EQ(reading.text, c.text);
  EXPECT_EQ(reading.rankMode, c.rankMode);
  // The short form must agree with the full reading, including the fallback to 0.
  EXPECT_EQ(LookUpRankMode(document), c.rankMode);
  if (c.text == RankModeText::kValid || c.text == RankModeText::kOutOfRange) {
    EXPECT_EQ(reading.number, c.number);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RankModeTest,
    testing::Values(
        RankModeCase{"NoSection", nullptr, RankModeText::kAbsent, 0, 0},
        RankModeCase{"NoElement", "<lamda>1.25</lamda>", RankModeText::kAbsent, 0, 0},
        RankModeCase{"Zero", "<rankMode>0</rankMode>", RankModeText::kValid, 0, 0},
        RankModeCase{"One", "<rankMode>1</rankMode>", RankModeText::kValid, 1, 1},
        RankModeCase{"OneWithBlanks", "<rankMode>\n  1 \t</rankMode>", RankModeText::kValid, 1, 1},
        RankModeCase{"PlusOne", "<rankMode>+1</rankMode>", RankModeText::kValid, 1, 1},
        RankModeCase{"CommentFirst", "<rankMode><!-- blur -->1</rankMode>", RankModeText::kValid, 1,
                     1},
        RankModeCase{"Two", "<rankMode>2</rankMode>", RankModeText::kValid, 2, 2},
        RankModeCase{"Three", "<rankMode>3</rankMode>", RankModeText::kOutOfRange, 0, 3},
        RankModeCase{"MinusOne", "<rankMode>-1</rankMode>", RankModeText::kOutOfRange, 0, -1},
        RankModeCase{"Huge", "<rankMode>123456789</rankMode>", RankModeText::kOutOfRange, 0,
                     123456789},
        RankModeCase{"TooManyDigits", "<rankMode>0000000001</rankMode>", RankModeText::kMalformed,
                     0, 0},
        RankModeCase{"Fraction", "<rankMode>1.0</rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"Comma", "<rankMode>1,0</rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"Word", "<rankMode>spread</rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"TrailingWord", "<rankMode>1 x</rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"SignAlone", "<rankMode>-</rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"Empty", "<rankMode></rankMode>", RankModeText::kMalformed, 0, 0},
        RankModeCase{"ChildElement", "<rankMode><v>1</v></rankMode>", RankModeText::kMalformed, 0,
                     0}),
    test::CaseName());

class RankModeTuningTest : public test::TuningFileTest {};

TEST_F(RankModeTuningTest, TuneFrameTakesTheModeWithLamdaAndSilently) {
  // Empties the log first, so that the check at the end sees only what the TuneFrame calls wrote.
  test::ClearLog();
  ImageInfo image{};
  image.deviceType = 1.0f;
  GyroInfo gyro{};
  gyro.deviceName = "Sensor";
  TuningCache cache;
  TuningValues values{kDefaultCalibration, 0.0f};
  const std::string one = Write("one.xml", File("<lamda>1.5</lamda><rankMode>1</rankMode>"));
  ASSERT_EQ(TuneFrame(cache, one.c_str(), &image, &gyro, kCalibrationEntryCount, &values), 0);
  EXPECT_EQ(values.rankMode, kRankByBlurSpread);
  EXPECT_EQ(values.lamda, 1.5f);
  // A later file without the element, and one with a bad one, rank by the score.
  for (const char* params :
       {"<lamda>1.5</lamda>", "<rankMode>7</rankMode>", "<rankMode>x</rankMode>"}) {
    SCOPED_TRACE(params);
    // Set back to the other mode before each call: the expected result then proves that TuneFrame
    // wrote the field and did not just leave it alone.
    values.rankMode = kRankByBlurSpread;
    const std::string path =
        Write(std::string("f") + std::to_string(params[1]) + ".xml", File(params));
    ASSERT_EQ(TuneFrame(cache, path.c_str(), &image, &gyro, kCalibrationEntryCount, &values), 0);
    EXPECT_EQ(values.rankMode, kRankByMotionScore);
  }
  // Covers the unusable elements as well: falling back to the motion score logs nothing here.
  EXPECT_EQ(test::LoggedMessages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace findsharp
