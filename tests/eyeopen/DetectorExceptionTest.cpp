// SPDX-License-Identifier: Apache-2.0
// A blink detector whose code throws: the entry points keep the exception on
// the library's side, answer with their failure result and release what they
// hold.
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using test::LoggedMessages;
using testing::Contains;
using testing::Not;

class DetectorExceptionTest : public testing::Test {
 protected:
  void SetUp() override {
    FINDSHARP_REQUIRE_SWITCH(bypass, false);
    ASSERT_TRUE(fake_.Attached());
    fake_.Reset();
    test::ClearLog();
  }
  void TearDown() override { fake_.Reset(); }

  test::TuningFile tuning_;
  test::FakeDetector fake_{FINDSHARP_FAKE_DETECTOR};
};

TEST_F(DetectorExceptionTest, AThrowingProcessFailsTheFrameAndTheBurstGoesOnAfterwards) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(handle->Detection().Ready());
  BurstFrame thrown(10, test::kSharpRate, 1);
  fake_.State().throwIn = test::kThrowInProcess;
  EXPECT_EQ(test::Submit(handle.get(), tuning_, thrown, 2), 255);
  const std::vector<std::string> messages = LoggedMessages();
  EXPECT_THAT(messages, Contains("E FindsharpframeProcessWithEyeOpen: FindsharpframeWithEyeOpen "
                                 "failed: unexpected exception"));
  EXPECT_THAT(messages, Contains("W FindsharpframeProcessWithEyeOpen: frame select fail"));
  EXPECT_EQ(fake_.State().processes.size(), 1u);
  // The frame never reached the burst.
  EXPECT_EQ(handle->Burst().FrameCount(), 0);

  // Both faces of each frame have open eyes: the sharper frame wins.
  fake_.State().throwIn = 0;
  BurstFrame sharp(11, test::kSharpRate, 2);
  BurstFrame sharper(12, test::kSharperRate, 3);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, sharp, 2), 255);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, sharper, 2), 12);
}

TEST_F(DetectorExceptionTest, AThrowingReleaseStillReleasesTheHandleAndClearsTheVariable) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(handle->Detection().Ready());
  fake_.State().throwIn = test::kThrowInDeInit;
  test::ClearLog();
  void* variable = handle.release();
  EXPECT_EQ(FindsharpframeDeinit(&variable), 1);
  EXPECT_EQ(variable, nullptr);
  EXPECT_THAT(LoggedMessages(),
              Contains("E FindsharpframeDeinit: DeInit failed: unexpected exception"));
  EXPECT_EQ(fake_.State().deinits.size(), 1u);
  // A second release of the cleared variable is refused as for any other.
  EXPECT_EQ(FindsharpframeDeinit(&variable), 0);
}

TEST_F(DetectorExceptionTest, AThrowingInitReachesTheHandleOnlyAsAnException) {
  // The entry point runs Init inside its guard (CallBoundaryTest covers the
  // guard itself); the handle's own step lets the exception through and
  // turns detection on for nothing.
  fake_.State().throwIn = test::kThrowInInit;
  FrameSelectHandle handle(FINDSHARP_FAKE_DETECTOR);
  FindSharpAllocator allocator{};
  FindshrpeframeInitParams params{};
  params.pAllocator = &allocator;
  EXPECT_THROW(handle.Init(&params), std::runtime_error);
  EXPECT_FALSE(handle.Detection().Ready());
  EXPECT_THAT(LoggedMessages(), Not(Contains(testing::HasSubstr("init success"))));
}

}  // namespace
}  // namespace findsharp
