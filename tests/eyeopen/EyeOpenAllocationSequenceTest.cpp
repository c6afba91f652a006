// SPDX-License-Identifier: Apache-2.0
// One whole burst through the eye-open pass (a handle with the test
// detector, the tuning file's first load, two frames, the release), run once
// for every allocation in it with that allocation failing. Whatever fails,
// no descriptor outlives the sequence and no frame whose detection could not
// run is ranked as a frame without open eyes. This process replaces the
// global allocation functions (support/AllocationHook.h); a second run has the dump switch on, so
// that the dump writer's descriptors are counted as well.
#include <dirent.h>

#include <filesystem>
#include <string>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "recording/RecordingLog.h"
#include "support/AllocationHook.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;

// Open descriptors of the process, counted without allocating through new.
int OpenDescriptors() {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(directory);
  return count - 1;  // the directory's own
}

// What one run of the sequence ended with.
struct Outcome {
  bool created = false;        // the handle exists
  bool detectorReady = false;  // and has its detector
  int result = -1;             // of the burst's last frame
};

TEST(EyeOpenAllocationSequenceTest, AnyFailedAllocationLeaksNoDescriptorAndMisranksNoFrame) {
  FINDSHARP_REQUIRE_SWITCH(bypass, false);
  test::FakeDetector fake(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(fake.Attached());
  if (GetDebugSwitches().dumpfileEnable) {
    std::error_code error;
    std::filesystem::create_directories(kDumpDirectory, error);
    ASSERT_FALSE(error) << kDumpDirectory << ": " << error.message();
  }
  // The sharper frame's one face is turned away (screened out, 0 open eyes);
  // the other has two with open eyes and wins while the detector runs.
  // Ranked with 0 open eyes, it would lose.
  BurstFrame faceless(1, test::kSharperRate, 1);
  faceless.faceNum = 1;
  faceless.angles[0].faceYaw = 50.0f;
  BurstFrame withFaces(2, test::kSharpRate, 2);
  test::TuningFile tuning;

  bool reachedTheEnd = false;
  long failures = 0;
  for (long failAt = 1; !reachedTheEnd && failAt < 100000; ++failAt) {
    fake.Reset();
    std::fill(std::begin(fake.State().eyeStates), std::end(fake.State().eyeStates), 1);
    test::ClearLog();
    // The next capture request's burst, made before any allocation fails:
    // the same faces as above, so a handle chooses its face frame when the
    // detector runs and its sharper frame when it does not.
    BurstFrame nextFaceless(3, test::kSharperRate, 3);
    nextFaceless.faceNum = 1;
    nextFaceless.angles[0].faceYaw = 50.0f;
    BurstFrame nextWithFaces(4, test::kSharpRate, 4);
    test::MoveToRequest(nextFaceless, test::kRequest + 900000000);
    test::MoveToRequest(nextWithFaces, test::kRequest + 900000000);
    const int before = OpenDescriptors();
    Outcome outcome;
    bool failed = false;
    test::HandlePtr handle;
    {
      test::FailNthAllocation failure(failAt);
      try {
        handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
        outcome.created = true;
        outcome.detectorReady = handle->Detection().Ready();
        test::Submit(handle.get(), tuning, faceless, 2);
        outcome.result = test::Submit(handle.get(), tuning, withFaces, 2);
      } catch (const std::bad_alloc&) {
        // Only the test's own handle set-up lets an allocation failure out.
        EXPECT_FALSE(outcome.created) << "allocation " << failAt;
      }
      failed = failure.Failed();
    }
    if (handle != nullptr) {
      // Whatever failed in the first burst, the next request's burst is its
      // own: a frame left over from the first would complete it at once.
      EXPECT_EQ(test::Submit(handle.get(), tuning, nextFaceless, 2), 255)
          << "allocation " << failAt;
      EXPECT_EQ(test::Submit(handle.get(), tuning, nextWithFaces, 2), outcome.detectorReady ? 4 : 3)
          << "allocation " << failAt;
      handle.reset();
    }
    reachedTheEnd = !failed;
    failures += failed ? 1 : 0;
    EXPECT_EQ(OpenDescriptors(), before) << "allocation " << failAt;
    if (reachedTheEnd) {
      EXPECT_TRUE(outcome.detectorReady);
      EXPECT_EQ(outcome.result, 2)
          << "the burst without a failure: " << testing::PrintToString(test::LoggedMessages());
    } else if (outcome.created) {
      // 255: a frame failed and was not counted, so the burst is not complete.
      const int ranked = outcome.detectorReady ? 2 : 1;
      EXPECT_TRUE(outcome.result == ranked || outcome.result == 255)
          << "allocation " << failAt << ": frame " << outcome.result;
    }
  }
  EXPECT_TRUE(reachedTheEnd);
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace findsharp
