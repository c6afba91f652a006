// SPDX-License-Identifier: Apache-2.0
// rankMode 2 through the exported eye-open pass: two frames whose gyro
// samples are the same (so the motion score and the blur spread cannot tell
// them apart, and the shutter lag decides) and whose RAW frames are not.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"
#include "support/PackedFrame.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using test::TuningFile;

// Squares of 2 x 2 pixels in two levels; blurred, the mean of a 6 x 6 box
// of them (the test's own model of a smeared frame).
int32_t Texture(int32_t x, int32_t y) { return ((x / 2 + y / 2) % 2) ? 800 : 200; }
int32_t Smeared(int32_t x, int32_t y) {
  int32_t sum = 0;
  for (int32_t dy = 0; dy < 6; ++dy) {
    for (int32_t dx = 0; dx < 6; ++dx) sum += Texture(x + dx, y + dy);
  }
  return sum / 36 + (x % 3);  // a faint ramp keeps it from being flat
}

bool InAFace(const BurstFrame& frame, int32_t x, int32_t y) {
  for (int32_t i = 0; i < frame.faceNum; ++i) {
    const FaceRect& f = frame.faces[i];
    if (x >= f.left && x <= f.right && y >= f.top && y <= f.bottom) return true;
  }
  return false;
}

// sharpInFaces / sharpElsewhere: where the frame shows the texture rather
// than its smear.
void Paint(BurstFrame& frame, bool sharpInFaces, bool sharpElsewhere) {
  frame.raw =
      test::Pack(frame.info.imageW, frame.info.imageH, frame.rawBit, [&](int32_t x, int32_t y) {
        const bool sharp = InAFace(frame, x, y) ? sharpInFaces : sharpElsewhere;
        return sharp ? Texture(x, y) : Smeared(x, y);
      }).bytes;
}

constexpr uint64_t kLag33Ms = 33000000;

class EyeOpenRankModeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FindsharpframeInit(&handle_, nullptr, 0), 1);
    test::ClearLog();
  }
  void TearDown() override { FindsharpframeDeinit(&handle_); }

  // Frame 10 at the request, frame 11 33 ms after it; the same motion.
  // With cornerFace, 1280 x 960 frames with one face in the top-left
  // corner, away from the centre region (320 to 959, 240 to 719).
  int Run(int32_t rankMode, bool nearSharpInFaces, bool nearSharpElsewhere, bool farSharpInFaces,
          bool farSharpElsewhere, int32_t farPattern = 1, bool cornerFace = false) {
    const TuningFile tuning(rankMode);
    const int32_t width = cornerFace ? 1280 : test::kFrameW;
    const int32_t height = cornerFace ? 960 : test::kFrameH;
    BurstFrame near(10, test::kSharpRate, 1, 10, width, height);
    BurstFrame far(11, test::kSharpRate, 1, 10, width, height);
    for (BurstFrame* frame : {&near, &far}) {
      if (!cornerFace) continue;
      frame->faceNum = 1;
      frame->faces[0] = {0, 0, 239, 239};
    }
    far.info.mSensorTimesTamp += kLag33Ms;
    Paint(near, nearSharpInFaces, nearSharpElsewhere);
    Paint(far, farSharpInFaces, farSharpElsewhere);
    far.bayerPattern = farPattern;
    EXPECT_EQ(test::Submit(handle_, tuning, near, 2), FINDSHARP_NO_FRAME);
    return test::Submit(handle_, tuning, far, 2);
  }

  void* handle_ = nullptr;
};

TEST_F(EyeOpenRankModeTest, RankModeTwoTakesTheFrameWhoseRawIsSharpOverTheLag) {
  // The near frame is smeared all over, the far one sharp.
  for (int32_t rankMode : {0, 1}) {
    SCOPED_TRACE(rankMode);
    EXPECT_EQ(Run(rankMode, false, false, true, true), 10) << "the lag decides";
  }
  EXPECT_EQ(Run(2, false, false, true, true), 11);
  // Both sharp: within lamda of each other, so the lag decides again.
  EXPECT_EQ(Run(2, true, true, true, true), 10);
}

TEST_F(EyeOpenRankModeTest, TheFacesOfCropSizeAreWhatIsMeasured) {
  // Near: sharp but in its face; far: sharp in its face only.
  EXPECT_EQ(Run(2, false, true, true, false, 1, true), 11);
  EXPECT_EQ(Run(2, true, false, false, true, 1, true), 10);
}

TEST_F(EyeOpenRankModeTest, AFrameWithoutAMeasureRanksTheBurstByTheSpread) {
  // The far frame is sharp but quad-Bayer, which the measure does not read.
  EXPECT_EQ(Run(2, false, false, true, true, 5), 10);
  const std::vector<std::string> messages = test::LoggedMessages();
  for (const char* line :
       {"W FindsharpframeWithEyeOpen: rankMode 2: frameNo=11 has no image measure (imageW 640, "
        "rawBit 10, bayerPattern 5); ranked by its blur spread",
        "W SelectFrame: rankMode 2: 1 of 2 frames have no image measure; the burst is ranked by "
        "its blur spread"}) {
    EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
  }
}

}  // namespace
}  // namespace findsharp
