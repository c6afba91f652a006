// SPDX-License-Identifier: Apache-2.0
// Failed allocations in the eye-open pass: a missing grey crop buffer fails
// the frame, which is not counted, and one that throws inside the pass stays
// behind the entry point. This process replaces the global allocation
// functions (support/AllocationHook.h).
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/AllocationHook.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using test::LoggedMessages;

class EyeOpenOutOfMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Attached());
    fake_.Reset();
    test::ClearLog();
  }

  test::TuningFile tuning_;
  test::FakeDetector fake_{FINDSHARP_FAKE_DETECTOR};
};

// The detection could not run: the frame fails like any frame the pass
// cannot judge, and is not ranked as one without open eyes.
TEST_F(EyeOpenOutOfMemoryTest, WithoutAGreyBufferTheFrameFailsAndIsNotCounted) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame frame(1, test::kSharpRate, 1);
  frame.faceNum = 3;  // a buffer size nothing else asks for
  frame.faces[2] = frame.faces[1];

  {
    test::FailAllocationOfSize failure(3 * test::kGreySlotBytes);
    EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);
    ASSERT_TRUE(failure.Failed()) << "the grey buffer was not allocated";
  }

  const std::vector<std::string> messages = LoggedMessages();
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "CalcFrameEyeOpen",
                           "grey buffer malloc failed, size = 150528"))
      << testing::PrintToString(messages);
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "FindsharpframeWithEyeOpen",
                           "DoEyeOpenDetect is faild, eyeOpenNum = 255"))
      << testing::PrintToString(messages);
  EXPECT_TRUE(fake_.State().processes.empty());
  EXPECT_TRUE(handle->Burst().Records().empty()) << "the frame must not be counted";

  // The next frame is the burst's first.
  BurstFrame next(2, test::kSharpRate, 2);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, next, 2), 255);
  ASSERT_EQ(handle->Burst().Records().size(), 1u);
  EXPECT_EQ(handle->Burst().Records()[0].faceEyeOpen, 2);
}

TEST_F(EyeOpenOutOfMemoryTest, AnAllocationThatThrowsInsideThePassFailsOnlyThatFrame) {
  test::HandlePtr handle = test::MakeHandle(nullptr);
  // The first frame parses the tuning file and sizes the row grid.
  BurstFrame first(1, test::kSharpRate, 1);
  ASSERT_EQ(test::Submit(handle.get(), tuning_, first, 2), 255);
  BurstFrame second(2, test::kSharperRate, 2);
  test::ClearLog();

  {
    test::FailNthAllocation failure(1);
    EXPECT_EQ(test::Submit(handle.get(), tuning_, second, 2), 255);
    ASSERT_TRUE(failure.Failed()) << "the call allocated nothing";
  }

  const std::vector<std::string> messages = LoggedMessages();
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "FindsharpframeProcessWithEyeOpen",
                           "FindsharpframeWithEyeOpen failed: out of memory"))
      << testing::PrintToString(messages);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.end()[-2], "W FindsharpframeProcessWithEyeOpen: frame select fail");
  EXPECT_EQ(messages.back().rfind("I FindsharpframeProcessWithEyeOpen: [ALGOTIME]", 0), 0u);

  // The failed frame is not counted: another one completes the burst.
  BurstFrame third(3, test::kSharperRate, 3);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, third, 2), 3);
}

// The caller goes on with the next capture request after a frame whose crop
// buffer failed: that request's burst is made of its own frames only.
TEST_F(EyeOpenOutOfMemoryTest, AfterAFailedGreyBufferTheNextRequestsBurstIsItsOwn) {
  std::fill(std::begin(fake_.State().eyeStates), std::end(fake_.State().eyeStates), 1);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame twoFaces(1, test::kSharperRate, 1);
  ASSERT_EQ(test::Submit(handle.get(), tuning_, twoFaces, 3), 255);
  BurstFrame failing(2, test::kSharpRate, 2);
  failing.faceNum = 3;
  failing.faces[2] = failing.faces[1];
  {
    test::FailAllocationOfSize failure(3 * test::kGreySlotBytes);
    EXPECT_EQ(test::Submit(handle.get(), tuning_, failing, 3), 255);
  }
  constexpr uint64_t kNext = test::kRequest + 900000000;
  BurstFrame oneFace(3, test::kSharperRate, 3);
  oneFace.faceNum = 1;
  BurstFrame noFace(4, test::kSharperRate, 4);
  noFace.angles[0].faceYaw = 50.0f;
  noFace.angles[1].faceYaw = 50.0f;
  test::MoveToRequest(oneFace, kNext);
  test::MoveToRequest(noFace, kNext);
  // With frame 1 (two open-eyed faces) a burst would end here, choosing it.
  EXPECT_EQ(test::Submit(handle.get(), tuning_, oneFace, 2), 255);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, noFace, 2), 3);
}

}  // namespace
}  // namespace findsharp
