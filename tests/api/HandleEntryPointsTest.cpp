// SPDX-License-Identifier: Apache-2.0
#include <cstdio>
#include <regex>
#include <string>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "recording/RecordingLog.h"
#include "recording/RecordingTrace.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using test::Pointer;
using Messages = std::vector<std::string>;

// Stubs that only have to be non-null addresses. This one returns null, so a creation that
// succeeds with this table cannot rest on memory obtained from it.
void* NonNullFn(size_t) { return nullptr; }
void NonNullFree(void*) {}
void NonNullVoid() {}

// A handle variable the entry points must leave alone, where stated.
void* const kUntouched = reinterpret_cast<void*>(0x5eed);

class HandleEntryPointsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ClearLog();
    test::ClearTrace();
    // The order is malloc, the reserved entry, free, get_ibuf; the null in second place is the
    // reserved one.
    allocator_ = {NonNullFn, nullptr, NonNullFree, NonNullVoid};
    params_.pAllocator = &allocator_;
  }

  // The lines after the creation banner.
  static Messages AfterBanner() {
    Messages messages = LoggedMessages();
    // rfind with position 0 is a prefix test. Only the first message is dropped, so a second or
    // late banner stays in the list and fails an exact comparison.
    if (!messages.empty() && messages[0].rfind("W SelectFrame without eye detect", 0) == 0) {
      messages.erase(messages.begin());
    }
    return messages;
  }

  FindSharpAllocator allocator_{};
  FindshrpeframeInitParams params_{};
};

// Needs bypass off: with it on, creation returns 1 even for a null handle variable and a wrong
// size, so no refusal could be seen.
class NormalProcessTest : public HandleEntryPointsTest {
 protected:
  void SetUp() override {
    HandleEntryPointsTest::SetUp();
    FINDSHARP_REQUIRE_SWITCH(bypass, false);
  }
};

TEST_F(NormalProcessTest, EveryCallStartsWithTheBuildBannerWithoutPrefix) {
  // The null handle variable gets this call refused, so there is nothing to release, yet the
  // banner must already have been logged.
  FindsharpframeInit(nullptr, nullptr, 0);
  auto lines = test::RecordedLog();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_WARN);
  EXPECT_EQ(lines[0].tag, "SelectFrameMain006_ALGO");
  // regex_match must cover the whole text, newline included. The day may be padded with a space,
  // as in "Jan  5 2024", which is how __DATE__ writes it.
  EXPECT_TRUE(std::regex_match(
      lines[0].text,
      std::regex("SelectFrame without eye detect on QVL, Compiled at "
                 "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}\n")))
      << lines[0].text;
}

TEST_F(NormalProcessTest, NullHandleVariableIsRefused) {
  EXPECT_EQ(FindsharpframeInit(nullptr, &params_, sizeof(params_)), 0);
  EXPECT_EQ(AfterBanner(), (Messages{"E FindsharpframeInit: handle = (nil)"}));
}

TEST_F(NormalProcessTest, WrongRecordSizeIsRefusedAndLeavesTheVariable) {
  // One byte either side of the accepted 32, then both extremes. The size is printed unsigned, so
  // the last case must read 18446744073709551615.
  for (uint64_t size : {uint64_t{31}, uint64_t{33}, uint64_t{0}, ~uint64_t{0}}) {
    // AfterBanner removes one banner only, so lines from the previous round would break the
    // comparison.
    test::ClearLog();
    void* handle = kUntouched;
    EXPECT_EQ(FindsharpframeInit(&handle, &params_, size), 0);
    EXPECT_EQ(handle, kUntouched);
    EXPECT_EQ(AfterBanner(), (Messages{"E FindsharpframeInit: param = " + Pointer(&params_) +
                                       ", sizeofParam = " + std::to_string(size) +
                                       ", sizeof(FindshrpeframeInitParams) = 32"}));
  }
}

TEST_F(NormalProcessTest, NullRecordAcceptsAnySize) {
  for (uint64_t size : {uint64_t{0}, uint64_t{31}, uint64_t{32}, ~uint64_t{0}}) {
    void* handle = kUntouched;
    ASSERT_EQ(FindsharpframeInit(&handle, nullptr, size), 1);
    ASSERT_NE(handle, nullptr);
    // Stops the test before the made-up address could be passed to the release call as a handle.
    ASSERT_NE(handle, kUntouched);
    EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
    EXPECT_EQ(handle, nullptr);
  }
}

struct AllocatorCase {
  const char* name;
  bool nullTable;
  bool nullMalloc;
  bool nullFree;
  bool nullGetIbuf;
};

class AllocatorCheckTest : public NormalProcessTest,
                           public testing::WithParamInterface<AllocatorCase> {};

// Unlike a wrong record size, which leaves the variable as it was, a failed allocator check sets
// it to null.
TEST_P(AllocatorCheckTest, IncompleteAllocatorIsRefusedWithANullVariable) {
  const AllocatorCase& c = GetParam();
  if (c.nullMalloc) allocator_.malloc = nullptr;
  if (c.nullFree) allocator_.free = nullptr;
  if (c.nullGetIbuf) allocator_.get_ibuf = nullptr;
  if (c.nullTable) params_.pAllocator = nullptr;
  void* handle = kUntouched;
  EXPECT_EQ(FindsharpframeInit(&handle, &params_, sizeof(params_)), 0);
  EXPECT_EQ(handle, nullptr);
  // Built after the entries were changed, so a removed entry is expected as (nil) beside the real
  // addresses of the others. Without a table there are no entries to print, hence the shorter
  // line.
  std::string detail =
      c.nullTable
          ? "E CheckInitParam: pAllocator = (nil)"
          : "E CheckInitParam:  malloc = " + Pointer(reinterpret_cast<void*>(allocator_.malloc)) +
                ", free = " + Pointer(reinterpret_cast<void*>(allocator_.free)) +
                ", get_ibuf = " + Pointer(reinterpret_cast<void*>(allocator_.get_ibuf));
  EXPECT_EQ(
      AfterBanner(),
      (Messages{detail, "E FindsharpframeInit: CheckInitParam failed, ret = RC_NullPointer"}));
}

// AllNull keeps the table and empties its three checked entries: one line must report them
// together.
INSTANTIATE_TEST_SUITE_P(Tables, AllocatorCheckTest,
                         testing::Values(AllocatorCase{"NullTable", true, false, false, false},
                                         AllocatorCase{"NullMalloc", false, true, false, false},
                                         AllocatorCase{"NullFree", false, false, true, false},
                                         AllocatorCase{"NullGetIbuf", false, false, false, true},
                                         AllocatorCase{"AllNull", false, true, true, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(NormalProcessTest, ReservedAllocatorEntryIsNotExamined) {
  allocator_.reservedFn = nullptr;
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, &params_, sizeof(params_)), 1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
}

TEST_F(NormalProcessTest, CreationAndReleaseLogTheirSteps) {
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  ASSERT_EQ(FindsharpframeDeinit(&handle), 1);

  // Name and padding fill 37 columns in both patterns: 29 spaces plus 8 characters here, 27 plus
  // 10 for __Deinit__. The time takes 8 characters, such as "    0.12".
  const std::regex initTime(R"(I Init: \[ALGOTIME\] {29}__Init__ cost: [ 0-9]{5}\.[0-9]{2} ms\n)");
  const std::regex deinitTime(
      R"(I DeInit: \[ALGOTIME\] {27}__Deinit__ cost: [ 0-9]{5}\.[0-9]{2} ms\n)");
  Messages messages = AfterBanner();
  Messages expected;
  // The debug lines appear only with their switch on, so the expected list is built to match the
  // running process. The timing entries are placeholders, matched by pattern below.
  const bool debug = GetDebugSwitches().debuglogEnable;
  if (debug) expected.push_back("D CheckInitParam: NOT support eyeopen select, quit");
  expected.push_back("<init time>");
  if (debug) expected.push_back("D FindsharpframeDeinit: Entering.");
  expected.push_back("<deinit time>");
  if (debug) expected.push_back("D FindsharpframeDeinit: Leaving .");
  // Must stop on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(messages.size(), expected.size()) << testing::PrintToString(messages);
  for (size_t i = 0; i < messages.size(); ++i) {
    if (expected[i] == "<init time>") {
      EXPECT_TRUE(std::regex_match(messages[i], initTime)) << messages[i];
    } else if (expected[i] == "<deinit time>") {
      EXPECT_TRUE(std::regex_match(messages[i], deinitTime)) << messages[i];
    } else {
      EXPECT_EQ(messages[i], expected[i]);
    }
  }
}

TEST_F(NormalProcessTest, InitAndDeinitAreTraceSectionsWithTheSystraceSwitch) {
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  ASSERT_EQ(FindsharpframeDeinit(&handle), 1);
  if (GetDebugSwitches().systraceEnable) {
    // Each section closes before the next begins, so creation's section does not stay open for the
    // handle's lifetime.
    EXPECT_EQ(test::TraceEvents(), (Messages{"B __Init__", "E", "B __Deinit__", "E"}));
  } else {
    EXPECT_TRUE(test::TraceEvents().empty());
  }
}

TEST_F(NormalProcessTest, SecondReleaseOfTheSameVariableIsRefused) {
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
  test::ClearLog();
  // The first release set the variable to null, and that null is what the second call reports.
  EXPECT_EQ(FindsharpframeDeinit(&handle), 0);
  Messages messages = LoggedMessages();
  ASSERT_FALSE(messages.empty());
  // Only the last line is compared, so lines logged ahead of the refusal do not matter.
  EXPECT_EQ(messages.back(), "E FindsharpframeDeinit: *handle = (nil)");
}

TEST_F(NormalProcessTest, ReleaseWithoutAVariableIsRefused) {
  EXPECT_EQ(FindsharpframeDeinit(nullptr), 0);
  Messages messages = LoggedMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "E FindsharpframeDeinit: handle = (nil)");
}

class BypassProcessTest : public HandleEntryPointsTest {
 protected:
  void SetUp() override {
    HandleEntryPointsTest::SetUp();
    FINDSHARP_REQUIRE_SWITCH(bypass, true);
  }
};

TEST_F(BypassProcessTest, CreationAndReleaseDoNothingAndSucceed) {
  void* handle = kUntouched;
  EXPECT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  // With bypass on, a return of 1 does not mean a handle was made: the variable still holds its
  // old value.
  EXPECT_EQ(handle, kUntouched);
  EXPECT_EQ(AfterBanner(), (Messages{"W FindsharpframeInit: has set property: bypass!"}));

  test::ClearLog();
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
  EXPECT_EQ(handle, kUntouched);
  // Compared without AfterBanner: release logs this one line and no banner.
  EXPECT_EQ(LoggedMessages(), (Messages{"W FindsharpframeDeinit: has set property: bypass!"}));
}

TEST_F(BypassProcessTest, BypassWinsOverEveryRefusal) {
  // Without bypass each of these calls returns 0: the first has a null variable and a size other
  // than 32, the second a null variable.
  EXPECT_EQ(FindsharpframeInit(nullptr, &params_, 7), 1);
  EXPECT_EQ(FindsharpframeDeinit(nullptr), 1);
}

}  // namespace
}  // namespace findsharp
