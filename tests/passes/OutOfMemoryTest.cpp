// SPDX-License-Identifier: Apache-2.0
// An allocation that fails inside a pass must not leave the library as an
// exception: the pass fails like any other, and the burst goes on. This
// process replaces the global allocation functions (support/AllocationHook.h)
// to fail one allocation.
#include <string>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "handle/FrameSelectHandle.h"
#include "passes/PassFrames.h"
#include "recording/RecordingLog.h"
#include "support/AllocationHook.h"

namespace findsharp {
namespace {

using test::Contains;
using test::Frame;
using test::kBlurry;
using test::kSharp;
using test::kSharpest;
using test::Messages;
using test::TakeMessages;

TEST(OutOfMemoryTest, FirstPassFailsAndTheBurstGoesOn) {
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  auto& state = *static_cast<FrameSelectHandle*>(handle);
  const std::string tuning = test::Files().Write("memory", test::Calibration{});
  auto process = [&](Frame& frame) {
    return FindsharpframeProcess(handle, tuning.c_str(), &frame.image, &frame.gyro, &frame.ois, 3,
                                 nullptr);
  };

  // The first frame parses the tuning file and sizes the row grid, so the
  // second one allocates no more than the growth of the burst's records.
  Frame first(1, kBlurry, 1);
  ASSERT_EQ(process(first), kNoFrame);
  Frame second(2, kSharpest, 2);
  test::ClearLog();
  int result = 0;
  bool failed = false;
  {
    test::FailNthAllocation failure(1);
    result = process(second);
    failed = failure.Failed();
  }
  ASSERT_TRUE(failed) << "the call allocated nothing";

  EXPECT_EQ(result, kNoFrame);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(Contains(messages, "E FindsharpframeProcess: Findsharpframe failed: out of memory"))
      << testing::PrintToString(messages);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.end()[-2], "W FindsharpframeProcess: frame select fail");
  EXPECT_EQ(messages.back(), "I FindsharpframeProcess: [ALGOTIME] Findsharpframe");
  // Not counted: two more frames complete the burst.
  EXPECT_EQ(state.Burst().FrameCount(), 1);
  EXPECT_EQ(state.Burst().Records().size(), 1u);
  Frame third(3, kSharp, 3);
  EXPECT_EQ(process(third), kNoFrame);
  Frame fourth(4, kBlurry, 0);
  EXPECT_EQ(process(fourth), 3);
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
}

// The caller gives up on the burst whose frame failed and goes on with the
// next capture request: that burst is made of its own frames only.
TEST(OutOfMemoryTest, AfterAFailedFrameTheNextRequestsBurstIsItsOwn) {
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  auto& state = *static_cast<FrameSelectHandle*>(handle);
  const std::string tuning = test::Files().Write("memory", test::Calibration{});
  auto process = [&](Frame& frame) {
    return FindsharpframeProcess(handle, tuning.c_str(), &frame.image, &frame.gyro, &frame.ois, 3,
                                 nullptr);
  };
  Frame first(1, kSharpest, 1);
  ASSERT_EQ(process(first), kNoFrame);
  Frame second(2, kSharp, 2);
  {
    test::FailNthAllocation failure(1);
    EXPECT_EQ(process(second), kNoFrame);
    ASSERT_TRUE(failure.Failed());
  }
  constexpr uint64_t kNext = test::kRequest + 900000000;
  Frame next[] = {{10, kBlurry, 0, kNext}, {11, kSharp, 1, kNext}, {12, kSharpest, 2, kNext}};
  EXPECT_EQ(process(next[0]), kNoFrame);
  EXPECT_EQ(state.Burst().FrameCount(), 1);
  // With frame 1 (sharpest, lag 1) the burst would end here.
  EXPECT_EQ(process(next[1]), kNoFrame);
  EXPECT_EQ(process(next[2]), 11);
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
}

}  // namespace
}  // namespace findsharp
