// SPDX-License-Identifier: Apache-2.0
// The tuning file's rankMode through the exported first pass: absent, 0 or
// unusable, the burst is ranked as it always was, log line for log line; 1
// ranks it by the blur spread, and a frame the spread cannot measure by its
// motion score, with a warning; 2, without the RAW frames of the eye-open
// pass, by the blur spread, with a warning.
#include <algorithm>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "passes/PassFrames.h"
#include "recording/RecordingLog.h"
#include "support/FrameRecords.h"
#include "support/LogAssertions.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

using test::FrameRecords;
using test::Messages;
using test::TakeMessages;

constexpr uint64_t kCaptureTime = 5000000000ull;
constexpr int64_t kFrameTimeUs = 1000000;
constexpr int32_t kExposureUs = 40000;
constexpr uint64_t kStepUs = 250;
constexpr int kSamples = 600;  // from 0.1 s before the frame time
constexpr uint64_t kFirstUs = kFrameTimeUs - 100000;
constexpr char kDeviceName[] = "SensorAB";

// 10-pixel cells: 32 slices of 1.25 ms over the 40 ms exposure.
std::string TuningText(const char* rankElement, int32_t cell = 10) {
  test::TuningEntry entry;
  entry.device = "Sensor";
  entry.cell = cell;
  std::string xml = test::TuningXml({{0, entry.Text()}}, "1.25");
  if (rankElement != nullptr) {
    const std::string close = "</lamda>";
    xml.insert(xml.find(close) + close.size(), std::string("\n    ") + rankElement);
  }
  return xml;
}

// A 320 x 320 frame at the request (lag 0), 40 ms exposure, 1 ms readout.
FrameRecords MakeFrame(int32_t frameNo, int32_t width = 320, int32_t height = 320) {
  FrameRecords frame(width, height);
  frame.Number(frameNo)
      .Timing(kFrameTimeUs, kExposureUs, 1000.0f)
      .Camera(1.0f, 0.0f, 0.0f, "SensorAB")
      .Lag(kCaptureTime, 0);
  return frame;
}

// A steady turn about X: a straight smear of about 8 px.
FrameRecords Smear(int32_t frameNo) {
  FrameRecords frame = MakeFrame(frameNo);
  frame.SteadyTurn(kFirstUs, kStepUs, kSamples, 0.15f, 0.0f, 0.0f);
  return frame;
}

// Still but for a jerk of 2.5 ms in the middle of the exposure, out about
// 14 px and back: a larger box than the smear's and far less blur.
FrameRecords Jerk(int32_t frameNo) {
  FrameRecords frame = MakeFrame(frameNo);
  // A roll too slow to move anything keeps the samples from reading as
  // missing.
  frame.SteadyTurn(kFirstUs, kStepUs, kSamples, 0.0f, 0.0f, 1e-5f);
  // The first rate sets the angle the others add to: away from the 0 that
  // reads as no sample.
  frame.gyro[0].x = 1.0f;
  const uint64_t jerk = kFrameTimeUs - 20000;
  for (SensorSample& sample : frame.gyro) {
    if (sample.timestampUs >= jerk && sample.timestampUs < jerk + 1250) sample.x = 8.64f;
    if (sample.timestampUs >= jerk + 1250 && sample.timestampUs < jerk + 2500) sample.x = -8.64f;
  }
  return frame;
}

class RankModeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FindsharpframeInit(&handle_, nullptr, 0), 1);
    test::ClearLog();
  }
  void TearDown() override { FindsharpframeDeinit(&handle_); }

  // The burst's frames through the first pass; the last call's result.
  int Run(const std::string& tuning, std::vector<FrameRecords> frames) {
    int result = -1;
    for (FrameRecords& frame : frames) {
      // A copy's name points at its original's.
      frame.gyroInfo.deviceName = kDeviceName;
      FindSharpAlgoInfo algoInfo{};
      result = FindsharpframeProcess(handle_, tuning.c_str(), &frame.image, frame.Gyro(),
                                     frame.Ois(), static_cast<int32_t>(frames.size()), &algoInfo);
    }
    return result;
  }

  std::vector<FrameRecords> SmearAndJerk() { return {Smear(1), Jerk(2)}; }

  void* handle_ = nullptr;
  test::TuningFolder folder_{"rankmode"};
};

TEST_F(RankModeTest, WithoutRankModeOneTheBurstRanksAsAlways) {
  const std::string absent = folder_.Write("absent.xml", TuningText(nullptr));
  ASSERT_EQ(Run(absent, SmearAndJerk()), 1) << "the box diagonal prefers the smear";
  const Messages reference = TakeMessages();
  ASSERT_FALSE(reference.empty());
  int k = 0;
  for (const char* element :
       {"<rankMode>0</rankMode>", "<rankMode> 0 </rankMode>", "<rankMode>3</rankMode>",
        "<rankMode>-1</rankMode>", "<rankMode>1.0</rankMode>", "<rankMode>one</rankMode>",
        "<rankMode></rankMode>"}) {
    SCOPED_TRACE(element);
    // A file of its own each: the library reads a file again only when its
    // path changes.
    const std::string path =
        folder_.Write("mode" + std::to_string(k++) + ".xml", TuningText(element));
    EXPECT_EQ(Run(path, SmearAndJerk()), 1);
    EXPECT_EQ(TakeMessages(), reference);
  }
}

TEST_F(RankModeTest, RankModeOneChoosesTheFrameThatSpreadsLess) {
  const std::string path = folder_.Write("one.xml", TuningText("<rankMode>1</rankMode>"));
  EXPECT_EQ(Run(path, SmearAndJerk()), 2);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(std::none_of(messages.begin(), messages.end(), [](const std::string& line) {
    return line.rfind("W RankingValue", 0) == 0;
  }));
  // The order of arrival does not matter.
  EXPECT_EQ(Run(path, {Jerk(2), Smear(1)}), 2);
  // Back to the score with the next file: the mode is read with every frame.
  const std::string zero = folder_.Write("zero.xml", TuningText("<rankMode>0</rankMode>"));
  EXPECT_EQ(Run(zero, SmearAndJerk()), 1);
}

TEST_F(RankModeTest, RankModeTwoInTheFirstPassRanksByTheSpreadAndSaysWhy) {
  // The first pass has no RAW frame to measure: every frame says so (as
  // information: it is how the mode works), and the burst is ranked by the
  // blur spread, as with rankMode 1.
  const std::string path = folder_.Write("two.xml", TuningText("<rankMode>2</rankMode>"));
  EXPECT_EQ(Run(path, SmearAndJerk()), 2);
  const Messages messages = TakeMessages();
  for (const char* line :
       {"I Findsharpframe: rankMode 2: frameNo=1 has no RAW frame in this pass; ranked by its "
        "blur spread",
        "I Findsharpframe: rankMode 2: frameNo=2 has no RAW frame in this pass; ranked by its "
        "blur spread",
        "I SelectFrame: rankMode 2: 2 of 2 frames have no image measure; the burst is ranked by "
        "its blur spread"}) {
    EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
  }
}

TEST_F(RankModeTest, FrameTheSpreadCannotMeasureIsRankedByItsScore) {
  // One-pixel cells on a frame 600 pixels wide: more slices than the
  // spread takes, so every frame falls back to its motion score and says so.
  const auto wide = [](int32_t frameNo, float rate) {
    FrameRecords frame = MakeFrame(frameNo, 600, 8);
    frame.SteadyTurn(kFirstUs, kStepUs, kSamples, rate, 0.0f, 0.0f);
    return frame;
  };
  const std::string score = folder_.Write("score.xml", TuningText(nullptr, 1));
  ASSERT_EQ(Run(score, {wide(4, 0.6f), wide(5, 0.1f), wide(6, 0.3f)}), 5);
  const Messages reference = TakeMessages();

  const std::string one = folder_.Write("one.xml", TuningText("<rankMode>1</rankMode>", 1));
  EXPECT_EQ(Run(one, {wide(4, 0.6f), wide(5, 0.1f), wide(6, 0.3f)}), 5);
  Messages messages = TakeMessages();
  Messages warnings;
  for (const std::string& line : messages) {
    if (line.rfind("W RankingValue: ", 0) == 0) warnings.push_back(line);
  }
  ASSERT_EQ(warnings.size(), 3u);
  for (size_t k = 0; k < warnings.size(); ++k) {
    EXPECT_EQ(warnings[k].rfind("W RankingValue: rankMode 1: frameNo=" + std::to_string(4 + k) +
                                    " has no blur spread; ranked by its motion score avgm=",
                                0),
              0u)
        << warnings[k];
  }
  // Apart from the warnings, every line is the one of the score's ranking.
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [](const std::string& line) {
                                  return line.rfind("W RankingValue: ", 0) == 0;
                                }),
                 messages.end());
  EXPECT_EQ(messages, reference);
}

}  // namespace
}  // namespace findsharp
