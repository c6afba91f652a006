// SPDX-License-Identifier: Apache-2.0
// The reference blink detector under failed allocations and hostile input:
// every allocation of Init fails once in turn (the call is refused and
// leaves nothing, or succeeds and works); a Process call makes no
// allocation at all, in steady state or otherwise; any crop bytes get an
// answer without a write past the entries; pointers that are no live
// instance are refused without being read.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BlinkModule.h"
#include "support/AllocationHook.h"

extern "C" {
int32_t FaceAttributeBlinkInit(void** instanceSlot, findsharp::BlinkInitParam* param,
                               int32_t paramSize);
int32_t FaceAttributeBlinkProcess(void* instance, findsharp::BlinkProcessParam* param,
                                  int32_t paramSize);
int32_t FaceAttributeBlinkDeInit(void** instanceSlot);
}

namespace findsharp::test {
namespace {

constexpr int32_t kInitSize = static_cast<int32_t>(sizeof(BlinkInitParam));
constexpr int32_t kProcessSize = static_cast<int32_t>(sizeof(BlinkProcessParam));
// More than any one call of the detector makes.
constexpr int64_t kMostAllocations = 5000;

// Aborts the test program when a call does not return within its time.
class Watchdog {
 public:
  explicit Watchdog(const char* what) : mWhat(what), mThread([this] { Watch(); }) {}
  ~Watchdog() {
    mDone = true;
    mThread.join();
  }

 private:
  void Watch() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!mDone) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "%s did not return within 20 s\n", mWhat);
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  const char* mWhat;
  std::atomic<bool> mDone{false};
  std::thread mThread;
};

int32_t ProcessCrops(void* instance, ProcessCall& call) {
  return FaceAttributeBlinkProcess(instance, &call.param, kProcessSize);
}

TEST(BlinkDetectorFaultTest, EveryFailedAllocationOfInitIsARefusalAndLeavesNothing) {
  FindSharpAllocator table{};
  BlinkInitParam param{};
  param.pAllocator = &table;
  int64_t failures = 0;
  for (int64_t n = 1; n < kMostAllocations; ++n) {
    void* slot = nullptr;
    int32_t result = 0;
    bool failed = false;
    {
      FailNthAllocation fail(n);
      result = FaceAttributeBlinkInit(&slot, &param, kInitSize);
      failed = fail.Failed();
    }
    if (!failed) {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(FaceAttributeBlinkDeInit(&slot), 0);
      break;
    }
    ++failures;
    if (result != 0) {
      EXPECT_EQ(slot, nullptr) << "allocation " << n;
      continue;
    }
    // The failure was absorbed: the instance works.
    ProcessCall call(FixtureCrop("open_roll0"));
    EXPECT_EQ(ProcessCrops(slot, call), 0) << "allocation " << n;
    EXPECT_EQ(FaceAttributeBlinkDeInit(&slot), 0);
  }
  EXPECT_GT(failures, 0);
}

// A process call works in the instance's own buffers: it makes no
// allocation at all, so none can fail, for any crop count; a failure armed
// for the call's first allocation is never triggered, and the answers are
// those of an unarmed call.
TEST(BlinkDetectorFaultTest, AProcessCallMakesNoAllocationThatCouldFail) {
  FindSharpAllocator table{};
  BlinkInitParam param{};
  param.pAllocator = &table;
  void* instance = nullptr;
  ASSERT_EQ(FaceAttributeBlinkInit(&instance, &param, kInitSize), 0);
  std::vector<uint8_t> crops;
  for (const char* name : {"open_roll1", "shut_roll0", "open_quad12", "noise", "black"}) {
    const std::vector<uint8_t> crop = FixtureCrop(name);
    crops.insert(crops.end(), crop.begin(), crop.end());
  }
  ProcessCall reference(crops);
  ASSERT_EQ(ProcessCrops(instance, reference), 0);
  for (int32_t count = 1; count <= 5; ++count) {
    SCOPED_TRACE(count);
    ProcessCall call(std::vector<uint8_t>(crops.begin(), crops.begin() + count * kBlinkCropBytes));
    int32_t result = 0;
    bool failed = false;
    int64_t made = 0;
    {
      Watchdog watchdog("a process call with its first allocation armed to fail");
      FailNthAllocation fail(1);
      result = ProcessCrops(instance, call);
      failed = fail.Failed();
      made = fail.Allocations();
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(made, 0);
    ASSERT_EQ(result, 0);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(call.results[i].eyeState, reference.results[i].eyeState) << i;
    }
    EXPECT_TRUE(call.UntouchedFrom(count));
  }
  EXPECT_EQ(FaceAttributeBlinkDeInit(&instance), 0);
}

// In steady state a frame of five faces costs the detector no allocation,
// call after call.
TEST(BlinkDetectorFaultTest, SteadyStateFramesAllocateNothing) {
  FindSharpAllocator table{};
  BlinkInitParam param{};
  param.pAllocator = &table;
  void* instance = nullptr;
  ASSERT_EQ(FaceAttributeBlinkInit(&instance, &param, kInitSize), 0);
  std::vector<uint8_t> crops;
  for (const char* name : {"open_roll0", "shut_roll1", "open_roll2", "nonface", "white"}) {
    const std::vector<uint8_t> crop = FixtureCrop(name);
    crops.insert(crops.end(), crop.begin(), crop.end());
  }
  ProcessCall call(crops);
  int64_t allocations = 0;
  {
    CountAllocations count;
    for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(ProcessCrops(instance, call), 0);
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(FaceAttributeBlinkDeInit(&instance), 0);
}

// Any crop bytes and every count the interface allows: the call succeeds,
// each entry gets a state of 0 or 1 and a detail that describes at most two
// eyes inside the crop, and no entry past the count is written.
TEST(BlinkDetectorFaultTest, AnyCropBytesGetAnAnswerAndNoEntryPastTheCount) {
  FindSharpAllocator table{};
  BlinkInitParam param{};
  param.pAllocator = &table;
  void* instance = nullptr;
  ASSERT_EQ(FaceAttributeBlinkInit(&instance, &param, kInitSize), 0);
  std::mt19937 random(33);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int32_t count = 1; count <= kBlinkMaxResults; ++count) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> crops(static_cast<size_t>(count) * kBlinkCropBytes);
    for (size_t i = 0; i < crops.size(); ++i) {
      // Noise, bands, stripes and extremes, varied per crop.
      const size_t crop = i / kBlinkCropBytes;
      const size_t pixel = i % kBlinkCropBytes;
      switch (crop % 4) {
        case 0:
          crops[i] = static_cast<uint8_t>(byte(random));
          break;
        case 1:
          crops[i] = (pixel / kBlinkCropSide) % 7 < 3 ? 0 : 255;
          break;
        case 2:
          crops[i] = (pixel % kBlinkCropSide) % 5 == 0 ? 255 : 0;
          break;
        default:
          crops[i] = static_cast<uint8_t>(byte(random) < 128 ? 0 : 255);
          break;
      }
    }
    ProcessCall call(crops);
    ASSERT_EQ(ProcessCrops(instance, call), 0);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_TRUE(call.results[i].eyeState == 0 || call.results[i].eyeState == kBlinkEyesOpen);
      int32_t eyesFound = -1;
      int16_t boxes[2][4];
      std::memcpy(&eyesFound, call.results[i].detail, sizeof(eyesFound));
      std::memcpy(boxes, call.results[i].detail + 4, sizeof(boxes));
      EXPECT_GE(eyesFound, 0);
      EXPECT_LE(eyesFound, 2);
      for (const auto& box : boxes) {
        EXPECT_GE(box[0], 0);
        EXPECT_GE(box[1], 0);
        EXPECT_LE(box[0] + box[2], kBlinkCropSide);
        EXPECT_LE(box[1] + box[3], kBlinkCropSide);
      }
    }
    EXPECT_TRUE(call.UntouchedFrom(count));
  }
  EXPECT_EQ(FaceAttributeBlinkDeInit(&instance), 0);
}

// A released instance and memory that merely starts like one are refused
// by Process and DeInit; the address sanitizer would report a read through
// either pointer.
TEST(BlinkDetectorFaultTest, ReleasedAndForeignPointersAreRefusedWithoutBeingRead) {
  FindSharpAllocator table{};
  BlinkInitParam param{};
  param.pAllocator = &table;
  void* instance = nullptr;
  ASSERT_EQ(FaceAttributeBlinkInit(&instance, &param, kInitSize), 0);
  void* released = instance;
  ASSERT_EQ(FaceAttributeBlinkDeInit(&instance), 0);
  ProcessCall call(FixtureCrop("open_roll0"));
  EXPECT_NE(ProcessCrops(released, call), 0);
  EXPECT_NE(FaceAttributeBlinkDeInit(&released), 0);
  // One byte, copied from nothing: reading eight bytes through it overflows.
  auto* tiny = new uint8_t[1]{0};
  void* foreign = tiny;
  EXPECT_NE(ProcessCrops(foreign, call), 0);
  EXPECT_NE(FaceAttributeBlinkDeInit(&foreign), 0);
  delete[] tiny;
  EXPECT_TRUE(call.UntouchedFrom(0));
}

}  // namespace
}  // namespace findsharp::test
