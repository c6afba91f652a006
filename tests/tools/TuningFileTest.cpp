// SPDX-License-Identifier: Apache-2.0
// check-tuning reads a tuning file with the library's own reading code: the
// entry it names for a camera must be the one whose calibration the library
// hands out, and the entries that can never be chosen must be told apart.
#include <cstring>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/InputError.h"
#include "burst/TuningFile.h"
#include "replay/LibraryApi.h"
#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

constexpr char kTuning[] = R"(<Config>
  <Full_of_view_Params>
    <param0>0 0 0 0.5 -0.5 -1000 -100 2000 120.7 2.9 abcdef first</param0>
    <param1>0 0 0 0.7 -0.7 -1000 -100 2000 100 2 abcdef same_keys</param1>
    <param2>1 0 0 0.3 -0.3 -900 -90 1000 80</param2>
    <param3>1.9 -0.5 3 0.1 -0.1 -800 -80 900 60 0 xyz w</param3>
    <param4>2 0 0 0.1 0.1 0 0 500 50 0 toolongname w</param4>
    <param5>2 0 1 0.2 0.2 0 0 600 40 1 abc w</param5>
    <param5>3 3 3 0.2 0.2 0 0 600 40 1 abc second</param5>
    <param27>4 4 4 0.1 0.1 0 0 500 50 0 abc w</param27>
    <param03>4 4 4 0.1 0.1 0 0 500 50 0 abc w</param03>
  </Full_of_view_Params>
  <Full_of_view_Params>
    <param6>5 5 5 0.1 0.1 0 0 500 50 0 abc w</param6>
  </Full_of_view_Params>
  <QP_XML_BestFrame_PARAMS>
    <lamda>1.5</lamda>
    <lamda>2</lamda>
  </QP_XML_BestFrame_PARAMS>
</Config>
)";

class TuningFileFixture : public testing::Test {
 protected:
  // GoogleTest calls this once, before the suite's first test, so the logger is in place before
  // these tests load a file.
  static void SetUpTestSuite() { InstallLibraryLogger(LogOptions{true}); }

  // Must stay declared before path, whose initializer already writes into this folder.
  test::ScratchFolder folder;
  const std::string path = folder.Write("tuning.xml", kTuning);
};

TEST_F(TuningFileFixture, ReportsEveryEntryAndWhySomeAreNeverChosen) {
  const TuningFile tuning(path);
  const std::vector<EntryReport>& entries = tuning.entries();
  ASSERT_EQ(entries.size(), 27u);
  // Entries run from param0 to param26. param6 stands only in the second Full_of_view_Params,
  // which is not read, so it counts as not found.
  for (int i = 0; i < 27; ++i) EXPECT_EQ(entries[i].found, i <= 5) << "param" << i;

  EXPECT_TRUE(entries[0].neverChosen.empty());
  EXPECT_EQ(entries[0].line, 3);
  // The ninth number, 120.7, is cut to 120 and fills both offsetH and offsetW; the tenth, 2.9,
  // becomes oisflag 2.
  EXPECT_EQ(entries[0].calibration.offsetH, 120);
  EXPECT_EQ(entries[0].calibration.offsetW, 120);
  EXPECT_EQ(entries[0].calibration.oisflag, 2);
  // param1 repeats param0's three leading numbers and its name abcdef. The earlier entry wins, so
  // param1's other calibration can never be handed out.
  EXPECT_NE(entries[1].neverChosen.find("same keys as param0"), std::string::npos);
  EXPECT_FALSE(entries[2].complete);
  // param2 stops after the grid cell 80, with neither an oisflag nor a name.
  EXPECT_EQ(entries[2].numbersRead, 9);
  EXPECT_NE(entries[2].neverChosen.find("incomplete text (9 of 10 numbers"), std::string::npos)
      << entries[2].neverChosen;
  EXPECT_TRUE(entries[3].neverChosen.empty());
  // A camera's name is cut to six characters before the comparison, so it can never equal the
  // eleven of toolongname.
  EXPECT_NE(entries[4].neverChosen.find("longer than 6"), std::string::npos);
  EXPECT_TRUE(entries[5].neverChosen.empty());

  std::vector<std::pair<std::string, int>> unread;
  for (const UnreadElement& element : tuning.unread()) {
    unread.emplace_back(element.name, element.line);
  }
  // In file order: a repeated param5, an index past 26, a spelling other than param3, the second
  // section and the second lamda. The second section is reported as a whole, without a line for
  // the param6 inside it.
  const std::vector<std::pair<std::string, int>> expected = {
      {"param5", 9}, {"param27", 10}, {"param03", 11}, {"Full_of_view_Params", 13}, {"lamda", 18}};
  EXPECT_EQ(unread, expected);
  // The first lamda counts. 1.5 has an exact float value, so plain equality is enough.
  EXPECT_EQ(tuning.lamda(), 1.5f);
  EXPECT_TRUE(tuning.lamdaFromFile());
}

TEST_F(TuningFileFixture, LamdaFallsBackToTheDefault) {
  const std::string bare = folder.Write("bare.xml", "<Config><x>1</x></Config>");
  const TuningFile tuning(bare);
  EXPECT_EQ(tuning.lamda(), 1.25f);
  EXPECT_FALSE(tuning.lamdaFromFile());
  for (const EntryReport& entry : tuning.entries()) EXPECT_FALSE(entry.found);
}

TEST_F(TuningFileFixture, FileTheLibraryCannotLoadIsAnInputError) {
  // An element left open, a comment without any element, and an empty file. Each turn overwrites
  // the same broken.xml.
  for (const std::string& text :
       {std::string("<Config><a>1</a>"), std::string("<!-- none -->"), std::string("")}) {
    const std::string broken = folder.Write("broken.xml", text);
    EXPECT_THROW(TuningFile tuning(broken), InputError) << text;
  }
  EXPECT_THROW(TuningFile tuning(folder.path() + "/absent.xml"), InputError);
}

// The calibration that the library's second pass reports for a camera.
FindSharpAlgoInfo LibraryCalibration(const std::string& tuning, const ImageInfo& camera,
                                     const char* deviceName) {
  const LibraryEntryPoints& functions = LibraryFunctions();
  if (functions.processSecond == nullptr) return {};
  // Only the camera's keys matter to the caller; the size, times and samples below just give the
  // pass a frame to work on. The samples lie 10000 us before and 20000 us after the frame time, so
  // they span the 10000 us exposure on either side of it.
  ImageInfo imageInfo = camera;
  imageInfo.imageW = 400;
  imageInfo.imageH = 300;
  imageInfo.exposureTimeUs = 10000;
  imageInfo.frameTimeUs = 1000000;
  SensorSample gyro[2] = {{990000, 0.01f, 0.01f, 0.01f}, {1020000, 0.01f, 0.01f, 0.01f}};
  GyroInfo gyroInfo{deviceName, gyro, 2};
  OisInfo oisInfo{nullptr, nullptr, 0};
  FindSharpProcessInput input{tuning.c_str(), &imageInfo, &gyroInfo, &oisInfo};
  FindSharpProcessOutput output{};
  // The fill pattern keeps a field that the library leaves unwritten from passing for a zero that
  // it wrote.
  std::memset(&output, 0x5A, sizeof(output));
  FindSharpProcessParam param{&input, &output};
  LibraryHandle handle(false);
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(functions.processSecond(handle.get(), &param), 0);
  return output.algoInfo;
}

TEST_F(TuningFileFixture, EntryForACameraIsTheLibrarysChoice) {
  // Without this entry point LibraryCalibration returns a zeroed calibration, and the comparison
  // below would mean nothing.
  if (LibraryFunctions().processSecond == nullptr) {
    GTEST_SKIP() << "the library does not export FindsharpframeProcessSencond";
  }
  // The numbers are cut towards zero before they are compared: 1.2, -0.4, 3.7 become 1, 0, 3, and
  // so do param3's 1.9, -0.5, 3. The name must then match in full, not as a prefix: xyzw does not
  // find xyz. A null name finds no entry.
  const struct {
    float deviceType, frontFlag, cameraID;
    const char* deviceName;
    int entry;  // -1: the defaults
  } cameras[] = {
      {0, 0, 0, "abcdefgh", 0},  // the name is cut after six characters
      {0.9f, 0, 0.5f, "abcdef", 0},  {1, 0, 0, "abcdef", -1},  // param2 is incomplete
      {1.2f, -0.4f, 3.7f, "xyz", 3}, {1, 0, 3, "xyzw", -1},   {2, 0, 1, "abc", 5},
      {2, 0, 0, "toolon", -1},  // param4's word has more than six characters
      {0, 0, 0, nullptr, -1},        {3, 3, 3, "abc", -1},  // only in the second param5
      {4, 4, 4, "abc", -1},                                 // param27 and param03
      {5, 5, 5, "abc", -1},                                 // in the second Full_of_view_Params
  };
  const TuningFile tuning(path);
  for (const auto& camera : cameras) {
    ImageInfo imageInfo{};
    imageInfo.deviceType = camera.deviceType;
    imageInfo.frontFlag = camera.frontFlag;
    imageInfo.cameraID = camera.cameraID;
    const CameraMatch match = tuning.EntryFor(imageInfo, camera.deviceName);
    const std::string label = std::to_string(camera.deviceType) + "," +
                              std::to_string(camera.cameraID) + "," +
                              (camera.deviceName ? camera.deviceName : "(null)");
    EXPECT_EQ(match.entry.value_or(-1), camera.entry) << label;
    const FindSharpAlgoInfo library = LibraryCalibration(path, imageInfo, camera.deviceName);
    // Compares bytes, so the values must be identical, not just close. Where no entry matches,
    // both sides must still give the same defaults.
    EXPECT_EQ(std::memcmp(&library, &match.calibration, sizeof(library)), 0) << label;
  }
}

}  // namespace
}  // namespace findsharp::tool

namespace findsharp::tool {
namespace {

TEST_F(TuningFileFixture, UnusableRankModeIsAFindingAndRanksByTheScore) {
  // Unlike the numbers of an entry, 1.5 is not cut to 1 but refused. A refused text gives mode 0,
  // the same as a plain "0", so only the finding tells them apart.
  const struct {
    const char* text;
    const char* message;  // null: no finding
    int32_t rankMode;
  } cases[] = {
      {"1", nullptr, 1},
      {"0", nullptr, 0},
      {"2", nullptr, 2},
      {"3", "rankMode 3: not 0, 1 or 2, so the frames are ranked by the motion score (rankMode 0)",
       0},
      {"1.5",
       "rankMode \"1.5\": not a whole number, so the frames are ranked by the motion score "
       "(rankMode 0)",
       0},
      {"",
       "rankMode \"\": not a whole number, so the frames are ranked by the motion score "
       "(rankMode 0)",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string rankPath = folder.Write(
        "rank.xml", std::string("<Config>\n<QP_XML_BestFrame_PARAMS>\n<lamda>1.25</lamda>\n"
                                "<rankMode>") +
                        c.text + "</rankMode>\n</QP_XML_BestFrame_PARAMS>\n</Config>\n");
    const TuningFile tuning(rankPath);
    EXPECT_EQ(tuning.rankMode().rankMode, c.rankMode);
    std::vector<TuningFinding> ranked;
    // Keeps the findings on rankMode alone, so that others about this small file, which has no
    // calibration entries, do not disturb the count.
    for (const TuningFinding& finding : tuning.Findings()) {
      if (finding.where == "rankMode") ranked.push_back(finding);
    }
    if (c.message == nullptr) {
      EXPECT_TRUE(ranked.empty());
    } else {
      ASSERT_EQ(ranked.size(), 1u);
      EXPECT_EQ(ranked[0].line, 4);
      EXPECT_EQ(ranked[0].message, c.message);
    }
  }
}

}  // namespace
}  // namespace findsharp::tool
