// SPDX-License-Identifier: Apache-2.0
// Handles on several threads at once, each used by one thread only, as the
// camera service does with several cameras: with and without the detector,
// with the debug switches on (this process runs with all of them but bypass),
// two tuning files in turn, and handles created and released all the while.
// Every burst must still choose what it chooses alone. The test is built
// with ThreadSanitizer by the tsan preset, which reports any data race.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "diag/DumpFile.h"
#include "eyeopen/EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;

constexpr int kThreads = 4;
constexpr int kHandlesPerThread = 6;
constexpr int kBurstsPerHandle = 2;

// The frame numbers of the burst: the sharper frame's one face is turned
// away, the other frame has two faces with open eyes.
constexpr int32_t kSharperFaceless = 1;
constexpr int32_t kSharpWithFaces = 2;

// How a handle of this run is made and released.
enum class Maker {
  kExportedWithoutParams,  // FindsharpframeInit(&handle, NULL, 0)
  kWithDetector,           // init parameters and the test detector
};

// One burst through the eye-open entry point; the frame it chose, or -1
// when a frame was refused.
int RunBurst(void* handle, const test::TuningFile& tuning, uint32_t seed) {
  BurstFrame faceless(kSharperFaceless, test::kSharperRate, seed);
  faceless.faceNum = 1;
  faceless.angles[0].faceYaw = 50.0f;
  BurstFrame withFaces(kSharpWithFaces, test::kSharpRate, seed + 1);
  if (test::Submit(handle, tuning, faceless, 2) != 255) return -1;
  return test::Submit(handle, tuning, withFaces, 2);
}

struct ThreadReport {
  int bursts = 0;
  int wrong = 0;
  int failedHandles = 0;
};

void RunThread(int thread, const test::TuningFile* tunings, std::atomic<bool>* start,
               ThreadReport* report) {
  while (!start->load(std::memory_order_acquire)) std::this_thread::yield();
  for (int h = 0; h < kHandlesPerThread; ++h) {
    const Maker maker =
        (thread + h) % 2 == 0 ? Maker::kWithDetector : Maker::kExportedWithoutParams;
    const int32_t expected = maker == Maker::kWithDetector ? kSharpWithFaces : kSharperFaceless;
    for (int b = 0; b < kBurstsPerHandle; ++b) {
      // Tuning files alternate within a handle's life and between threads.
      const test::TuningFile& tuning = tunings[(thread + h + b) % 2];
      const uint32_t seed = static_cast<uint32_t>(thread * 1000 + h * 10 + b * 2);
      int chosen = -1;
      if (maker == Maker::kWithDetector) {
        test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR_SHARED);
        if (!handle->Detection().Ready()) {
          ++report->failedHandles;
          continue;
        }
        chosen = RunBurst(handle.get(), tuning, seed);
      } else {
        void* handle = nullptr;
        if (FindsharpframeInit(&handle, nullptr, 0) != 1 || handle == nullptr) {
          ++report->failedHandles;
          continue;
        }
        chosen = RunBurst(handle, tuning, seed);
        if (FindsharpframeDeinit(&handle) != 1 || handle != nullptr) ++report->failedHandles;
      }
      ++report->bursts;
      if (chosen != expected) ++report->wrong;
    }
  }
}

// The switch table is first read by the threads, all at once: nothing in
// the library may have asked for it before.
TEST(ConcurrencyTest, HandlesOnSeveralThreadsChooseAsTheyWouldAlone) {
  ASSERT_FALSE(test::SwitchRequested("bypass")) << "a bypassed burst chooses nothing";
  std::error_code error;
  std::filesystem::create_directories(kDumpDirectory, error);
  ASSERT_FALSE(error) << kDumpDirectory << ": " << error.message();
  const test::TuningFile tunings[2];
  std::atomic<bool> start{false};
  std::vector<ThreadReport> reports(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(RunThread, t, tunings, &start, &reports[static_cast<size_t>(t)]);
  }
  start.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const ThreadReport& report = reports[static_cast<size_t>(t)];
    EXPECT_EQ(report.failedHandles, 0);
    EXPECT_EQ(report.bursts, kHandlesPerThread * kBurstsPerHandle);
    EXPECT_EQ(report.wrong, 0);
  }
  test::ClearLog();
}

}  // namespace
}  // namespace findsharp
