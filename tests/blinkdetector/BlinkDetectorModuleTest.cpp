// SPDX-License-Identifier: Apache-2.0
// The reference blink detector through its three exported calls, as the
// library makes them: its answers on the fixture crops, the records it
// refuses, the allocator table it leaves alone, and two instances at once.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BlinkModule.h"

namespace findsharp::test {
namespace {

constexpr int32_t kInitSize = static_cast<int32_t>(sizeof(BlinkInitParam));
constexpr int32_t kProcessSize = static_cast<int32_t>(sizeof(BlinkProcessParam));

class BlinkDetectorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module_.init, nullptr);
    initParam_.pAllocator = &allocator_.table;
    ASSERT_EQ(module_.init(&instance_, &initParam_, kInitSize), 0);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    if (instance_ != nullptr) {
      EXPECT_EQ(module_.deinit(&instance_), 0);
    }
    EXPECT_EQ(instance_, nullptr);
  }

  BlinkModule module_;
  CountingAllocator allocator_;
  BlinkInitParam initParam_{};
  void* instance_ = nullptr;
};

// ---- Answers on the fixtures ----

struct FixtureCase {
  const char* name;
  bool open;
  // The detector answers "not open" although the eyes are open. None of
  // the fixtures is missed now; kept so that a change that breaks one is
  // recorded here, not hidden.
  bool missed = false;
};
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.name; }

const FixtureCase kFixtures[] = {
    {"open_roll0", true},  {"open_roll1", true},   {"open_roll2", true},  {"open_roll3", true},
    {"open_quad12", true}, {"shut_roll0", false},  {"shut_roll1", false}, {"shut_roll2", false},
    {"shut_roll3", false}, {"shut_quad12", false}, {"nonface", false},    {"noise", false},
    {"black", false},      {"white", false},
};

class FixtureAnswerTest : public BlinkDetectorTest,
                          public testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureAnswerTest, OneCropGetsItsStateAndNoOtherEntryIsWritten) {
  ProcessCall call(FixtureCrop(GetParam().name));
  ASSERT_EQ(call.Run(module_, instance_), 0);
  const bool answeredOpen = GetParam().open && !GetParam().missed;
  EXPECT_EQ(call.results[0].eyeState, answeredOpen ? kBlinkEyesOpen : 0)
      << (GetParam().missed ? "a known miss is now seen open: update the table" : "");
  EXPECT_TRUE(call.UntouchedFrom(1));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureAnswerTest, testing::ValuesIn(kFixtures),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The detail after the state: the number of eyes seen (open or shut), the
// square around each eye's iris disc, where the face has its eyes, and the
// share of each disc the iris fills; zeros for an eye not seen.
TEST_F(BlinkDetectorTest, TheDetailTellsWhereTheEyesWereSeen) {
  for (const char* name : {"open_roll0", "open_roll1", "shut_roll0", "black"}) {
    SCOPED_TRACE(name);
    ProcessCall call(FixtureCrop(name));
    ASSERT_EQ(call.Run(module_, instance_), 0);
    int32_t eyesFound = -1;
    int16_t boxes[2][4];
    int16_t fill[2];
    std::memcpy(&eyesFound, call.results[0].detail, sizeof(eyesFound));
    std::memcpy(boxes, call.results[0].detail + 4, sizeof(boxes));
    std::memcpy(fill, call.results[0].detail + 20, sizeof(fill));
    EXPECT_GE(eyesFound, 0);
    EXPECT_LE(eyesFound, 2);
    if (call.results[0].eyeState == kBlinkEyesOpen) {
      EXPECT_EQ(eyesFound, 2);
    }
    int seen = 0;
    for (int i = 0; i < 2; ++i) {
      if (boxes[i][2] == 0) {
        EXPECT_EQ(boxes[i][0] | boxes[i][1] | boxes[i][3] | fill[i], 0);
        continue;
      }
      ++seen;
      // The fixtures' eyes are centred near row 92, columns 78 and 145: the
      // face's right eye first.
      const int centreX = boxes[i][0] + boxes[i][2] / 2;
      const int centreY = boxes[i][1] + boxes[i][3] / 2;
      EXPECT_NEAR(centreY, 92, 12);
      EXPECT_NEAR(centreX, i == 0 ? 78 : 145, 12);
      EXPECT_EQ(boxes[i][2], boxes[i][3]);
      EXPECT_GE(boxes[i][2], 11);
      EXPECT_LE(boxes[i][2], 17);
      EXPECT_GT(fill[i], 0);
      EXPECT_LE(fill[i], 1000);
    }
    EXPECT_EQ(seen, eyesFound);
    if (std::string(name) == "black") {
      EXPECT_EQ(eyesFound, 0);
    }
  }
}

// A frame's crops in one call get the answers they get one at a time, in
// their order; the entries past the count stay as they were.
TEST_F(BlinkDetectorTest, SeveralCropsInOneCallAreAnsweredInOrder) {
  for (int32_t count : {2, 5, 12}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> crops;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < count; ++i) {
      const FixtureCase& fixture = kFixtures[(i * 5 + count) % std::size(kFixtures)];
      const std::vector<uint8_t> crop = FixtureCrop(fixture.name);
      crops.insert(crops.end(), crop.begin(), crop.end());
      expected.push_back(fixture.open && !fixture.missed ? kBlinkEyesOpen : 0);
    }
    ProcessCall call(crops);
    ASSERT_EQ(call.Run(module_, instance_), 0);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(call.results[i].eyeState, expected[i]) << i;
    EXPECT_TRUE(call.UntouchedFrom(count));
  }
}

// The answer depends on the eyes, not on the exposure or on which side of
// the crop an eye is: a fixture keeps its answer mirrored (the face's eyes
// swap sides) and with its grey scaled down (a darker exposure: the crop's
// grey is a power of the light, so exposure scales it).
struct CropChange {
  const char* name;
  std::vector<uint8_t> (*apply)(const std::vector<uint8_t>& crop);
};
void PrintTo(const CropChange& c, std::ostream* out) { *out << c.name; }

std::vector<uint8_t> Scaled(const std::vector<uint8_t>& crop, int numerator, int denominator) {
  std::vector<uint8_t> out(crop.size());
  for (size_t i = 0; i < crop.size(); ++i) {
    out[i] = static_cast<uint8_t>((crop[i] * numerator + denominator / 2) / denominator);
  }
  return out;
}

const CropChange kCropChanges[] = {
    {"Mirrored",
     [](const std::vector<uint8_t>& crop) {
       std::vector<uint8_t> out(crop.size());
       for (int32_t y = 0; y < kBlinkCropSide; ++y) {
         for (int32_t x = 0; x < kBlinkCropSide; ++x) {
           out[static_cast<size_t>(y * kBlinkCropSide + x)] =
               crop[static_cast<size_t>(y * kBlinkCropSide + kBlinkCropSide - 1 - x)];
         }
       }
       return out;
     }},
    {"HalfGrey", [](const std::vector<uint8_t>& crop) { return Scaled(crop, 1, 2); }},
    {"QuarterGrey", [](const std::vector<uint8_t>& crop) { return Scaled(crop, 1, 4); }},
};

class CropChangeTest : public BlinkDetectorTest, public testing::WithParamInterface<CropChange> {};

TEST_P(CropChangeTest, TheFixturesKeepTheirAnswers) {
  for (const char* name :
       {"open_roll0", "open_roll1", "open_quad12", "shut_roll0", "shut_roll1", "shut_quad12"}) {
    SCOPED_TRACE(name);
    const bool open = std::string(name).rfind("open", 0) == 0;
    ProcessCall call(GetParam().apply(FixtureCrop(name)));
    ASSERT_EQ(call.Run(module_, instance_), 0);
    EXPECT_EQ(call.results[0].eyeState, open ? kBlinkEyesOpen : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, CropChangeTest, testing::ValuesIn(kCropChanges),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- Records the detector refuses ----

struct ProcessRefusal {
  const char* name;
  void (*spoil)(ProcessCall& call);
  int32_t paramSize = kProcessSize;
};
void PrintTo(const ProcessRefusal& c, std::ostream* out) { *out << c.name; }

class ProcessRefusalTest : public BlinkDetectorTest,
                           public testing::WithParamInterface<ProcessRefusal> {};

TEST_P(ProcessRefusalTest, IsRefusedWithoutWritingAnyEntry) {
  std::vector<uint8_t> crops = FixtureCrop("open_roll0");
  const std::vector<uint8_t> second = FixtureCrop("open_roll1");
  crops.insert(crops.end(), second.begin(), second.end());
  ProcessCall call(crops);
  GetParam().spoil(call);
  EXPECT_NE(module_.process(instance_, &call.param, GetParam().paramSize), 0);
  EXPECT_TRUE(call.UntouchedFrom(0));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ProcessRefusalTest,
    testing::Values(
        ProcessRefusal{"SizeShort", [](ProcessCall&) {}, kProcessSize - 1},
        ProcessRefusal{"SizeLong", [](ProcessCall&) {}, kProcessSize + 1},
        ProcessRefusal{"SizeZero", [](ProcessCall&) {}, 0},
        ProcessRefusal{"NullImage", [](ProcessCall& c) { c.param.image = nullptr; }},
        ProcessRefusal{"NullCrops", [](ProcessCall& c) { c.image.crops = nullptr; }},
        ProcessRefusal{"NoCrops", [](ProcessCall& c) { c.param.cropCount = 0; }},
        ProcessRefusal{"NegativeCount", [](ProcessCall& c) { c.param.cropCount = -1; }},
        ProcessRefusal{"ThirteenCrops",
                       [](ProcessCall& c) {
                         c.param.cropCount = 13;
                         c.image.cropBytes = 13 * int64_t{kBlinkCropBytes};
                       }},
        ProcessRefusal{"BytesOneShort", [](ProcessCall& c) { c.image.cropBytes -= 1; }},
        ProcessRefusal{"BytesOneOver", [](ProcessCall& c) { c.image.cropBytes += 1; }},
        ProcessRefusal{"BytesOfOneCrop",
                       [](ProcessCall& c) { c.image.cropBytes = kBlinkCropBytes; }},
        ProcessRefusal{"BytesNegative", [](ProcessCall& c) { c.image.cropBytes = -100352; }},
        ProcessRefusal{"Width", [](ProcessCall& c) { c.image.width = 223; }},
        ProcessRefusal{"Height", [](ProcessCall& c) { c.image.height = 225; }},
        ProcessRefusal{"StrideWidth", [](ProcessCall& c) { c.image.strideWidth = 256; }},
        ProcessRefusal{"StrideHeight", [](ProcessCall& c) { c.image.strideHeight = 0; }},
        ProcessRefusal{"Channels", [](ProcessCall& c) { c.image.channels = 3; }},
        ProcessRefusal{"Format", [](ProcessCall& c) { c.image.format = 0; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(BlinkDetectorTest, NullRecordsAndInstancesAreRefused) {
  ProcessCall call(FixtureCrop("open_roll0"));
  EXPECT_NE(module_.process(instance_, nullptr, kProcessSize), 0);
  EXPECT_NE(module_.process(nullptr, &call.param, kProcessSize), 0);
  call.param.results = nullptr;
  EXPECT_NE(module_.process(instance_, &call.param, kProcessSize), 0);
  call.param.results = call.results;
  // Memory that holds no instance of this detector.
  alignas(16) uint8_t foreign[256] = {};
  EXPECT_NE(module_.process(foreign, &call.param, kProcessSize), 0);
  EXPECT_TRUE(call.UntouchedFrom(0));
  // The instance still works afterwards.
  EXPECT_EQ(call.Run(module_, instance_), 0);
}

TEST_F(BlinkDetectorTest, InitRefusesMalformedRecordsAndLeavesTheSlot) {
  void* slot = nullptr;
  EXPECT_NE(module_.init(nullptr, &initParam_, kInitSize), 0);
  EXPECT_NE(module_.init(&slot, nullptr, kInitSize), 0);
  for (int32_t size : {0, kInitSize - 1, kInitSize + 1, 56}) {
    EXPECT_NE(module_.init(&slot, &initParam_, size), 0) << size;
  }
  BlinkInitParam noTable{};
  EXPECT_NE(module_.init(&slot, &noTable, kInitSize), 0);
  EXPECT_EQ(slot, nullptr);
  // A slot that already holds an instance is not overwritten.
  void* held = instance_;
  EXPECT_NE(module_.init(&held, &initParam_, kInitSize), 0);
  EXPECT_EQ(held, instance_);
}

TEST_F(BlinkDetectorTest, DeInitRefusesWhatIsNoInstanceAndNullsTheSlotOfOne) {
  EXPECT_NE(module_.deinit(nullptr), 0);
  void* empty = nullptr;
  EXPECT_NE(module_.deinit(&empty), 0);
  alignas(16) uint8_t foreign[256] = {};
  void* notOurs = foreign;
  EXPECT_NE(module_.deinit(&notOurs), 0);
  EXPECT_EQ(notOurs, static_cast<void*>(foreign));

  void* second = nullptr;
  ASSERT_EQ(module_.init(&second, &initParam_, kInitSize), 0);
  EXPECT_NE(second, instance_);
  EXPECT_EQ(module_.deinit(&second), 0);
  EXPECT_EQ(second, nullptr);
}

// The table's entries have no signatures the interface fixes: the detector
// calls none of them, through init, process and release.
TEST_F(BlinkDetectorTest, NeverCallsTheAllocatorTable) {
  const int before = CountedAllocatorCalls();
  ProcessCall call(FixtureCrop("open_roll0"));
  EXPECT_EQ(call.Run(module_, instance_), 0);
  EXPECT_EQ(module_.deinit(&instance_), 0);
  EXPECT_EQ(CountedAllocatorCalls(), before);
  EXPECT_EQ(CountedAllocatorCalls(), 0);
}

// ---- Several handles at once ----

// Two instances, each used by its own thread at the same time (as two
// library handles on two camera threads), give every crop its answer.
TEST_F(BlinkDetectorTest, TwoInstancesOnTwoThreadsAnswerAlike) {
  void* other = nullptr;
  ASSERT_EQ(module_.init(&other, &initParam_, kInitSize), 0);
  std::vector<uint8_t> crops;
  std::vector<int32_t> expected;
  for (const FixtureCase& fixture :
       {kFixtures[0], kFixtures[5], kFixtures[4], kFixtures[10], kFixtures[1]}) {
    const std::vector<uint8_t> crop = FixtureCrop(fixture.name);
    crops.insert(crops.end(), crop.begin(), crop.end());
    expected.push_back(fixture.open && !fixture.missed ? kBlinkEyesOpen : 0);
  }
  const auto work = [&](void* instance, int* mismatches) {
    for (int round = 0; round < 6; ++round) {
      ProcessCall call(crops);
      if (call.Run(module_, instance) != 0 || !call.UntouchedFrom(5)) ++*mismatches;
      for (size_t i = 0; i < expected.size(); ++i) {
        if (call.results[i].eyeState != expected[i]) ++*mismatches;
      }
    }
  };
  int mismatchesA = 0;
  int mismatchesB = 0;
  std::thread a(work, instance_, &mismatchesA);
  std::thread b(work, other, &mismatchesB);
  a.join();
  b.join();
  EXPECT_EQ(mismatchesA, 0);
  EXPECT_EQ(mismatchesB, 0);
  EXPECT_EQ(module_.deinit(&other), 0);
}

}  // namespace
}  // namespace findsharp::test
