// SPDX-License-Identifier: Apache-2.0
// Frame lists: start times to the microsecond (and nanosecond), exposure and
// readout in any one unit; every fault named by file, line and field.
#include <optional>

#include <gtest/gtest.h>

#include "RecordingFiles.h"
#include "recordings/FrameList.h"
#include "recordings/RecordingError.h"

namespace findsharp::recordings {
namespace {

TEST(FrameListTest, ReadsNanosecondsToMicrosecondsAndKeepsTheNanoseconds) {
  test::ScratchFiles files;
  const std::string path = files.Write("frames.csv",
                                       "start_ns,exposure_ns,readout_ns,frame_no\n"
                                       "1000000000499,20000000,16000500,7\n"
                                       "\n"
                                       "1000033333500,19999999,16000000,8\n");
  // No unit is passed, so it has to come from the _ns suffixes in the header.
  const FrameList list = ReadFrameList(path, std::nullopt);
  EXPECT_EQ(list.unit, TimeUnit::kNanoseconds);
  ASSERT_EQ(list.frames.size(), 2u);
  // 1000000000499 ns is 1000000000.499 us and rounds down; startNs still holds the 499 that the
  // rounding drops.
  EXPECT_EQ(list.frames[0].startUs, 1000000000);
  EXPECT_EQ(list.frames[0].startNs, 1000000000499);
  EXPECT_EQ(list.frames[0].exposureUs, 20000);
  // Unlike the start and the exposure, the readout keeps its fraction: 16000500 ns is 16000.5 us,
  // which a float holds exactly.
  EXPECT_EQ(list.frames[0].readoutUs, 16000.5f);
  EXPECT_EQ(list.frames[0].frameNo, 7);
  EXPECT_EQ(list.frames[0].line, 2);
  EXPECT_EQ(list.frames[1].startUs, 1000033334);  // .5 rounds away from zero
  // 19999999 ns is 19999.999 us, so the exposure is rounded to the nearest microsecond; cutting it
  // off would give 19999.
  EXPECT_EQ(list.frames[1].exposureUs, 20000);
  EXPECT_EQ(list.frames[1].line, 4);
}

TEST(FrameListTest, TakesTheGivenUnitForBareNamesAndLeavesOutWhatIsNotThere) {
  test::ScratchFiles files;
  const std::string path = files.Write("frames.csv", "start\n1.5\n2.25\n");
  // The bare name "start" carries no suffix, so the unit argument decides: 1.5 ms becomes 1500 us
  // and 1500000 ns.
  const FrameList list = ReadFrameList(path, TimeUnit::kMilliseconds);
  ASSERT_EQ(list.frames.size(), 2u);
  EXPECT_EQ(list.frames[0].startUs, 1500);
  EXPECT_EQ(list.frames[0].startNs, 1500000);
  EXPECT_EQ(list.frames[1].startUs, 2250);
  // Absent columns stay empty instead of becoming 0, so a caller can tell "not given" from a real
  // zero.
  EXPECT_FALSE(list.frames[0].exposureUs.has_value());
  EXPECT_FALSE(list.frames[0].readoutUs.has_value());
  EXPECT_FALSE(list.frames[0].frameNo.has_value());
}

// Spreadsheets write semicolons or tabs between fields; the header says which.
TEST(FrameListTest, TakesTheDelimiterFromTheHeader) {
  // The third text has a space after each comma, in the header as well as in the rows, so names
  // and numbers must both be read without it.
  for (const char* text :
       {"start_ms;exposure_ms\n1.5;2\n2.25;2\n", "start_ms\texposure_ms\n1.5\t2\n2.25\t2\n",
        "start_ms, exposure_ms\n1.5, 2\n2.25, 2\n"}) {
    test::ScratchFiles files;
    const FrameList list = ReadFrameList(files.Write("frames.csv", text), std::nullopt);
    ASSERT_EQ(list.frames.size(), 2u) << text;
    EXPECT_EQ(list.frames[1].startUs, 2250) << text;
    EXPECT_EQ(list.frames[1].exposureUs, 2000) << text;
  }
}

TEST(FrameListTest, ReadsMicrosecondReadoutsStraightIntoTheFloat) {
  test::ScratchFiles files;
  // 16000.123 as a float has the shortest text 16000.123; so has its
  // neighbour 16000.124 (one float step away), which a round to whole
  // nanoseconds would not keep apart from it.
  const std::string path =
      files.Write("frames.csv", "start_us,readout_us\n10,16000.123\n20,16000.124\n");
  const FrameList list = ReadFrameList(path, std::nullopt);
  EXPECT_EQ(list.frames[0].readoutUs, 16000.123f);
  EXPECT_EQ(list.frames[1].readoutUs, 16000.124f);
}

// One faulty list and the error it must raise. The line counts from 1 with the header, and 0
// stands for a fault of the file as a whole. The field is a column name as the header spells it,
// "header" for a fault of the header itself, or empty when no single column is to blame.
struct BadListCase {
  // Also the test's name suffix in GoogleTest, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  const char* text;
  // The unit passed to ReadFrameList; empty leaves it to the column suffixes.
  std::optional<TimeUnit> unit;
  int line;
  const char* field;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadListCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadListCase& c, std::ostream* out) { *out << c.name; }

class BadFrameListTest : public testing::TestWithParam<BadListCase> {};

TEST_P(BadFrameListTest, NamesTheFileLineAndField) {
  const BadListCase& c = GetParam();
  test::ScratchFiles files;
  const std::string path = files.Write("frames.csv", c.text);
  try {
    ReadFrameList(path, c.unit);
    // Reached only if the list was read without an error. An exception of another type passes the
    // handler below, and GoogleTest reports it as a failure.
    FAIL() << "accepted";
  } catch (const RecordingError& error) {
    EXPECT_EQ(error.file(), path);
    EXPECT_EQ(error.line(), c.line) << error.what();
    EXPECT_EQ(error.field(), c.field) << error.what();
    // File, line and field must match exactly, but the message need only contain the given piece,
    // so its wording around that piece may change.
    EXPECT_NE(error.message().find(c.message), std::string::npos) << error.what();
  }
}

constexpr std::optional<TimeUnit> kNone = std::nullopt;
constexpr std::optional<TimeUnit> kUs = TimeUnit::kMicroseconds;

INSTANTIATE_TEST_SUITE_P(
    Lists, BadFrameListTest,
    testing::Values(
        BadListCase{"Empty", "", kNone, 0, "header", "empty file"},
        BadListCase{"HeaderAlone", "start_us\n", kNone, 0, "", "no frames"},
        BadListCase{"MixedUnitsBetweenColumns", "start_ns,exposure_us\n1,1\n", kNone, 1,
                    "exposure_us", "mixed units: 'start_ns' is in ns, 'exposure_us' in us"},
        BadListCase{"MixedUnitsAgainstTheGivenOne", "start_ns\n1\n", kUs, 1, "start_ns",
                    "mixed units: the column is in ns, the unit given is us"},
        BadListCase{"BareNameWithoutUnit", "start\n1\n", kNone, 1, "start", "no unit"},
        BadListCase{"UnknownColumn", "start_us,exposre_us\n1,1\n", kNone, 1, "header",
                    "unknown column 'exposre_us'"},
        BadListCase{"UnknownUnitSuffix", "start_min\n1\n", kNone, 1, "header",
                    "unknown column 'start_min'"},
        BadListCase{"MissingStart", "exposure_us\n1\n", kNone, 1, "header",
                    "missing column: start"},
        BadListCase{"StartTwice", "start_us,start_ns\n1,1\n", kNone, 1, "start_ns",
                    "a second start column"},
        BadListCase{"MissingField", "start_us,exposure_us\n1,2\n3\n", kNone, 3, "exposure_us",
                    "missing"},
        BadListCase{"TooManyFields", "start_us\n1,2\n", kNone, 2, "", "2 fields"},
        BadListCase{"NegativeStart", "start_us\n-1\n", kNone, 2, "start_us", "0 or more"},
        BadListCase{"StartNotANumber", "start_us\n12:00\n", kNone, 2, "start_us", "got '12:00'"},
        BadListCase{"StartsDoNotIncrease", "start_us\n5\n5\n", kNone, 3, "start_us",
                    "5 us is not after 5 us on line 2"},
        BadListCase{"LastLineCutShort", "start_ms\n5\n6", kNone, 3, "", "cut short"},
        BadListCase{"StartsGoBack", "start_ms\n5\n4.999\n", kNone, 3, "start_ms",
                    "start times must increase"},
        BadListCase{"StartBeyond64BitNanoseconds", "start_s\n10000000000\n", kNone, 2, "start_s",
                    "out of range"},
        BadListCase{"ExposureBeyond32Bits", "start_us,exposure_s\n", kNone, 1, "exposure_s",
                    "mixed units"},
        BadListCase{"ExposureTooLong", "start_s,exposure_s\n1,2148\n", kNone, 2, "exposure_s",
                    "more than 2^31 - 1"},
        BadListCase{"FrameNo255", "start_us,frame_no\n1,255\n", kNone, 2, "frame_no",
                    "other than 255"},
        BadListCase{"FrameNoFraction", "start_us,frame_no\n1,1.5\n", kNone, 2, "frame_no",
                    "integer"},
        BadListCase{"FrameNoTwice", "start_us,frame_no\n1,3\n2,3\n", kNone, 3, "frame_no",
                    "3 is given twice"},
        BadListCase{"ElevenFrames", "start_us\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", kNone, 12, "",
                    "more than 10 frames"}),
    [](const testing::TestParamInfo<BadListCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace findsharp::recordings
