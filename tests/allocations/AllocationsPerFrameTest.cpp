// SPDX-License-Identifier: Apache-2.0
// A handle that has seen a burst takes nothing more from the heap, frame
// after frame, on each of the three passes: every allocation through
// operator new (the library, the XML parser and the standard library) and
// through the C allocator from the library's archives is counted while the
// later bursts run. The eye-open pass is driven with a detector that answers
// and with faces, so its crops are made and handed over every frame: the
// grey crop buffer lives with the handle.
#include <memory>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "eyeopen/EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/AllocationHook.h"
#include "support/FakeDetector.h"

namespace findsharp {
namespace {

using test::BurstFrame;

enum class Pass { kFirst, kSecond, kEyeOpen };

struct PassCase {
  const char* name;
  Pass pass;
  bool detector;
  int32_t rankMode;             // of the tuning file
  bool faceCountsVary = false;  // 1 to 5 faces from frame to frame
};

class AllocationsPerFrameTest : public testing::TestWithParam<PassCase> {
 protected:
  void SetUp() override { test::SetLogRecording(false); }
  void TearDown() override { test::SetLogRecording(true); }
};

// A burst of frames, their samples restored before every call (scoring
// rewrites them in place) without touching the heap.
struct Burst {
  static constexpr int kFrames = 6;

  explicit Burst(bool faceCountsVary) {
    const float rates[kFrames] = {test::kBlurredRate, test::kSharpRate, test::kSharperRate,
                                  test::kBlurredRate, test::kSharpRate, test::kBlurredRate};
    for (int i = 0; i < kFrames; ++i) {
      frames[i] = std::make_unique<BurstFrame>(i, rates[i], 100u + static_cast<uint32_t>(i));
      if (faceCountsVary) frames[i]->faceNum = 1 + (i + 2) % 5;  // 3, 4, 5, 1, 2, 3
      gyro[i] = frames[i]->gyro;
      ois[i] = frames[i]->ois;
    }
  }

  void Restore(int i) {
    std::copy(gyro[i].begin(), gyro[i].end(), frames[i]->gyro.begin());
    std::copy(ois[i].begin(), ois[i].end(), frames[i]->ois.begin());
  }

  std::unique_ptr<BurstFrame> frames[kFrames];
  std::vector<SensorSample> gyro[kFrames];
  std::vector<SensorSample> ois[kFrames];
};

int RunFrame(Pass pass, void* handle, const test::TuningFile& tuning, Burst& burst, int i) {
  burst.Restore(i);
  BurstFrame& frame = *burst.frames[i];
  switch (pass) {
    case Pass::kFirst:
      return FindsharpframeProcess(handle, tuning.Path(), &frame.info, &frame.gyroInfo,
                                   &frame.oisInfo, Burst::kFrames, &frame.algoInfo);
    case Pass::kSecond: {
      FindSharpProcessInput input{tuning.Path(), &frame.info, &frame.gyroInfo, &frame.oisInfo};
      FindSharpProcessOutput output{};
      FindSharpProcessParam param{&input, &output};
      return FindsharpframeProcessSencond(handle, &param);
    }
    case Pass::kEyeOpen:
      return test::Submit(handle, tuning, frame, Burst::kFrames);
  }
  return -1;
}

TEST_P(AllocationsPerFrameTest, NoneAfterTheFirstBurst) {
  test::FakeDetector fake(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(fake.Attached());
  fake.State().record = false;
  fake.State().answer = test::EyeAnswer::kHashIsOdd;
  test::HandlePtr handle =
      test::MakeHandle(GetParam().detector ? FINDSHARP_FAKE_DETECTOR : nullptr);
  const test::TuningFile tuning(GetParam().rankMode);
  Burst burst(GetParam().faceCountsVary);

  int firstChoice = -1;
  for (int i = 0; i < Burst::kFrames; ++i) {
    firstChoice = RunFrame(GetParam().pass, handle.get(), tuning, burst, i);
  }
  if (GetParam().pass != Pass::kSecond) {
    ASSERT_NE(firstChoice, 255) << "the burst must choose a frame for the test to mean much";
  }

  int choices[3] = {};
  int64_t allocations = 0;
  const int64_t detectorCallsBefore = fake.State().last.processCalls;
  {
    test::CountAllocations counting;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < Burst::kFrames; ++i) {
        choices[round] = RunFrame(GetParam().pass, handle.get(), tuning, burst, i);
      }
    }
    allocations = counting.Count();
  }
  EXPECT_EQ(allocations, 0);
  // Every frame's crops went to the detector, or none did.
  const bool detects = GetParam().pass == Pass::kEyeOpen && GetParam().detector;
  EXPECT_EQ(fake.State().last.processCalls - detectorCallsBefore, detects ? 3 * Burst::kFrames : 0);
  for (int choice : choices) EXPECT_EQ(choice, firstChoice);
}

const PassCase kPasses[] = {
    {"first_pass", Pass::kFirst, false, 0},
    {"second_pass", Pass::kSecond, false, 0},
    {"eye_open_without_detector", Pass::kEyeOpen, false, 0},
    {"eye_open_with_detector", Pass::kEyeOpen, true, 0},
    {"eye_open_with_detector_and_face_counts_that_vary", Pass::kEyeOpen, true, 0, true},
    // Ranked by the blur spread.
    {"first_pass_rank_mode_1", Pass::kFirst, false, 1},
    {"eye_open_with_detector_rank_mode_1", Pass::kEyeOpen, true, 1},
    // Ranked by the RAW frames' image measure, and without RAW frames by the
    // blur spread, logged.
    {"first_pass_rank_mode_2", Pass::kFirst, false, 2},
    {"eye_open_with_detector_rank_mode_2", Pass::kEyeOpen, true, 2},
};

INSTANTIATE_TEST_SUITE_P(Passes, AllocationsPerFrameTest, testing::ValuesIn(kPasses),
                         [](const testing::TestParamInfo<PassCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace findsharp
