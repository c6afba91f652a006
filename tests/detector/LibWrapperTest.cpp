// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eyeopen/BlinkDetector.h"
#include "loader/LibWrapper.h"
#include "recording/RecordingLog.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::FakeDetector;
using test::LoggedMessages;
using Messages = std::vector<std::string>;

// What the loader says about a path that it cannot open.
std::string OpenErrorOf(const char* path) {
  (void)dlerror();
  // Opened with the path that the wrapper will be given, so that both texts can be compared word
  // for word.
  void* library = dlopen(path, RTLD_NOW);
  EXPECT_EQ(library, nullptr) << path;
  // Read once and kept: a second dlerror would give null.
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

// What the loader says about a symbol that an opened library lacks.
std::string SymbolErrorOf(FakeDetector& detector, const char* name) {
  (void)dlerror();
  // Not fatal, since ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(detector.Symbol(name), nullptr) << name;
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

// Recorded lines read as level letter, tag, then text: here I, getHandle and the message.
std::string LoadedLine(const char* path) {
  return std::string("I getHandle: getHandle(), success to load lib ") + path;
}

// Starts each test without a pending loader error or old log lines, as several tests compare the
// whole log or probe dlerror.
class LibWrapperTest : public testing::Test {
 protected:
  void SetUp() override {
    (void)dlerror();
    test::ClearLog();
  }
};

TEST_F(LibWrapperTest, WrapperThatNeverOpenedClosesNothingAndLogsNothing) {
  // Never looked up, and looked up only while the file could not be opened.
  { LibWrapper unused(FINDSHARP_FAKE_DETECTOR); }
  {
    LibWrapper failed(FINDSHARP_NOT_A_LIBRARY);
    // The failed lookup logs and may leave a loader error. Both are cleared inside the scope, so
    // anything found afterwards comes from the destructor.
    ASSERT_EQ(failed.getSymbol(kBlinkInitSymbol), nullptr);
    test::ClearLog();
    (void)dlerror();
  }
  // A dlclose of a handle never opened would have left a loader error.
  EXPECT_EQ(dlerror(), nullptr);
  EXPECT_TRUE(LoggedMessages().empty()) << testing::PrintToString(LoggedMessages());
  EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR));
}

// No FakeDetector is attached here: its reference would keep the library loaded and hide whether
// the wrapper closes it.
TEST_F(LibWrapperTest, LibraryOpensAtFirstUseOnceAndClosesWithTheWrapper) {
  {
    LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR);
    EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR)) << "construction opens nothing";
    void* first = wrapper.getHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR));
    EXPECT_EQ(wrapper.getHandle(), first);
    EXPECT_NE(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
    // Three lookups, one load line: the later two reuse the open handle.
    EXPECT_EQ(LoggedMessages(), (Messages{LoadedLine(FINDSHARP_FAKE_DETECTOR)}));
    test::ClearLog();
  }
  EXPECT_FALSE(FakeDetector::IsLoaded(FINDSHARP_FAKE_DETECTOR));
  EXPECT_TRUE(LoggedMessages().empty()) << "destruction logs nothing";
}

struct UnopenableCase {
  const char* name;
  const char* path;
};

// Lets GoogleTest print the case name rather than the bytes of the struct.
void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

// Takes its paths from the two cases below, one file that is no library and one that doesn't
// exist, which must behave alike.
class UnopenableLibraryTest : public LibWrapperTest,
                              public testing::WithParamInterface<UnopenableCase> {};

// A failed open isn't remembered, neither as a handle nor as a null symbol, so the three lookups
// give three equal lines.
TEST_P(UnopenableLibraryTest, GivesNullCachesNothingAndRetriesEveryLookup) {
  const char* path = GetParam().path;
  const std::string failedLine = "E getHandle: getHandle(), failed to load lib " +
                                 std::string(path) + " : " + OpenErrorOf(path);
  // Without a reason the line would end in the blank after the colon, and the comparison below
  // would prove little.
  ASSERT_NE(failedLine.back(), ' ') << "the loader gave a reason";
  // Kept alive so that the wrapper finds the same library later.
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(detector.Attached());
  test::ClearLog();

  LibWrapper wrapper(path);
  EXPECT_EQ(wrapper.getHandle(), nullptr);
  EXPECT_EQ(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
  EXPECT_EQ(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
  EXPECT_EQ(LoggedMessages(), (Messages{failedLine, failedLine, failedLine}));

  // Had the failed lookups cached a null, the name would still resolve to it.
  wrapper.setLibName(FINDSHARP_FAKE_DETECTOR);
  // Both sides resolve the name in the same loaded library, so the addresses must be equal.
  EXPECT_EQ(wrapper.getSymbol(kBlinkInitSymbol), detector.Symbol(kBlinkInitSymbol));
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableLibraryTest,
                         testing::Values(UnopenableCase{"TextFile", FINDSHARP_NOT_A_LIBRARY},
                                         UnopenableCase{"AbsentFile", FINDSHARP_NO_SUCH_DETECTOR}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// With no name there is nothing to open, and nothing is cached: getHandle, getSymbol and invoke
// each log the null name, and invoke adds its own report, four lines in all.
TEST_F(LibWrapperTest, NullLibNameIsReportedAtEveryUncachedLookup) {
  LibWrapper wrapper(nullptr);
  const std::string nullLine = "E getHandle: getHandle(), mLibName is nullptr";
  EXPECT_EQ(wrapper.getHandle(), nullptr);
  EXPECT_EQ(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
  // An error left over from someone else's lookup is not reported as ours.
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "NoSuchSymbolAnywhere"), nullptr);
  // The typed null pins the argument to void**, the type of the instance slot. The planted dlsym
  // error must not turn up in the report, hence the "unknown error" expected below.
  EXPECT_EQ(wrapper.invoke<int32_t>(kBlinkDeInitSymbol, static_cast<void**>(nullptr)),
            LibWrapper::kMissingSymbolResult);
  EXPECT_EQ(LoggedMessages(),
            (Messages{nullLine, nullLine, nullLine,
                      "E invoke: invoke(), failed to load sym FaceAttributeBlinkDeInit : "
                      "unknown error"}));

  // A path given later is opened at the next lookup.
  wrapper.setLibName(FINDSHARP_FAKE_DETECTOR);
  EXPECT_NE(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
}

// A missing symbol in an open library is remembered, unlike a failed open. getSymbol leaves the
// loader's error unread, so a pending error afterwards shows that the loader was asked.
TEST_F(LibWrapperTest, MissingSymbolIsCachedAsNullAndLookedUpOnlyOnce) {
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR_WITHOUT_PROCESS);
  ASSERT_TRUE(detector.Attached());
  const std::string reason = SymbolErrorOf(detector, kBlinkProcessSymbol);
  ASSERT_FALSE(reason.empty());
  test::ClearLog();

  LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR_WITHOUT_PROCESS);
  EXPECT_EQ(wrapper.getSymbol(kBlinkProcessSymbol), nullptr);
  // This check also empties the pending error, which the next dlerror check relies on.
  EXPECT_NE(dlerror(), nullptr) << "the first lookup asks the loader";
  EXPECT_EQ(wrapper.getSymbol(kBlinkProcessSymbol), nullptr);
  EXPECT_EQ(dlerror(), nullptr) << "the second lookup comes from the cache";
  EXPECT_NE(wrapper.getSymbol(kBlinkInitSymbol), nullptr) << "the library itself is open";

  // Every invoke of the missing name fails at once with the same report; the
  // loader has a reason only while its lookup is fresh.
  test::ClearLog();
  // A new wrapper is needed, because the first one already holds the null in its cache and would
  // no longer get a reason from the loader.
  LibWrapper fresh(FINDSHARP_FAKE_DETECTOR_WITHOUT_PROCESS);
  BlinkProcessParam param{};
  const auto process = [&] {
    // The template arguments are written out so that the call has the detector's signature.
    // Deduction would pass the plain nullptr as std::nullptr_t instead of void*.
    return fresh.invoke<int32_t, void*, BlinkProcessParam*, int32_t>(
        kBlinkProcessSymbol, nullptr, &param, static_cast<int32_t>(sizeof(param)));
  };
  EXPECT_EQ(process(), LibWrapper::kMissingSymbolResult);
  EXPECT_EQ(process(), LibWrapper::kMissingSymbolResult);
  const std::string missing = "E invoke: invoke(), failed to load sym FaceAttributeBlinkProcess : ";
  EXPECT_EQ(LoggedMessages(), (Messages{LoadedLine(FINDSHARP_FAKE_DETECTOR_WITHOUT_PROCESS),
                                        missing + reason, missing + "unknown error"}));
  EXPECT_TRUE(detector.State().processes.empty());
}

// Failure must be told from success in every result type used here: integers become non-zero,
// since 0 means success, and pointers become null. The void form has just its log line to show it.
TEST_F(LibWrapperTest, MissingSymbolGivesTheFailureValueOfEachResultType) {
  LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR_WITHOUT_CALLS);
  EXPECT_NE(wrapper.invoke<int32_t>(kBlinkInitSymbol), 0);
  EXPECT_NE(wrapper.invoke<int64_t>(kBlinkInitSymbol), 0);
  EXPECT_NE(wrapper.invoke<uint32_t>(kBlinkInitSymbol), 0u);
  EXPECT_EQ(wrapper.invoke<void*>(kBlinkInitSymbol), nullptr);
  wrapper.invoke<void>(kBlinkInitSymbol);
  EXPECT_EQ(LoggedMessages().size(), 1u + 5u) << "the open, then one report per invoke";
}

// Equal addresses alone prove nothing, as the loader would give the same one again. The library's
// own count of 1 shows that the second lookup didn't reach it. Don't look this symbol up through
// the detector here, as that would add to the count.
TEST_F(LibWrapperTest, PresentSymbolResolvesOnceThenComesFromTheCache) {
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(detector.Attached());
  detector.Reset();

  LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR);
  void* first = wrapper.getSymbol(test::kFakeCountedSymbol);
  void* second = wrapper.getSymbol(test::kFakeCountedSymbol);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(detector.State().countedSymbolResolutions, 1);
}

TEST_F(LibWrapperTest, InvokePassesTheArgumentsAndReturnsTheResultUnchanged) {
  FakeDetector detector(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(detector.Attached());
  detector.Reset();
  LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR);

  void* instance = nullptr;
  BlinkInitParam init{};
  // The extra parentheses keep the macro from splitting its arguments at the template's commas.
  EXPECT_EQ((wrapper.invoke<int32_t, void**, BlinkInitParam*, int32_t>(kBlinkInitSymbol, &instance,
                                                                       &init, 28)),
            0);
  ASSERT_EQ(detector.State().inits.size(), 1u);
  // The library saw the caller's own variable, which is how the instance lands in it.
  EXPECT_EQ(detector.State().inits[0].instanceSlot, &instance);
  EXPECT_EQ(detector.State().inits[0].paramSize, 28);
  ASSERT_NE(instance, nullptr);

  // Zero, positive, negative and the lowest int32_t, -2147483648, must all come back as they are.
  // The last is written as an unsigned literal and therefore cast.
  for (int32_t code : {0, 1, -7, static_cast<int32_t>(0x80000000u)}) {
    detector.State().processResult = code;
    BlinkProcessParam param{};
    param.cropCount = 0;
    param.frameNo = -3;
    EXPECT_EQ((wrapper.invoke<int32_t, void*, BlinkProcessParam*, int32_t>(kBlinkProcessSymbol,
                                                                           instance, &param, 56)),
              code);
    // The record grows by one per round, so the last entry belongs to this call. The -3 shows that
    // the sign survives.
    EXPECT_EQ(detector.State().processes.back().instance, instance);
    EXPECT_EQ(detector.State().processes.back().param.frameNo, -3);
  }
}

// Both libraries stay attached so that their addresses can be compared while the wrapper holds
// just one of them.
TEST_F(LibWrapperTest, NewLibNameNeitherClosesNorReopensTheLibrary) {
  FakeDetector opened(FINDSHARP_FAKE_DETECTOR);
  FakeDetector other(FINDSHARP_FAKE_DETECTOR_DEINIT_KEEPS_SLOT);
  ASSERT_TRUE(opened.Attached() && other.Attached());
  test::ClearLog();

  LibWrapper wrapper(FINDSHARP_FAKE_DETECTOR);
  ASSERT_NE(wrapper.getSymbol(kBlinkInitSymbol), nullptr);
  wrapper.setLibName(FINDSHARP_FAKE_DETECTOR_DEINIT_KEEPS_SLOT);
  // Asks for a name not looked up before, so the answer comes from the open library and not from
  // the symbol cache. A reopened library would give the other file's address and a second load
  // line.
  EXPECT_EQ(wrapper.getSymbol(kBlinkDeInitSymbol), opened.Symbol(kBlinkDeInitSymbol));
  EXPECT_EQ(LoggedMessages(), (Messages{LoadedLine(FINDSHARP_FAKE_DETECTOR)}));
}

}  // namespace
}  // namespace findsharp
