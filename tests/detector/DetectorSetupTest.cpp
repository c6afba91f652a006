// SPDX-License-Identifier: Apache-2.0
// The detector's set-up in Init and its release in DeInit, against the test
// detectors. Handles are built directly so that each names its detector file.
#include <cutils/trace.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "eyeopen/BlinkDetector.h"
#include "handle/FrameSelectHandle.h"
#include "loader/LibWrapper.h"
#include "recording/RecordingLog.h"
#include "recording/RecordingTrace.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::FakeDetector;
using test::LoggedMessages;
using test::Pointer;
using Messages = std::vector<std::string>;

// Table entry that serves no memory: it answers null for any size, so no test here has an
// allocation of its own to release.
void* NonNullMalloc(size_t) { return nullptr; }
void NonNullFree(void*) {}
void NonNullVoid() {}

// The label is padded to 37 columns: 29 spaces plus the 8 letters of __Init__. The time takes 8
// columns with two decimals, so 1.5 ms reads as four spaces and 1.50. The newline belongs to the
// message, and regex_match must cover it too. A run of 100000 ms or more would need a sixth digit
// and not match.
const std::regex kInitTime(R"(I Init: \[ALGOTIME\] {29}__Init__ cost: [ 0-9]{5}\.[0-9]{2} ms\n)");
// The same 37 columns: __Deinit__ is two letters longer, so two spaces fewer stand before it.
const std::regex kDeinitTime(
    R"(I DeInit: \[ALGOTIME\] {27}__Deinit__ cost: [ 0-9]{5}\.[0-9]{2} ms\n)");

// Leaves non-zero bytes where the next call's locals will live, so that a
// record that is not cleared shows.
__attribute__((noinline)) void SoilStack() {
  // Volatile forces the stores. Nothing reads the array, so they could otherwise be dropped.
  volatile unsigned char soil[4096];
  for (auto& byte : soil) byte = 0xee;
}

// Gets the loader's own wording by making the failing call directly, so no platform text is
// spelled out in the tests. The pending error is emptied first, which ties the text to this
// dlopen. A helper that returns a value can't use ASSERT, hence the EXPECT.
std::string LoaderErrorOfOpen(const char* path) {
  (void)dlerror();
  EXPECT_EQ(dlopen(path, RTLD_NOW), nullptr);
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

// The pending error is emptied after the detector is built, so that whatever its construction left
// behind isn't taken for the reason of this lookup. The text is copied into the result before the
// detector goes out of scope.
std::string LoaderErrorOfSymbol(const char* path, const char* name) {
  FakeDetector detector(path);
  (void)dlerror();
  EXPECT_EQ(detector.Symbol(name), nullptr);
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

class DetectorSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    test::SetEnabledTraceTags(ATRACE_TAG_CAMERA);
    test::ClearTrace();
    test::ClearLog();
    // The second entry stays null on purpose of the data: set-up must still succeed with it, as
    // the successful set-up test shows with this same table.
    allocator_ = {NonNullMalloc, nullptr, NonNullFree, NonNullVoid};
    params_.pAllocator = &allocator_;
    // A visible pattern: the detector must receive zeros after the table pointer, so a 0x77 among
    // its bytes would show that reserved data leaked through.
    std::memset(params_.reserved, 0x77, sizeof(params_.reserved));
  }

  static std::unique_ptr<FrameSelectHandle> HandleFor(const char* detectorPath) {
    return std::make_unique<FrameSelectHandle>(detectorPath);
  }

  // The events of one balanced section: __Init__ gives "B __Init__" and then "E". With the
  // systrace switch off the trace must stay empty, so the tests hold under either setting.
  static Messages TraceOf(const char* section) {
    if (!GetDebugSwitches().systraceEnable) return {};
    return {std::string("B ") + section, "E"};
  }

  // Names the fixture's own addresses, so it fits only an Init that was given params_.
  std::string InitFailedLine() const {
    return "W Init: FaceAttributeBlinkInit failed, param:" + Pointer(&params_) +
           ", param->pAllocator:" + Pointer(&allocator_);
  }

  // params_ keeps a pointer to this table, so both belong to the fixture and outlast the handles,
  // which are locals of the test bodies.
  FindSharpAllocator allocator_{};
  FindshrpeframeInitParams params_{};
};

// Init answers 0 although detection is off, so the outcome has to be read from the Detection()
// state. The null Binding tells this case from a failed set-up, which keeps its wrapper.
TEST_F(DetectorSetupTest, NullParamLeavesDetectionOffWithoutTouchingTheFile) {
  auto handle = HandleFor(FINDSHARP_FAKE_DETECTOR);
  EXPECT_EQ(handle->Init(nullptr), 0);
  EXPECT_FALSE(handle->Detection().Ready());
  EXPECT_EQ(handle->Detection().Binding(), nullptr);
  EXPECT_EQ(handle->Detection().Instance(), nullptr);
  EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR));
  Messages messages = LoggedMessages();
  // Fatal, because the next check indexes messages[0] and would read past the end of an empty
  // list.
  ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
  EXPECT_TRUE(std::regex_match(messages[0], kInitTime)) << messages[0];
  EXPECT_EQ(test::TraceEvents(), TraceOf("__Init__"));
}

// Unlike a file that exists but can't be loaded, an absent one gets no wrapper and no error line.
// LibWrapper would have logged a failed load, so the lookup isn't even tried.
TEST_F(DetectorSetupTest, AbsentDetectorFileGivesOnlyTheTimingLine) {
  auto handle = HandleFor(FINDSHARP_NO_SUCH_DETECTOR);
  EXPECT_EQ(handle->Init(&params_), 0);
  EXPECT_FALSE(handle->Detection().Ready());
  EXPECT_EQ(handle->Detection().Binding(), nullptr);
  Messages messages = LoggedMessages();
  ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
  EXPECT_TRUE(std::regex_match(messages[0], kInitTime)) << messages[0];
  EXPECT_EQ(test::TraceEvents(), TraceOf("__Init__"));
}

TEST_F(DetectorSetupTest, SuccessfulSetUpHandsOverTheAllocatorAndKeepsTheInstance) {
  // Attached before the handle exists and then reset, so the record holds just what this Init
  // causes in the shared library.
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(detector.Attached());
  detector.Reset();
  auto handle = HandleFor(FINDSHARP_FAKE_DETECTOR);

  // Has to stay directly before Init: another call in between could overwrite the soiled stack.
  SoilStack();
  EXPECT_EQ(handle->Init(&params_), 0);

  EXPECT_TRUE(handle->Detection().Ready());
  ASSERT_NE(handle->Detection().Instance(), nullptr);
  ASSERT_NE(handle->Detection().Binding(), nullptr);
  Messages messages = LoggedMessages();
  ASSERT_EQ(messages.size(), 3u) << testing::PrintToString(messages);
  // The order is part of the check: load, instance, then the timing line when the section ends.
  EXPECT_EQ(messages[0], std::string("I getHandle: getHandle(), success to load lib ") +
                             FINDSHARP_FAKE_DETECTOR);
  EXPECT_EQ(messages[1], "I Init: faceAttrHandle handle init success, handle:" +
                             Pointer(handle->Detection().Instance()));
  EXPECT_TRUE(std::regex_match(messages[2], kInitTime)) << messages[2];
  EXPECT_EQ(test::TraceEvents(), TraceOf("__Init__"));

  const test::DetectorState& state = detector.State();
  EXPECT_EQ(state.calls, (Messages{"Init"}));
  ASSERT_EQ(state.inits.size(), 1u);
  // The detector is given the address of the holder's own slot and writes the instance straight
  // into it, with no copy in between.
  EXPECT_EQ(state.inits[0].instanceSlot, handle->Detection().InstanceSlot());
  EXPECT_EQ(state.inits[0].paramSize, 28);
  // The table pointer itself at offset 0, not the creation record; the rest zero.
  uint8_t expected[28] = {};
  const FindSharpAllocator* table = &allocator_;
  std::memcpy(expected, &table, sizeof(table));
  // With 8-byte pointers this is 8 address bytes and 20 zeros. A stray 0xee would come from an
  // uncleared local, a 0x77 from the reserved bytes.
  EXPECT_EQ(std::vector<uint8_t>(state.inits[0].paramBytes, state.inits[0].paramBytes + 28),
            std::vector<uint8_t>(expected, expected + 28));
}

TEST_F(DetectorSetupTest, ReleaseGivesTheInstanceBackOnceAndKeepsTheRest) {
  auto handle = HandleFor(FINDSHARP_FAKE_DETECTOR);
  ASSERT_EQ(handle->Init(&params_), 0);
  ASSERT_TRUE(handle->Detection().Ready());
  // Saved now, since the release empties the slot and the recorded argument is compared with it
  // later.
  void* instance = handle->Detection().Instance();
  {
    // Attached in an inner scope, because a reference still held here would keep the library
    // loaded and spoil the unload check at the end. There is no Reset, so the earlier Init remains
    // in the record.
    FakeDetector detector(FINDSHARP_FAKE_DETECTOR);
    ASSERT_TRUE(detector.Attached());
    for (int round = 0; round < 2; ++round) {
      test::ClearLog();
      test::ClearTrace();
      handle->DeInit();
      Messages messages = LoggedMessages();
      ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
      EXPECT_TRUE(std::regex_match(messages[0], kDeinitTime)) << messages[0];
      EXPECT_EQ(test::TraceEvents(), TraceOf("__Deinit__"));
    }
    // The second DeInit finds the slot empty and calls nothing.
    const test::DetectorState& state = detector.State();
    // Two rounds, yet one DeInit: the first emptied the slot.
    EXPECT_EQ(state.calls, (Messages{"Init", "DeInit"}));
    ASSERT_EQ(state.deinits.size(), 1u);
    EXPECT_EQ(state.deinits[0].instanceSlot, handle->Detection().InstanceSlot());
    EXPECT_EQ(state.deinits[0].instance, instance);
  }
  EXPECT_EQ(handle->Detection().Instance(), nullptr);
  EXPECT_TRUE(handle->Detection().Ready()) << "the release leaves the set-up's outcome alone";
  EXPECT_NE(handle->Detection().Binding(), nullptr);
  EXPECT_TRUE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR)) << "open until destruction";

  test::ClearLog();
  handle.reset();
  // The handle held the last reference, so destroying it must unload the file.
  EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR));
  EXPECT_TRUE(LoggedMessages().empty());
}

// The slot is still filled after the detector's release call, so each DeInit calls the detector
// again and reports again: two rounds give two lines each and two recorded calls.
TEST_F(DetectorSetupTest, DetectorThatKeepsItsSlotIsReportedAtEveryDeInit) {
  auto handle = HandleFor(FINDSHARP_FAKE_DETECTOR_DEINIT_KEEPS_SLOT);
  ASSERT_EQ(handle->Init(&params_), 0);
  ASSERT_TRUE(handle->Detection().Ready());
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR_DEINIT_KEEPS_SLOT);
  ASSERT_TRUE(detector.Attached());
  for (int round = 0; round < 2; ++round) {
    test::ClearLog();
    handle->DeInit();
    Messages messages = LoggedMessages();
    ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
    EXPECT_EQ(messages[0],
              "E DeInit: error! AlgoHandle is not null after FaceAttributeBlinkDeInit.");
    EXPECT_TRUE(std::regex_match(messages[1], kDeinitTime)) << messages[1];
  }
  EXPECT_EQ(detector.State().calls, (Messages{"Init", "DeInit", "DeInit"}));
  EXPECT_NE(handle->Detection().Instance(), nullptr) << "reported, not repaired";
}

// Detector files that must leave detection off without failing Init.
struct FailedSetUpCase {
  const char* name;
  const char* path;
  bool opens;          // the loader accepts the file
  bool hasInitSymbol;  // it exports FaceAttributeBlinkInit
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const FailedSetUpCase& c, std::ostream* os) { *os << c.name; }

class FailedSetUpTest : public DetectorSetupTest,
                        public testing::WithParamInterface<FailedSetUpCase> {};

// Builds the exact log from the two flags, then compares it whole, which also proves that no
// timing line appears. InitReturnsOne expects two lines, load and failure; the other two cases
// expect three.
TEST_P(FailedSetUpTest, LeavesDetectionOffClosesTheSectionAndPrintsNoTimingLine) {
  const FailedSetUpCase& c = GetParam();
  Messages expected;
  if (!c.opens) {
    expected.push_back(std::string("E getHandle: getHandle(), failed to load lib ") + c.path +
                       " : " + LoaderErrorOfOpen(c.path));
    // getHandle has already read the loader's error for its own line, and reading empties it, so
    // invoke has no reason left to print.
    expected.push_back(
        "E invoke: invoke(), failed to load sym FaceAttributeBlinkInit : unknown error");
  } else {
    expected.push_back(std::string("I getHandle: getHandle(), success to load lib ") + c.path);
    if (!c.hasInitSymbol) {
      expected.push_back("E invoke: invoke(), failed to load sym FaceAttributeBlinkInit : " +
                         LoaderErrorOfSymbol(c.path, kBlinkInitSymbol));
    }
  }
  expected.push_back(InitFailedLine());
  // Drops whatever the helpers above caused to be logged before the handle runs.
  test::ClearLog();

  auto handle = HandleFor(c.path);
  EXPECT_EQ(handle->Init(&params_), 0);
  EXPECT_FALSE(handle->Detection().Ready());
  EXPECT_EQ(handle->Detection().Instance(), nullptr);
  EXPECT_NE(handle->Detection().Binding(), nullptr) << "the wrapper stays until destruction";
  EXPECT_EQ(LoggedMessages(), expected);
  EXPECT_EQ(test::TraceEvents(), TraceOf("__Init__"));

  // Nothing to give back: the release calls nothing and only times itself.
  test::ClearLog();
  handle->DeInit();
  Messages messages = LoggedMessages();
  ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
  EXPECT_TRUE(std::regex_match(messages[0], kDeinitTime)) << messages[0];
  // Attaching while the handle is alive reaches the same loaded library and its record. The scope
  // ends before the unload check below. An Init that failed left the slot null, so no DeInit may
  // follow it.
  if (c.opens) {
    FakeDetector detector(c.path);
    ASSERT_TRUE(detector.Attached());
    EXPECT_EQ(detector.State().calls, c.hasInitSymbol ? Messages{"Init"} : Messages{});
  }
  handle.reset();
  if (c.opens) {
    EXPECT_FALSE(FakeDetector::IsLoaded(c.path));
  }
}

// The case names become part of the test names, so they must stay unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Detectors, FailedSetUpTest,
    testing::Values(
        FailedSetUpCase{"InitReturnsOne", FINDSHARP_FAKE_DETECTOR_INIT_FAILS, true, true},
        FailedSetUpCase{"WithoutInit", FINDSHARP_FAKE_DETECTOR_WITHOUT_CALLS, true, false},
        FailedSetUpCase{"NotALibrary", FINDSHARP_NOT_A_LIBRARY, false, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The session on its own, set up twice with two detector files.
TEST_F(DetectorSetupTest, SetUpReplacesAnEarlierWrapperAndBindsTheCurrentPath) {
  DetectorSession session(FINDSHARP_FAKE_DETECTOR_INIT_FAILS);
  ASSERT_EQ(session.SetUpDetector(&params_), DetectorSession::SetUp::kFailed);
  ASSERT_FALSE(session.Ready());
  ASSERT_TRUE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR_INIT_FAILS));

  session.SetLibraryPath(FINDSHARP_FAKE_DETECTOR);
  test::ClearLog();
  ASSERT_EQ(session.SetUpDetector(&params_), DetectorSession::SetUp::kReady);
  EXPECT_TRUE(session.Ready());
  EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR_INIT_FAILS))
      << "the earlier wrapper closed its library";
  EXPECT_TRUE(
      test::Logged(ANDROID_LOG_INFO, "getHandle",
                   std::string("getHandle(), success to load lib ") + FINDSHARP_FAKE_DETECTOR));
  session.ReleaseDetector();
}

}  // namespace
}  // namespace findsharp
