// SPDX-License-Identifier: Apache-2.0
#include <android/log.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "config/CalibrationEntry.h"
#include "recording/RecordingLog.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

using test::EntryText;
using test::LoggedMessages;
using test::TuningXml;
using Messages = std::vector<std::string>;

// Holds what the scan compares in a camera, so a case fits in one braced line; Load spreads it
// over ImageInfo and GyroInfo. The three keys are floats but are cut to whole numbers before they
// are compared: 1.2 and 1.9 are the same key.
struct Camera {
  float deviceType;
  float frontFlag;
  float cameraID;
  // May be null, which matches no entry.
  const char* deviceName;
};

// Entries are written "keys, calibration, words"; the calibration numbers
// tell which entry a camera got.
std::string Entry(const char* keys, int tag, const char* words) {
  // Entry("2 0 1", 2, "SENSOR x") gives "2 0 1 2.5 -2.25 1002 202 1500 96 1 SENSOR x". Tagged(2)
  // holds the same numbers, so the two functions must change together. The fractions are exact in
  // binary, which lets the blocks be compared bit by bit. The tag must not be negative: -1 would
  // write "--1.25", which is no number.
  return std::string(keys) + " " + std::to_string(tag) + ".5 -" + std::to_string(tag) + ".25 " +
         std::to_string(1000 + tag) + " " + std::to_string(200 + tag) + " 1500 96 1 " + words;
}

FindSharpAlgoInfo Tagged(int tag) {
  const float t = static_cast<float>(tag);
  // The text gives 96 once and the block holds it twice, because one number of the entry fills two
  // fields.
  return FindSharpAlgoInfo{t + 0.5f, -(t + 0.25f), 1000.0f + t, 200.0f + t, 1500.0f, 96, 96, 1};
}

bool SameBlock(const FindSharpAlgoInfo& a, const FindSharpAlgoInfo& b) {
  // Compares bytes, not values: 0.0f and -0.0f count as different here.
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::string Describe(const FindSharpAlgoInfo& c) {
  // std::to_string prints six decimals, so 1e-45f and 0.0f both show as 0.000000 although
  // SameBlock tells them apart.
  return "{" + std::to_string(c.mGainX) + ", " + std::to_string(c.mGainY) + ", " +
         std::to_string(c.oisOffsetUs) + ", " + std::to_string(c.gyroOffsetUs) + ", " +
         std::to_string(c.focalLength) + ", " + std::to_string(c.offsetH) + ", " +
         std::to_string(c.offsetW) + ", " + std::to_string(c.oisflag) + "}";
}

// As a macro it reports the line of the test that uses it. Both arguments appear twice, the second
// time only when the check fails, so they should have no side effects.
#define EXPECT_BLOCK(actual, expected)         \
  EXPECT_TRUE(SameBlock((actual), (expected))) \
      << "got " << Describe(actual) << "\nwant " << Describe(expected)

class ParameterSetTest : public test::TuningFileTest {
 protected:
  void SetUp() override {
    // This override hides the base's SetUp, so the base must be called by hand before a test uses
    // dir_.
    test::TuningFileTest::SetUp();
    test::ClearLog();
  }

  int32_t Load(const std::string& path, const Camera& camera) {
    ImageInfo image{};
    image.deviceType = camera.deviceType;
    image.frontFlag = camera.frontFlag;
    image.cameraID = camera.cameraID;
    GyroInfo gyro{};
    gyro.deviceName = camera.deviceName;
    return cores_.LoadCfgFromXml(path.c_str(), &image, &gyro);
  }

  test::Cores cores_;
};

// ---- Which entry a camera gets ----

struct ScanCase {
  // CaseName makes this the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<EntryText> entries;
  Camera camera;
  FindSharpAlgoInfo expected;
};

class EntryScanTest : public ParameterSetTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(EntryScanTest, GivesTheFirstMatchingEntryOrTheDefaults) {
  const ScanCase& c = GetParam();
  ASSERT_EQ(Load(Write("tuning.xml", TuningXml(c.entries, "1.75")), c.camera), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), c.expected);
  EXPECT_EQ(cores_.Tuning().lamda, 1.75f);
  EXPECT_EQ(LoggedMessages(), Messages{}) << "a scan logs nothing";
}

// Entries with keys "2 0 1" and the word "SENSOR" match this camera: its name has eight
// characters, of which the first six are compared.
const Camera kBack{2.0f, 0.0f, 1.0f, "SENSOR01"};

// In NoneMatches each entry misses kBack in one part only: second key, first key, third key, name.
// KeysAreCutTowardZero turns both 1.9 -0.5 0.4 and 1.2 0.4 -0.5 into 1 0 0. In KeysBeyondInt32,
// 3e9 and 5e9 both become INT32_MAX, and -3e9 and -1e20 both INT32_MIN, so unequal keys match.
// OverlongWordNeverMatches uses an empty camera name because a refused word leaves an empty slot;
// only the rule that incomplete entries are dropped prevents a match there.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryScanTest,
    testing::Values(
        ScanCase{"NoEntries", {}, kBack, kDefaultCalibration},
        ScanCase{"NoneMatches",
                 {{0, Entry("2 1 1", 1, "SENSOR x")},
                  {1, Entry("3 0 1", 2, "SENSOR x")},
                  {2, Entry("2 0 0", 3, "SENSOR x")},
                  {3, Entry("2 0 1", 4, "OTHER x")}},
                 kBack,
                 kDefaultCalibration},
        ScanCase{"Matches",
                 {{0, Entry("2 1 1", 1, "SENSOR x")}, {1, Entry("2 0 1", 2, "SENSOR x")}},
                 kBack,
                 Tagged(2)},
        // Entry numbers count, not the order in the file.
        ScanCase{"LowerNumberWins",
                 {{5, Entry("2 0 1", 5, "SENSOR x")}, {2, Entry("2 0 1", 2, "SENSOR x")}},
                 kBack,
                 Tagged(2)},
        ScanCase{"KeysAreCutTowardZero",
                 {{0, Entry("1.9 -0.5 0.4", 1, "SENSOR x")}},
                 Camera{1.2f, 0.4f, -0.5f, "SENSOR"},
                 Tagged(1)},
        ScanCase{"NegativeKeysAreCutTowardZeroToo",
                 {{0, Entry("-1.9 0 0", 1, "SENSOR x")}},
                 Camera{-1.2f, 0.0f, 0.0f, "SENSOR"},
                 Tagged(1)},
        ScanCase{"CutIsNotRounding",
                 {{0, Entry("1.9 0 0", 1, "SENSOR x")}},
                 Camera{2.0f, 0.0f, 0.0f, "SENSOR"},
                 kDefaultCalibration},
        ScanCase{"EightCharacterNameMatchesItsFirstSix",
                 {{0, Entry("2 0 1", 1, "SENSOR01 x")}, {1, Entry("2 0 1", 2, "SENSOR x")}},
                 kBack,
                 Tagged(2)},
        ScanCase{"ShortNameMatchesOnlyItself",
                 {{0, Entry("2 0 1", 1, "ABCDEF x")},
                  {1, Entry("2 0 1", 2, "AB x")},
                  {2, Entry("2 0 1", 3, "ABC x")}},
                 Camera{2.0f, 0.0f, 1.0f, "ABC"},
                 Tagged(3)},
        ScanCase{
            "NameComparedByCase", {{0, Entry("2 0 1", 1, "sensor x")}}, kBack, kDefaultCalibration},
        ScanCase{"NullNameMatchesNothing",
                 {{0, Entry("2 0 1", 1, "SENSOR x")}},
                 Camera{2.0f, 0.0f, 1.0f, nullptr},
                 kDefaultCalibration},
        ScanCase{"Entry26IsTheLast",
                 {{27, Entry("2 0 1", 27, "SENSOR x")}, {26, Entry("2 0 1", 26, "SENSOR x")}},
                 kBack,
                 Tagged(26)},
        ScanCase{"Entry27IsNeverRead",
                 {{27, Entry("2 0 1", 27, "SENSOR x")}},
                 kBack,
                 kDefaultCalibration},
        ScanCase{"GridAndModeAreCutTowardZero",
                 {{0, "2 0 1 0.5 -0.5 -1000 -100 1400 120.7 2.9 SENSOR x"}},
                 kBack,
                 FindSharpAlgoInfo{0.5f, -0.5f, -1000.0f, -100.0f, 1400.0f, 120, 120, 2}},
        ScanCase{"NegativeGridAndModeAreCutTowardZero",
                 {{0, "2 0 1 0.5 -0.5 -1000 -100 1400 -120.7 -2.9 SENSOR x"}},
                 kBack,
                 FindSharpAlgoInfo{0.5f, -0.5f, -1000.0f, -100.0f, 1400.0f, -120, -120, -2}},
        // Conversions of numbers beyond int32 are pinned to its ends.
        ScanCase{
            "AbsurdNumbers",
            {{0, "2e0 0 1 3e38 -3e38 1e-45 0 0 1e30 -1e30 SENSOR x"}},
            kBack,
            FindSharpAlgoInfo{3e38f, -3e38f, 1e-45f, 0.0f, 0.0f, INT32_MAX, INT32_MAX, INT32_MIN}},
        ScanCase{"KeysBeyondInt32",
                 {{0, Entry("3e9 -3e9 1", 1, "SENSOR x")}},
                 Camera{5e9f, -1e20f, 1.0f, "SENSOR"},
                 Tagged(1)},
        ScanCase{"NaNCameraIsCutToZero",
                 {{0, Entry("0 0 1", 1, "SENSOR x")}},
                 Camera{NAN, -NAN, 1.0f, "SENSOR"},
                 Tagged(1)},
        // A word that does not fit its slot is refused; the entry is incomplete.
        ScanCase{"OverlongWordNeverMatches",
                 {{0, Entry("2 0 1", 1, (std::string(100, 'S') + " x").c_str())}},
                 Camera{2.0f, 0.0f, 1.0f, ""},
                 kDefaultCalibration}),
    test::CaseName());

// ---- Entries whose own text is short ----

class IncompleteEntryTest : public ParameterSetTest,
                            public testing::WithParamInterface<ScanCase> {};

// The slots keep what the entry before left in them (zeros before the first
// entry); a short entry must not be matched on those leftovers.
TEST_P(IncompleteEntryTest, NeverMatchesOnLeftoversOfTheEntryBefore) {
  const ScanCase& c = GetParam();
  ASSERT_EQ(Load(Write("tuning.xml", TuningXml(c.entries)), c.camera), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), c.expected);
}

// Keys 9 9 9 keep entry 0 from matching while it fills the slots with a full set of numbers and
// "SENSOR". Entry 1 then has the right keys but stops short; Tagged(3) means the scan skipped it
// and went on to entry 2. In OverflowingNumber 1e39 is beyond the float range and ends the entry
// like "oops" does, and with no later entry the defaults remain. ZerosWithoutWords has all ten
// numbers and equals its camera throughout, so the missing word alone rules it out.
INSTANTIATE_TEST_SUITE_P(
    Entries, IncompleteEntryTest,
    testing::Values(
        // Entry 1 would match with entry 0's word.
        ScanCase{"WordMissing",
                 {{0, Entry("9 9 9", 1, "SENSOR x")},
                  {1, "2 0 1 0.1 0.2 3 4 1000 64 0"},
                  {2, Entry("2 0 1", 3, "SENSOR x")}},
                 kBack,
                 Tagged(3)},
        // Entry 1 would match with entry 0's remaining numbers.
        ScanCase{
            "NumbersMissing",
            {{0, Entry("9 9 9", 1, "SENSOR x")}, {1, "2 0 1"}, {2, Entry("2 0 1", 3, "SENSOR x")}},
            kBack,
            Tagged(3)},
        // Entry 1 stops at a token that is no number; what follows it would
        // match with entry 0's word.
        ScanCase{"NumberSpoiled",
                 {{0, Entry("9 9 9", 1, "SENSOR x")},
                  {1, "2 0 1 0.1 oops 3 4 1000 64 0 SENSOR x"},
                  {2, Entry("2 0 1", 3, "SENSOR x")}},
                 kBack,
                 Tagged(3)},
        ScanCase{"OverflowingNumber",
                 {{0, Entry("9 9 9", 1, "SENSOR x")}, {1, "2 0 1 0.1 1e39 3 4 1000 64 0 SENSOR x"}},
                 kBack,
                 kDefaultCalibration},
        // Before the first entry the number slots are zero and the words empty.
        ScanCase{"ZerosWithoutWords",
                 {{0, "0 0 0 0 0 0 0 0 0 0"}},
                 Camera{0.0f, 0.0f, 0.0f, ""},
                 kDefaultCalibration},
        ScanCase{"ElementWithoutText",
                 {{0, "<Inner>2 0 1</Inner>"}, {1, Entry("2 0 1", 2, "SENSOR x")}},
                 kBack,
                 Tagged(2)},
        // The second word is never used, so it may be left out.
        ScanCase{"SecondWordOptional", {{0, Entry("2 0 1", 1, "SENSOR")}}, kBack, Tagged(1)}),
    test::CaseName());

// ---- Across calls ----

TEST_F(ParameterSetTest, EveryCallScansFromTheFirstEntry) {
  const std::string path = Write(
      "tuning.xml",
      TuningXml({{3, Entry("2 0 3", 3, "SENSOR x")}, {5, Entry("2 0 5", 5, "SENSOR x")}}, "1.5"));
  ASSERT_EQ(Load(path, Camera{2.0f, 0.0f, 5.0f, "SENSOR"}), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), Tagged(5));
  ASSERT_EQ(Load(path, Camera{2.0f, 0.0f, 3.0f, "SENSOR"}), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), Tagged(3));
  ASSERT_EQ(Load(path, Camera{2.0f, 0.0f, 4.0f, "SENSOR"}), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), kDefaultCalibration);
  EXPECT_EQ(LoggedMessages(), Messages{});
}

TEST_F(ParameterSetTest, ThousandsOfEntriesOnlyTheFirst27Count) {
  std::vector<EntryText> entries;
  for (int i = 0; i < 5000; ++i) {
    entries.push_back({i, Entry(i == 4000 ? "2 0 1" : "7 7 7", i % 100, "SENSOR x")});
  }
  const std::string path = Write("tuning.xml", TuningXml(entries));
  ASSERT_EQ(Load(path, kBack), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), kDefaultCalibration);
  ASSERT_EQ(Load(path, Camera{7.0f, 7.0f, 7.0f, "SENSOR"}), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), Tagged(0));
}

// ---- lamda ----

struct LamdaCase {
  const char* name;
  std::string xml;
  // Compared exactly, so text and literal must round to the same float, as "1.1" and 1.1f do.
  float expected;
};

class LamdaTest : public ParameterSetTest, public testing::WithParamInterface<LamdaCase> {};

TEST_P(LamdaTest, ComesFromTheFileOrDefaultsTo1Point25) {
  ASSERT_EQ(Load(Write("tuning.xml", GetParam().xml), kBack), 0);
  EXPECT_EQ(cores_.Tuning().lamda, GetParam().expected);
  EXPECT_EQ(LoggedMessages(), Messages{});
}

// Missing leaves the element out, since TuningXml gets no lamda; Empty writes it without text. The
// value 3 marks elements that must not be taken, so a 3 in a failure shows that the lookup went to
// the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Files, LamdaTest,
    testing::Values(
        LamdaCase{"FromFile", TuningXml({}, " 2.5e0 "), 2.5f},
        LamdaCase{"WithoutEntries",
                  "<Config><QP_XML_BestFrame_PARAMS><lamda>1.1</lamda></QP_XML_BestFrame_PARAMS>"
                  "</Config>",
                  1.1f},
        LamdaCase{"Missing", TuningXml({}), 1.25f}, LamdaCase{"Empty", TuningXml({}, ""), 1.25f},
        LamdaCase{"NotANumber", TuningXml({}, "wide"), 1.25f},
        LamdaCase{"FirstOfTwo",
                  "<Config><QP_XML_BestFrame_PARAMS><lamda>1.5</lamda><lamda>3</lamda>"
                  "</QP_XML_BestFrame_PARAMS></Config>",
                  1.5f},
        // Only the first element named QP_XML_BestFrame_PARAMS is searched.
        LamdaCase{"SecondParentNotSearched",
                  "<Config><QP_XML_BestFrame_PARAMS/><QP_XML_BestFrame_PARAMS><lamda>3</lamda>"
                  "</QP_XML_BestFrame_PARAMS></Config>",
                  1.25f},
        LamdaCase{"OtherRootName",
                  "<Tuning><QP_XML_BestFrame_PARAMS><lamda>3</lamda></QP_XML_BestFrame_PARAMS>"
                  "</Tuning>",
                  1.25f}),
    test::CaseName());

// ---- Failures ----

const Messages kLoadFailed = {"E LoadCfgFromXml: LoadCfgFromXml mXmlConfig.LoadConfig failed"};

TEST_F(ParameterSetTest, UnusableFileFailsWith255AndKeepsTheLastParameters) {
  const std::string good =
      Write("tuning.xml", TuningXml({{0, Entry("2 0 1", 4, "SENSOR x")}}, "1.5"));
  ASSERT_EQ(Load(good, kBack), 0);
  const FindSharpAlgoInfo before = cores_.CalibrationBlock();
  EXPECT_BLOCK(before, Tagged(4));

  const std::string malformed = Write("malformed.xml", "<Config><Full_of_view_Params>");
  const std::string empty = Write("empty.xml", "");
  const std::string noElement = Write("comment.xml", "<?xml version=\"1.0\"?><!-- none -->");
  const std::string tooLong = WriteAtPathLength(256, TuningXml({}, "9"));
  const std::string paths[] = {PathOf("missing.xml"), malformed, empty, noElement, tooLong};
  for (const std::string& path : paths) {
    test::ClearLog();
    EXPECT_EQ(Load(path, Camera{0.0f, 0.0f, 0.0f, "X"}), 255) << path;
    EXPECT_EQ(LoggedMessages(), kLoadFailed) << path;
    EXPECT_BLOCK(cores_.CalibrationBlock(), before);
    EXPECT_EQ(cores_.Tuning().lamda, 1.5f) << path;
  }
}

// A path the reader refuses before reading names its cause in a line of its
// own, before the usual failure line.
TEST_F(ParameterSetTest, RefusedFileNamesTheCauseAndFailsWith255) {
  const std::string good =
      Write("tuning.xml", TuningXml({{0, Entry("2 0 1", 4, "SENSOR x")}}, "1.5"));
  ASSERT_EQ(Load(good, kBack), 0);
  const FindSharpAlgoInfo before = cores_.CalibrationBlock();
  const std::string oversize = Write("big.xml", std::string(4 * 1024 * 1024 + 7, ' '));
  const std::pair<std::string, std::string> cases[] = {
      {dir_, "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {oversize, "is 4194311 bytes, more than 4194304"}};
  for (const auto& [path, cause] : cases) {
    test::ClearLog();
    EXPECT_EQ(Load(path, kBack), 255) << path;
    EXPECT_EQ(LoggedMessages(),
              (Messages{"E LoadCfgFromXml: tuning file " + path + " " + cause, kLoadFailed[0]}))
        << path;
    EXPECT_BLOCK(cores_.CalibrationBlock(), before);
  }
}

TEST_F(ParameterSetTest, NullPathFailsWith255) {
  ImageInfo image{};
  GyroInfo gyro{};
  EXPECT_EQ(cores_.LoadCfgFromXml(nullptr, &image, &gyro), 255);
  EXPECT_EQ(LoggedMessages(), kLoadFailed);
  // The construction values stay.
  EXPECT_EQ(cores_.Tuning().lamda, 0.0f);
  EXPECT_EQ(cores_.Tuning().calibration.oisOffsetUs, 0.0f);
}

TEST_F(ParameterSetTest, DeeplyNestedFileFailsWith255) {
  std::string xml = "<Config>";
  // The elements are never closed, so the text is malformed as well as deep; it must end in the
  // usual failure and not exhaust the stack.
  for (int i = 0; i < 50000; ++i) xml += "<n>";
  EXPECT_EQ(Load(Write("deep.xml", xml), kBack), 255);
  EXPECT_EQ(LoggedMessages(), kLoadFailed);
}

// A failed load forgets the document: naming the good file again reads it again.
TEST_F(ParameterSetTest, FailedLoadThenSamePathReadsTheFileAgain) {
  const std::string path = Write("tuning.xml", TuningXml({{0, Entry("2 0 1", 1, "SENSOR x")}}));
  ASSERT_EQ(Load(path, kBack), 0);
  EXPECT_EQ(Load(PathOf("missing.xml"), kBack), 255);
  Write("tuning.xml", TuningXml({{0, Entry("2 0 1", 2, "SENSOR x")}}));
  ASSERT_EQ(Load(path, kBack), 0);
  EXPECT_BLOCK(cores_.CalibrationBlock(), Tagged(2));
}

}  // namespace
}  // namespace findsharp
