// SPDX-License-Identifier: Apache-2.0
// The eye-open entry point: its bypass, its argument check in order, and what
// it reports around the pass.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "diag/DebugSwitches.h"
#include "recording/RecordingLog.h"
#include "support/CLocale.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using test::LoggedMessages;
using test::Pointer;
using Messages = std::vector<std::string>;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[1024];
  test::CLocaleScope cLocale;  // as the library's log lines print it
  va_list args;
  va_start(args, format);
  // Output is cut at 1023 characters and is always terminated, so an expected line longer than
  // that would not match the logged one.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Compares bytes, so even a change from 0.0 to -0.0 counts as a rewrite. The sizes are compared
// first, which keeps memcmp inside both arrays.
bool SameSamples(const std::vector<SensorSample>& a, const std::vector<SensorSample>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

class EyeOpenEntryPointTest : public testing::Test {
 protected:
  void SetUp() override {
    FINDSHARP_REQUIRE_SWITCH(bypass, false);
    // No detector is attached, so these tests depend only on the argument check and the frame
    // selection. The log is cleared afterwards to drop whatever creating the handle wrote.
    handle_ = test::MakeHandle(nullptr);
    test::ClearLog();
  }

  // Expects the call to have been refused before anything was touched.
  void ExpectNothingChanged(const BurstFrame& frame, const std::vector<SensorSample>& gyroBefore) {
    EXPECT_EQ(handle_->Burst().FrameCount(), 0);
    EXPECT_TRUE(handle_->Burst().Records().empty());
    const FindSharpAlgoInfo tuned = handle_->CalibrationBlock();
    EXPECT_EQ(std::memcmp(&tuned, &FrameSelectHandle::kInitialCalibration, sizeof(tuned)), 0)
        << "the tuning file was read";
    EXPECT_TRUE(SameSamples(frame.gyro, gyroBefore)) << "the gyro samples were rewritten";
    const FindSharpAlgoInfo untouched{};
    EXPECT_EQ(std::memcmp(&frame.algoInfo, &untouched, sizeof(untouched)), 0);
    EXPECT_EQ(frame.out.rawBit, 0);
    EXPECT_EQ(frame.out.faceRect[0].right, 0);
  }

  test::TuningFile tuning_;
  test::HandlePtr handle_;
};

struct ValueCase {
  const char* name;
  // framesNum is passed separately because it is an argument of the call and not part of the
  // frame.
  std::function<void(BurstFrame&, int& framesNum)> change;
};

// Each case changes one value of an otherwise valid call.
const ValueCase kRefusedValues[] = {
    {"framesNum 1", [](BurstFrame&, int& framesNum) { framesNum = 1; }},
    {"framesNum -1", [](BurstFrame&, int& framesNum) { framesNum = -1; }},
    {"faceNum 0", [](BurstFrame& f, int&) { f.faceNum = 0; }},
    {"faceNum 6", [](BurstFrame& f, int&) { f.faceNum = 6; }},
    {"bayerPattern 4", [](BurstFrame& f, int&) { f.bayerPattern = 4; }},
    {"bayerPattern 9", [](BurstFrame& f, int&) { f.bayerPattern = 9; }},
    {"rawBit 8", [](BurstFrame& f, int&) { f.rawBit = 8; }},
    {"rawBit 11", [](BurstFrame& f, int&) { f.rawBit = 11; }},
    {"faceRoll 4", [](BurstFrame& f, int&) { f.angles[0].faceRoll = 4; }},
    {"faceRoll -1", [](BurstFrame& f, int&) { f.angles[0].faceRoll = -1; }},
};

// One handle serves every case, which works only because a refused call leaves no state behind;
// ExpectNothingChanged checks that after each. The frame is new each time, so exactly one value is
// out of range.
TEST_F(EyeOpenEntryPointTest, RefusesValuesOutsideTheirRangesBeforeTouchingAnything) {
  for (const ValueCase& c : kRefusedValues) {
    SCOPED_TRACE(c.name);
    BurstFrame frame(7, test::kSharpRate, 1);
    int framesNum = 3;
    c.change(frame, framesNum);
    const std::vector<SensorSample> gyroBefore = frame.gyro;
    test::ClearLog();

    EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, framesNum), 255);
    // The message lists all five checked values, whichever was wrong. For the "faceNum 6" case it
    // reads faceNum =6, rawbit =10, framesNum = 3, bayerPattern = 1, faceRoll[0] = 0. The list
    // must match in full, so no other line may be logged.
    EXPECT_EQ(LoggedMessages(),
              (Messages{Format("E CheckProcessParam: param not match:faceNum =%d, rawbit =%d, "
                               "framesNum = %d, bayerPattern = %d, faceRoll[0] = %d",
                               frame.faceNum, frame.rawBit, framesNum, frame.bayerPattern,
                               frame.angles[0].faceRoll),
                        "E FindsharpframeProcessWithEyeOpen: param not correct"}));
    ExpectNothingChanged(frame, gyroBefore);
  }
}

// The limits themselves, and a negative bayerPattern, which only the crop
// dispatch refuses.
const ValueCase kAcceptedValues[] = {
    {"bayerPattern -1", [](BurstFrame& f, int&) { f.bayerPattern = -1; }},
    {"bayerPattern 0", [](BurstFrame& f, int&) { f.bayerPattern = 0; }},
    {"bayerPattern 5", [](BurstFrame& f, int&) { f.bayerPattern = 5; }},
    {"bayerPattern 8", [](BurstFrame& f, int&) { f.bayerPattern = 8; }},
    {"faceNum 1", [](BurstFrame& f, int&) { f.faceNum = 1; }},
    {"faceNum 5", [](BurstFrame& f, int&) { f.faceNum = 5; }},
    {"framesNum 2", [](BurstFrame&, int& framesNum) { framesNum = 2; }},
    {"framesNum 10", [](BurstFrame&, int& framesNum) { framesNum = 10; }},
    {"faceRoll 3", [](BurstFrame& f, int&) { f.angles[0].faceRoll = 3; }},
    {"faceRoll of a later face", [](BurstFrame& f, int&) { f.angles[1].faceRoll = -1; }},
};

TEST_F(EyeOpenEntryPointTest, AcceptedValuesReachTheSelection) {
  for (const ValueCase& c : kAcceptedValues) {
    SCOPED_TRACE(c.name);
    // An accepted frame is recorded in the burst, so each case needs a fresh handle for the count
    // of one record to hold. With a shared handle, the "framesNum 2" case would not be the first
    // frame of its burst.
    handle_ = test::MakeHandle(nullptr);
    BurstFrame frame(7, test::kSharpRate, 1);
    int framesNum = 3;
    c.change(frame, framesNum);
    test::ClearLog();

    // The first frame of a burst: recorded, nothing chosen yet.
    EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, framesNum), 255);
    // Refused calls return 255 as well, so the return value alone proves nothing. The record, the
    // "frame select fail" warning and the absence of a CheckProcessParam line show that the call
    // got past the check.
    EXPECT_EQ(handle_->Burst().Records().size(), 1u);
    EXPECT_TRUE(
        test::Logged(ANDROID_LOG_WARN, "FindsharpframeProcessWithEyeOpen", "frame select fail"));
    for (const std::string& line : LoggedMessages()) {
      EXPECT_EQ(line.find("CheckProcessParam"), std::string::npos) << line;
    }
  }
}

TEST_F(EyeOpenEntryPointTest, TwelveBitFramesAreAccepted) {
  BurstFrame frame(7, test::kSharpRate, 1, 12);
  EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, 3), 255);
  EXPECT_EQ(handle_->Burst().Records().size(), 1u);
}

// The pointer arguments of one call.
struct PointerArguments {
  // The field order matters: the test fills this struct by position, and several neighbours are
  // pointers that would be hard to tell apart in a failed comparison.
  void* handle;
  const char* xmlPath;
  ImageInfo* imageInfo;
  GyroInfo* gyroInfo;
  OisInfo* oisInfo;
  FaceRect* faceRect;
  FaceAngle* faceAngle;
  uint8_t* buffer;
  FindSharpAlgoInfoWithEyeOpen* out;
};

struct NullCase {
  const char* name;
  // A plain function pointer is enough here, since the lambdas in the table capture nothing.
  void (*clear)(PointerArguments&);
};

const NullCase kNullCases[] = {
    {"handle", [](PointerArguments& p) { p.handle = nullptr; }},
    {"xmlPath", [](PointerArguments& p) { p.xmlPath = nullptr; }},
    {"imageInfo", [](PointerArguments& p) { p.imageInfo = nullptr; }},
    {"gyroInfo", [](PointerArguments& p) { p.gyroInfo = nullptr; }},
    {"oisInfo", [](PointerArguments& p) { p.oisInfo = nullptr; }},
    {"faceRect", [](PointerArguments& p) { p.faceRect = nullptr; }},
    {"faceAngle", [](PointerArguments& p) { p.faceAngle = nullptr; }},
    {"buffer", [](PointerArguments& p) { p.buffer = nullptr; }},
    {"out record", [](PointerArguments& p) { p.out = nullptr; }},
    {"all of them", [](PointerArguments& p) { p = {}; }},
};

TEST_F(EyeOpenEntryPointTest, RefusesEachNullPointerShowingThePathAsText) {
  for (const NullCase& c : kNullCases) {
    SCOPED_TRACE(c.name);
    BurstFrame frame(7, test::kSharpRate, 1);
    // Values that would be refused too: the pointers are checked first.
    frame.faceNum = 0;
    // Built anew in each round, because the addresses belong to that round's frame.
    PointerArguments p{handle_.get(),   tuning_.Path(),   &frame.info,
                       &frame.gyroInfo, &frame.oisInfo,   frame.faces,
                       frame.angles,    frame.raw.data(), &frame.out};
    c.clear(p);
    const std::vector<SensorSample> gyroBefore = frame.gyro;
    test::ClearLog();

    // Called directly because Submit takes the addresses from the frame and so could not pass most
    // of these nulls.
    EXPECT_EQ(FindsharpframeProcessWithEyeOpen(
                  p.handle, p.xmlPath, p.imageInfo, p.gyroInfo, p.oisInfo, 3, frame.faceNum,
                  p.faceRect, p.faceAngle, 0, p.buffer, frame.rawBit, frame.bayerPattern, p.out),
              255);
    // A std::string cannot be built from a null pointer, so the placeholder text is chosen first.
    // The other arguments are expected as pointer values, while a valid path is expected as its
    // text.
    const std::string path = p.xmlPath != nullptr ? p.xmlPath : "(null)";
    EXPECT_EQ(
        LoggedMessages(),
        (Messages{"E CheckProcessParam: param nullptr: handle[" + Pointer(p.handle) +
                      "], imageInfo[" + Pointer(p.imageInfo) + "] , gyroInfo[" +
                      Pointer(p.gyroInfo) + "], pOisInfo[" + Pointer(p.oisInfo) + "], xmlPath[" +
                      path + "], faceRect[" + Pointer(p.faceRect) + "], faceAngle[" +
                      Pointer(p.faceAngle) + "], buffer[" + Pointer(p.buffer) +
                      "], pFindSharpAlgoInfoWithEyeOpen[" + Pointer(p.out) + "],",
                  "E FindsharpframeProcessWithEyeOpen: param not correct"}));
    // The checks look at the fixture's own handle, so they also work in the cases where the call
    // was given a null one.
    ExpectNothingChanged(frame, gyroBefore);
  }
}

// The outer record is valid here, so the first pointer check passes and a second one reports the
// inner pointer alone. With faceNum 0 a range check made earlier would have logged "param not
// match" instead, so the expected message also fixes the order.
TEST_F(EyeOpenEntryPointTest, RefusesAnOutRecordWithoutItsAlgoInfo) {
  BurstFrame frame(7, test::kSharpRate, 1);
  frame.out.pFindSharpAlgoInfo = nullptr;
  frame.faceNum = 0;  // checked after the inner pointer
  const std::vector<SensorSample> gyroBefore = frame.gyro;

  EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, 3), 255);
  EXPECT_EQ(LoggedMessages(), (Messages{"E CheckProcessParam: param nullptr: "
                                        "pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo[" +
                                            Pointer(nullptr) + "]",
                                        "E FindsharpframeProcessWithEyeOpen: param not correct"}));
  ExpectNothingChanged(frame, gyroBefore);
}

TEST_F(EyeOpenEntryPointTest, ReportsAnIncompleteBurstAndTheTimeOfThePass) {
  BurstFrame frame(7, test::kSharpRate, 1);
  EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, 3), 255);

  const Messages messages = LoggedMessages();
  // Stops the test before size() - 3 can wrap around on a shorter log. Lines are counted from the
  // end, so anything logged earlier in the call does not matter.
  ASSERT_GE(messages.size(), 3u);
  // The pass's own timing line comes before the entry point's two lines.
  EXPECT_TRUE(std::regex_match(messages[messages.size() - 3],
                               std::regex("I FindsharpframeWithEyeOpen: \\[ALGOTIME\\] {8}"
                                          "__FindsharpframeWithEyeOpen__ cost: +[0-9]+\\.[0-9]{2} "
                                          "ms\n")))
      << messages[messages.size() - 3];
  EXPECT_EQ(messages[messages.size() - 2], "W FindsharpframeProcessWithEyeOpen: frame select fail");
  EXPECT_TRUE(std::regex_match(messages.back(),
                               std::regex("I FindsharpframeProcessWithEyeOpen: \\[ALGOTIME\\] {12}"
                                          "FindsharpframeWithEyeOpen cost: +[0-9]+\\.[0-9]{2} "
                                          "ms\n")))
      << messages.back();
}

TEST_F(EyeOpenEntryPointTest, AFrameThatFailsInsideThePassIsReportedWithoutItsTimingLine) {
  BurstFrame frame(7, test::kSharpRate, 1);
  frame.info.imageH = 0;  // refused by the motion-input check, not by the entry point
  EXPECT_EQ(test::Submit(handle_.get(), tuning_, frame, 3), 255);

  const Messages messages = LoggedMessages();
  ASSERT_GE(messages.size(), 3u);
  // The error stands where the pass's timing line would be after a successful run, and the entry
  // point's two lines still follow it.
  EXPECT_EQ(messages[messages.size() - 3],
            "E FindsharpframeWithEyeOpen: imageInfo para check failed");
  EXPECT_EQ(messages[messages.size() - 2], "W FindsharpframeProcessWithEyeOpen: frame select fail");
  // The entry point's timed step did finish; the pass's did not.
  EXPECT_EQ(messages.back().rfind("I FindsharpframeProcessWithEyeOpen: [ALGOTIME]", 0), 0u)
      << messages.back();
  for (const std::string& line : messages) {
    EXPECT_EQ(line.find("__FindsharpframeWithEyeOpen__"), std::string::npos) << line;
  }
  // A frame that fails inside the pass is not added to the burst.
  EXPECT_TRUE(handle_->Burst().Records().empty());
}

// Runs only in the process registered with the bypass switch.
TEST(EyeOpenBypassTest, ReturnsOneWithoutLookingAtAnyArgument) {
  FINDSHARP_REQUIRE_SWITCH(bypass, true);
  test::ClearLog();
  // Without the bypass these null pointers would give 255, so a result of 1 shows that the switch
  // is consulted before the argument check.
  EXPECT_EQ(FindsharpframeProcessWithEyeOpen(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                             nullptr, nullptr, 0, nullptr, 0, 0, nullptr),
            1);
  EXPECT_EQ(LoggedMessages(),
            (Messages{"W FindsharpframeProcessWithEyeOpen: has set property: bypass!"}));

  // A complete, valid call does nothing either.
  test::TuningFile tuning;
  FrameSelectHandle handle;
  BurstFrame frame(7, test::kSharpRate, 1);
  const std::vector<SensorSample> gyroBefore = frame.gyro;
  // The frame is numbered 7, so the 1 cannot be mistaken for a chosen frame. The empty records and
  // unchanged gyro samples confirm that the selection never ran.
  EXPECT_EQ(test::Submit(&handle, tuning, frame, 2), 1);
  EXPECT_TRUE(handle.Burst().Records().empty());
  EXPECT_TRUE(SameSamples(frame.gyro, gyroBefore));
}

}  // namespace
}  // namespace findsharp
