// A handle that has seen a burst takes nothing more from the heap, frame
// after frame, on each of the three passes: every allocation through
// operator new (the library, the XML parser and the standard library) and
// through the C allocator from the library's archives is counted while the
// later bursts run. The one exception is the eye-open pass's grey crop
// buffer, which belongs to the call: made, zero-filled and freed by each
// frame whose faces go to a detector.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "eyeopen/EyeOpenBurst.h"
#include "recording/RecordingLog.h"
#include "support/FakeDetector.h"

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gAllocations{0};
std::atomic<int64_t> gCropBuffers{0};
std::atomic<std::size_t> gCropBufferBytes{0};

void Count(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) {
    if (size == gCropBufferBytes.load(std::memory_order_relaxed)) {
      gCropBuffers.fetch_add(1, std::memory_order_relaxed);
    } else {
      gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void* Allocate(std::size_t size) {
  Count(size);
  // Past the wrapper: one allocation is counted once.
  return __real_malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

extern "C" {

void* __wrap_malloc(std::size_t size) {
  Count(size);
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  Count(count * size);
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* memory, std::size_t size) {
  Count(size);
  return __real_realloc(memory, size);
}
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace findsharp {
namespace {

using test::BurstFrame;

enum class Pass { kFirst, kSecond, kEyeOpen };

struct PassCase {
  const char* name;
  Pass pass;
  bool detector;
};

class AllocationsPerFrameTest : public testing::TestWithParam<PassCase> {
 protected:
  void SetUp() override { test::SetLogRecording(false); }
  void TearDown() override {
    gCounting = false;
    test::SetLogRecording(true);
  }
};

// A burst of frames, their samples restored before every call (scoring
// rewrites them in place) without touching the heap.
struct Burst {
  static constexpr int kFrames = 6;

  Burst() {
    const float rates[kFrames] = {test::kBlurredRate, test::kSharpRate, test::kSharperRate,
                                  test::kBlurredRate, test::kSharpRate, test::kBlurredRate};
    for (int i = 0; i < kFrames; ++i) {
      frames[i] = std::make_unique<BurstFrame>(i, rates[i], 100u + static_cast<uint32_t>(i));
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
  const test::TuningFile tuning;
  Burst burst;

  int firstChoice = -1;
  for (int i = 0; i < Burst::kFrames; ++i) {
    firstChoice = RunFrame(GetParam().pass, handle.get(), tuning, burst, i);
  }
  if (GetParam().pass != Pass::kSecond) {
    ASSERT_NE(firstChoice, 255) << "the burst must choose a frame for the test to mean much";
  }

  gAllocations = 0;
  gCropBuffers = 0;
  gCropBufferBytes = static_cast<std::size_t>(burst.frames[0]->faceNum) * test::kGreySlotBytes;
  gCounting = true;
  int choices[3] = {};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < Burst::kFrames; ++i) {
      choices[round] = RunFrame(GetParam().pass, handle.get(), tuning, burst, i);
    }
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  const bool detects = GetParam().pass == Pass::kEyeOpen && GetParam().detector;
  EXPECT_EQ(gCropBuffers.load(), detects ? 3 * Burst::kFrames : 0);
  for (int choice : choices) EXPECT_EQ(choice, firstChoice);
}

const PassCase kPasses[] = {
    {"first_pass", Pass::kFirst, false},
    {"second_pass", Pass::kSecond, false},
    {"eye_open_without_detector", Pass::kEyeOpen, false},
    {"eye_open_with_detector", Pass::kEyeOpen, true},
};

INSTANTIATE_TEST_SUITE_P(Passes, AllocationsPerFrameTest, testing::ValuesIn(kPasses),
                         [](const testing::TestParamInfo<PassCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace findsharp
