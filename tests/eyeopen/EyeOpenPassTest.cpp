// SPDX-License-Identifier: Apache-2.0
// The eye-open pass end to end through the exported functions, with the test
// detectors in place of the blink library.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "diag/DebugSwitches.h"
#include "recording/RecordingLog.h"
#include "recording/RecordingTrace.h"
#include "support/FakeDetector.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using test::LoggedMessages;
using Messages = std::vector<std::string>;

// Every result slot answers `rest` except the first few.
void SetEyeStates(test::DetectorState& state, std::initializer_list<int32_t> first, int32_t rest) {
  // The fill must come before the copy, or it would wipe out the leading answers. With first {0,
  // 1} and rest 1 the slots read 0, 1, 1, 1 and so on. The list must not be longer than eyeStates,
  // as the copy checks no bound.
  std::fill(std::begin(state.eyeStates), std::end(state.eyeStates), rest);
  std::copy(first.begin(), first.end(), std::begin(state.eyeStates));
}

// True for an empty vector as well, so a caller that wants proof of content must know that there
// are bytes to look at.
bool AllZero(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Needs count to be at most bytes.size(); a larger count would read past the end of the vector.
std::vector<uint8_t> Head(const std::vector<uint8_t>& bytes, size_t count) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
}

// Counts messages, not occurrences: a line that holds the text twice adds one.
size_t CountContaining(const Messages& messages, const std::string& text) {
  return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
    return m.find(text) != std::string::npos;
  }));
}

// GoogleTest builds a new fixture object for each test, and SetUp puts the detector, log and trace
// back to a known start. A test then makes its handle with the library that fake_ is attached to,
// which is how calls made through the handle become visible in fake_.State().
class EyeOpenPassTest : public testing::Test {
 protected:
  void SetUp() override {
    FINDSHARP_REQUIRE_SWITCH(bypass, false);
    // A fatal failure in SetUp keeps the test body from running, so no test reads the state of a
    // detector that is not attached.
    ASSERT_TRUE(fake_.Attached());
    // This has to happen before a test makes its handle: the handle's Init is recorded too, and a
    // later reset would lose it from the call list that the tests compare.
    fake_.Reset();
    test::ClearLog();
    test::ClearTrace();
  }

  test::TuningFile tuning_;
  test::FakeDetector fake_{FINDSHARP_FAKE_DETECTOR};
};

// The three frames form one burst, so the first two answer 255 and the third brings the choice.
// The open-eye counts are 2, 1 and 0. Frame 10 falls out for its blur despite the highest count;
// of the two left, frame 11 wins with 1 against 0 although frame -3 is sharper. Neither sharpness
// alone nor the count alone would choose 11.
TEST_F(EyeOpenPassTest, DetectorSeesTheFrameCropsAndItsCountsDecideAmongSharpFrames) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(handle->Detection().Ready());

  // Two open eyes but far too blurred; one open eye; none, though sharpest.
  BurstFrame blurred(10, test::kBlurredRate, 1);
  BurstFrame oneOpen(11, test::kSharpRate, 2);
  BurstFrame noneOpen(-3, test::kSharperRate, 3);
  // A yaw of 50 lies beyond the screening limit of 40, so face 0 gives no crop and the other
  // face's crop becomes the first and only one.
  noneOpen.angles[0].faceYaw = 50.0f;  // screened out: one crop only
  struct Step {
    BurstFrame* frame;
    // The list's backing array lives as long as steps because the aggregate is initialised in
    // place. A Step copied out of the array would not extend that lifetime.
    std::initializer_list<int32_t> states;
    int32_t cropCount;
    int32_t eyeOpen;
  };
  // Slots past the crops answer "open": reading them would change the counts.
  const Step steps[] = {
      {&blurred, {1, 1}, 2, 2},
      {&oneOpen, {0, 1}, 2, 1},
      {&noneOpen, {0}, 1, 0},
  };

  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    // The answers must be in place before the frame is submitted, because the detector is called
    // during Submit.
    SetEyeStates(fake_.State(), step.states, 1);
    const int result = test::Submit(handle.get(), tuning_, *step.frame, 3);

    // One detector call per frame, whatever the number of crops. The check is fatal because back()
    // on an empty list is undefined.
    ASSERT_EQ(fake_.State().processes.size(), i + 1);
    const test::RecordedProcess& process = fake_.State().processes.back();
    EXPECT_EQ(process.instance, handle->Detection().Instance());
    // A literal, not a sizeof, so a changed parameter layout fails here even if both sides are
    // rebuilt with it.
    EXPECT_EQ(process.paramSize, 56);
    EXPECT_EQ(process.param.cropCount, step.cropCount);
    EXPECT_EQ(process.param.frameNo, static_cast<int64_t>(step.frame->info.frameNo));
    ASSERT_TRUE(process.hasImage);
    EXPECT_EQ(process.image.cropBytes, static_cast<int64_t>(test::kGreySlotBytes) * step.cropCount);
    EXPECT_EQ(process.image.width, 224);
    EXPECT_EQ(process.image.height, 224);
    EXPECT_EQ(process.image.strideWidth, 224);
    EXPECT_EQ(process.image.strideHeight, 224);
    EXPECT_EQ(process.image.channels, 1);
    EXPECT_EQ(process.image.format, 6);
    // The expected pixels come from the test's own cropping, not from the pass under test. Just
    // the slots in use are compared: two for the first two frames, one for the third.
    const std::vector<uint8_t> expected = test::IndependentCrops(*step.frame);
    const size_t cropBytes = test::kGreySlotBytes * static_cast<size_t>(step.cropCount);
    // Two buffers of zeros would compare equal and prove nothing, so the expected crops must have
    // content first.
    ASSERT_FALSE(AllZero(Head(expected, cropBytes)));
    EXPECT_TRUE(process.crops == Head(expected, cropBytes)) << "crops differ";

    // Until the burst is full, the answer is 255 and the frame's record can be read back. The last
    // frame completes the burst and answers with the chosen frame number.
    if (i + 1 < std::size(steps)) {
      EXPECT_EQ(result, 255);
      ASSERT_EQ(handle->Burst().Records().size(), i + 1);
      EXPECT_EQ(handle->Burst().Records().back().faceEyeOpen, step.eyeOpen);
    } else {
      EXPECT_EQ(result, 11);
    }
  }
  // The handle initialises the detector once and the burst adds one Process per frame, in this
  // order.
  EXPECT_EQ(fake_.State().calls,
            (std::vector<std::string>{"Init", "Process", "Process", "Process"}));
}

// With the base request at 5000000000 these are 5900000000 and 6800000000. They must differ from
// the base and from each other, since a change of request is what starts a new burst.
constexpr uint64_t kSecondRequest = test::kRequest + 900000000;
constexpr uint64_t kThirdRequest = test::kRequest + 1800000000;

// Two bursts of two frames, of their own capture requests, on a handle: the
// choices. Every face has open eyes, so the frame with more faces wins among
// the sharp ones.
std::vector<int> TwoLaterBursts(void* handle, const test::TuningFile& tuning) {
  // First burst: frame 30 is sharper but has one open-eyed face, frame 31 has two, so 31 is the
  // choice.
  BurstFrame oneFace(30, test::kSharperRate, 30);
  oneFace.faceNum = 1;
  BurstFrame twoFaces(31, test::kSharpRate, 31);
  // Second burst: both frames have the same number of open-eyed faces, and 41 is too blurred to
  // compete, so 40 is the choice although it came first.
  BurstFrame sharp(40, test::kSharpRate, 40);
  BurstFrame blurred(41, test::kBlurredRate, 41);
  test::MoveToRequest(oneFace, kSecondRequest);
  test::MoveToRequest(twoFaces, kSecondRequest);
  test::MoveToRequest(sharp, kThirdRequest);
  test::MoveToRequest(blurred, kThirdRequest);
  std::vector<int> choices;
  // GoogleTest's ASSERT macros need a void function, so the checks in this helper are EXPECTs and
  // a mismatch does not stop the remaining frames.
  EXPECT_EQ(test::Submit(handle, tuning, oneFace, 2), 255);
  choices.push_back(test::Submit(handle, tuning, twoFaces, 2));
  EXPECT_EQ(test::Submit(handle, tuning, sharp, 2), 255);
  choices.push_back(test::Submit(handle, tuning, blurred, 2));
  return choices;
}

// A frame refused mid-burst leaves its burst unfinished; the next capture
// request's first frame drops it, and the later bursts choose what a fresh
// handle chooses (the dropped frame with two open-eyed faces would have won
// the first of them).
TEST_F(EyeOpenPassTest, AnUnfinishedBurstIsDroppedAndLaterBurstsChooseAsOnAFreshHandle) {
  std::fill(std::begin(fake_.State().eyeStates), std::end(fake_.State().eyeStates), 1);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  ASSERT_TRUE(handle->Detection().Ready());
  BurstFrame first(1, test::kSharperRate, 1);
  BurstFrame refused(2, test::kSharpRate, 2);
  // A height of zero makes the pass refuse the frame. The answer is 255 here too, the same as for
  // a frame that waits for the rest of its burst, so the return value alone does not tell the two
  // apart.
  refused.info.imageH = 0;
  EXPECT_EQ(test::Submit(handle.get(), tuning_, first, 3), 255);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, refused, 3), 255);
  // Cleared so that the message looked for below can come only from the later bursts.
  test::ClearLog();

  const std::vector<int> choices = TwoLaterBursts(handle.get(), tuning_);
  // The count is 1, not 2: the refused frame left no record. The warning appears when frame 30
  // arrives with a different request.
  EXPECT_TRUE(test::Logged(ANDROID_LOG_WARN, "SelectFrame",
                           "unfinished burst of 1 frames dropped: frameNo 30 is of capture "
                           "request 5900000000, the burst of request 5000000000"));
  EXPECT_EQ(choices, (std::vector<int>{31, 40}));
  // The fresh handle gets the same frames and the same detector answers, so a difference could
  // only come from what the first burst left behind.
  test::HandlePtr fresh = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  EXPECT_EQ(TwoLaterBursts(fresh.get(), tuning_), choices);
}

// A refused frame handed over again (same request) completes its burst.
TEST_F(EyeOpenPassTest, ARetriedFrameOfTheSameRequestCompletesItsBurst) {
  std::fill(std::begin(fake_.State().eyeStates), std::end(fake_.State().eyeStates), 1);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  // Frame 1 is sharper but has one open-eyed face; the retried frame 2 has two. The final answer 2
  // therefore shows that the retry was scored and ranked.
  BurstFrame oneFace(1, test::kSharperRate, 1);
  oneFace.faceNum = 1;
  BurstFrame refused(2, test::kSharpRate, 2);
  refused.info.imageW = 0;
  BurstFrame retried(2, test::kSharpRate, 2);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, oneFace, 2), 255);
  // Had the refused frame counted, the burst of two would have been full here and answered with a
  // frame number.
  EXPECT_EQ(test::Submit(handle.get(), tuning_, refused, 2), 255);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, retried, 2), 2);
}

// One row picks the detector library, what its calls answer and how many faces the frames have. A
// nonzero result stands for a failed call.
struct FailingDetectorCase {
  const char* name;
  const char* library;
  // What the detector answers for the first and the second frame.
  int32_t firstFrameResult;
  int32_t secondFrameResult;
  // Chosen so that counting a failed call would change the winner. In the first row frame 20 has
  // two faces but its call fails, giving 0 against 1 for frame 21, so 21 wins; with the failed
  // results counted it would be 2 against 1 for frame 20.
  int32_t faceNums[2];
  int32_t expectedFrameNo;
};

// The first frame is the sharper one. Where every call fails, no frame has
// open eyes and sharpness decides; counting the failed call's results would
// have given the frame with more faces the win.
const FailingDetectorCase kFailingDetectors[] = {
    {"one call fails", FINDSHARP_FAKE_DETECTOR, 3, 0, {2, 1}, 21},
    {"every call fails", FINDSHARP_FAKE_DETECTOR_PROCESS_FAILS, 3, 3, {1, 2}, 20},
    {"no process symbol", FINDSHARP_FAKE_DETECTOR_WITHOUT_PROCESS, 0, 0, {1, 2}, 20},
};

TEST_F(EyeOpenPassTest, AFailedDetectorCallCountsNoOpenEyesAndTheBurstGoesOn) {
  for (const FailingDetectorCase& c : kFailingDetectors) {
    SCOPED_TRACE(c.name);
    // Each row attaches to its own library, because the answers must be set in the one this row's
    // handle loads.
    test::FakeDetector detector(c.library);
    ASSERT_TRUE(detector.Attached());
    detector.Reset();
    test::HandlePtr handle = test::MakeHandle(c.library);
    // The detector counts as ready even where the library has no process symbol; that failure
    // shows when a frame is processed.
    ASSERT_TRUE(handle->Detection().Ready());
    BurstFrame sharper(20, test::kSharperRate, 1);
    BurstFrame sharp(21, test::kSharpRate, 2);
    sharper.faceNum = c.faceNums[0];
    sharp.faceNum = c.faceNums[1];
    test::ClearLog();

    detector.State().processResult = c.firstFrameResult;
    EXPECT_EQ(test::Submit(handle.get(), tuning_, sharper, 2), 255);
    // The frame stays in the burst with a count of zero; a failed call does not refuse it.
    ASSERT_EQ(handle->Burst().Records().size(), 1u);
    EXPECT_EQ(handle->Burst().Records()[0].faceEyeOpen, 0);
    EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "DoEyeOpenDetect", "FaceAttributeProcess Fail"));

    // Set between the two submissions, so that in the first row only the first frame's call fails.
    detector.State().processResult = c.secondFrameResult;
    EXPECT_EQ(test::Submit(handle.get(), tuning_, sharp, 2), c.expectedFrameNo);
  }
}

struct NoDetectorCase {
  const char* name;
  const char* library;  // null: a handle created without init parameters
};

// Two ways to end up without a detector: never asked for, and asked for but refused by the
// library.
const NoDetectorCase kWithoutDetector[] = {
    {"no init parameters", nullptr},
    {"initialisation fails", FINDSHARP_FAKE_DETECTOR_INIT_FAILS},
};

TEST_F(EyeOpenPassTest, WithoutADetectorNoCropIsMadeAndEveryFrameCountsZero) {
  for (const NoDetectorCase& c : kWithoutDetector) {
    SCOPED_TRACE(c.name);
    // Attached for both rows, but its calls are read only in the row whose handle uses this
    // library.
    test::FakeDetector initFails(FINDSHARP_FAKE_DETECTOR_INIT_FAILS);
    ASSERT_TRUE(initFails.Attached());
    initFails.Reset();
    test::HandlePtr handle = test::MakeHandle(c.library);
    EXPECT_FALSE(handle->Detection().Ready());
    BurstFrame sharp(30, test::kSharpRate, 1);
    BurstFrame sharper(31, test::kSharperRate, 2);
    test::ClearLog();

    EXPECT_EQ(test::Submit(handle.get(), tuning_, sharp, 2), 255);
    ASSERT_EQ(handle->Burst().Records().size(), 1u);
    EXPECT_EQ(handle->Burst().Records()[0].faceEyeOpen, 0);
    // With both counts at zero, sharpness decides. The sharper frame comes second, so a pass that
    // simply kept the first frame would fail here.
    EXPECT_EQ(test::Submit(handle.get(), tuning_, sharper, 2), 31);

    const Messages messages = LoggedMessages();
    // The log stands in for the work: no line from the cropping or detection steps may appear.
    EXPECT_EQ(CountContaining(messages, "PreProcess"), 0u) << "a crop was made";
    EXPECT_EQ(CountContaining(messages, "CalcFrameEyeOpen"), 0u);
    EXPECT_EQ(CountContaining(messages, "DoEyeOpenDetect"), 0u);
    EXPECT_TRUE(fake_.State().calls.empty());
    if (c.library != nullptr) {
      // After the failed Init no further call reaches the library, not even for the two frames.
      EXPECT_EQ(initFails.State().calls, (std::vector<std::string>{"Init"}));
    }
  }
}

// The caller's output record in a larger block, so that writes outside its
// fields show.
struct GuardedOutRecord {
  // The two fill values differ, so a byte copied from one block to the other shows up as well as a
  // stray write.
  static constexpr uint8_t kCallerByte = 0xa5;
  static constexpr uint8_t kAlgoByte = 0x5a;
  // The record's fields end at byte 188, which leaves 12 guard bytes. Eight-byte alignment is
  // needed because the block is used as a struct that begins with a pointer.
  alignas(8) uint8_t record[200];
  alignas(8) uint8_t algoInfo[40];

  GuardedOutRecord() {
    std::memset(record, kCallerByte, sizeof(record));
    std::memset(algoInfo, kAlgoByte, sizeof(algoInfo));
    void* target = algoInfo;
    // The pointer must be stored after the fill, which would overwrite it. A copy of the object
    // keeps the pointer to the original's algoInfo, and so the first bytes of copy and original
    // compare equal.
    std::memcpy(record, &target, sizeof(target));
  }
  FindSharpAlgoInfoWithEyeOpen* Get() {
    return reinterpret_cast<FindSharpAlgoInfoWithEyeOpen*>(record);
  }
};

TEST_F(EyeOpenPassTest, WritesOnlyItsFieldsOfTheOutRecordAndAllTenFaceBoxes) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame frame(40, test::kSharpRate, 1);
  // One face is announced, yet all ten boxes are expected in the record; copying only faceNum
  // boxes would leave caller bytes from offset 44 on.
  frame.faceNum = 1;
  frame.bayerPattern = 2;
  GuardedOutRecord guarded;
  // Taken before the call, as the reference for the bytes that must stay as the caller left them.
  const GuardedOutRecord before = guarded;

  // The burst size is 2, so the answer is 255: the record is filled in for a frame even when no
  // choice has been made yet.
  EXPECT_EQ(FindsharpframeProcessWithEyeOpen(handle.get(), tuning_.Path(), &frame.info,
                                             &frame.gyroInfo, &frame.oisInfo, 2, frame.faceNum,
                                             frame.faces, frame.angles, 0, frame.raw.data(),
                                             frame.rawBit, frame.bayerPattern, guarded.Get()),
            255);

  EXPECT_EQ(std::memcmp(guarded.record, before.record, 16), 0) << "bytes 0..15";
  int32_t rawBit = 0;
  int32_t bayerPattern = 0;
  std::memcpy(&rawBit, guarded.record + 16, 4);
  std::memcpy(&bayerPattern, guarded.record + 20, 4);
  EXPECT_EQ(rawBit, 10);
  EXPECT_EQ(bayerPattern, 2);
  EXPECT_EQ(std::memcmp(guarded.record + 24, before.record + 24, 4), 0) << "bytes 24..27";
  // Ten boxes of 16 bytes each, from offset 28 up to 188.
  EXPECT_EQ(std::memcmp(guarded.record + 28, frame.faces, 160), 0) << "the ten face boxes";
  EXPECT_EQ(std::memcmp(guarded.record + 188, before.record + 188, 12), 0) << "past the record";

  FindSharpAlgoInfo algo;
  // Algo info takes the first 32 of the 40 bytes, and the last 8 are its guard.
  std::memcpy(&algo, guarded.algoInfo, sizeof(algo));
  EXPECT_EQ(algo.mGainX, test::kTunedGainX);
  EXPECT_EQ(algo.mGainY, test::kTunedGainY);
  EXPECT_EQ(algo.oisOffsetUs, test::kTunedOisOffset);
  EXPECT_EQ(algo.gyroOffsetUs, test::kTunedGyroOffset);
  EXPECT_EQ(algo.focalLength, test::kTunedFocal);
  EXPECT_EQ(algo.offsetH, test::kTunedBand);
  EXPECT_EQ(algo.offsetW, test::kTunedBand);
  EXPECT_EQ(algo.oisflag, 0);
  EXPECT_EQ(std::memcmp(guarded.algoInfo + 32, before.algoInfo + 32, 8), 0) << "past algo info";
}

struct EarlyFailureCase {
  const char* name;
  bool missingTuningFile;
  // The second row uses 119 rows, one fewer than the tuned band of 120.
  int32_t imageH;
};

const EarlyFailureCase kEarlyFailures[] = {
    {"tuning file missing", true, test::kFrameH},
    {"frame too small to score", false, test::kTunedBand - 1},
};

// Both failures must come before anything is stored: no byte of the caller's two blocks changes,
// no record joins the burst and the detector is not called.
TEST_F(EyeOpenPassTest, AFrameThatCannotBeScoredLeavesTheOutRecordAndTheBurstAlone) {
  for (const EarlyFailureCase& c : kEarlyFailures) {
    SCOPED_TRACE(c.name);
    test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
    BurstFrame frame(41, test::kSharpRate, 1, 10, test::kFrameW, c.imageH);
    GuardedOutRecord guarded;
    const GuardedOutRecord before = guarded;
    const std::string path = c.missingTuningFile ? std::string(tuning_.Path()) + ".missing"
                                                 : std::string(tuning_.Path());

    EXPECT_EQ(FindsharpframeProcessWithEyeOpen(handle.get(), path.c_str(), &frame.info,
                                               &frame.gyroInfo, &frame.oisInfo, 2, frame.faceNum,
                                               frame.faces, frame.angles, 0, frame.raw.data(),
                                               frame.rawBit, frame.bayerPattern, guarded.Get()),
              255);
    EXPECT_EQ(std::memcmp(guarded.record, before.record, sizeof(guarded.record)), 0);
    EXPECT_EQ(std::memcmp(guarded.algoInfo, before.algoInfo, sizeof(guarded.algoInfo)), 0);
    EXPECT_TRUE(handle->Burst().Records().empty());
    EXPECT_EQ(handle->Burst().FrameCount(), 0);
    // The state is not reset between the rows, so this covers all frames submitted so far.
    EXPECT_TRUE(fake_.State().processes.empty());
  }
}

struct OddFrameCase {
  const char* name;
  int32_t width;
  int32_t height;
  int32_t rawBit;
  int32_t bayerPattern;
  int32_t faceRoll;
};

// Widths that are no multiple of 4 and heights one over a multiple of 4 make
// the last group of a row and the last row pair the ones at risk; the faces
// reach past every edge.
const OddFrameCase kOddFrames[] = {
    {"bayer 10 bit", 642, 481, 10, 1, 0},
    {"bayer 12 bit", 643, 485, 12, 3, 1},
    {"quad 10 bit", 645, 481, 10, 5, 2},
    {"quad 12 bit", 641, 489, 12, 8, 3},
    {"bayer 10 bit, smallest crop", 226, 229, 10, 0, 0},
    {"quad 12 bit, smallest crop", 227, 225, 12, 6, 1},
};

TEST_F(EyeOpenPassTest, FacesAtTheEdgesOfOddSizedFramesAreCroppedInsideTheRawBuffer) {
  for (const OddFrameCase& c : kOddFrames) {
    SCOPED_TRACE(c.name);
    // Reset for each row, since the checks below expect exactly one recorded call, and before the
    // handle so that its Init is kept.
    fake_.Reset();
    test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
    BurstFrame frame(50, test::kSharpRate, 7, c.rawBit, c.width, c.height);
    frame.bayerPattern = c.bayerPattern;
    // Reaches 100 pixels past all four sides: a 642 x 481 frame gets -100, -100, 742, 581. The
    // pass has to cut it to the frame before reading pixels.
    frame.faces[0] = {-100, -100, c.width + 100, c.height + 100};
    // Right minus left is 224, the smallest side the size screening accepts. In the 642 x 481
    // frame the box runs from 418, 257 to 642, 481, in the bottom right corner.
    frame.faces[1] = {c.width - 224, c.height - 224, c.width, c.height};
    for (FaceAngle& angle : frame.angles) angle.faceRoll = c.faceRoll;

    EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);
    ASSERT_EQ(fake_.State().processes.size(), 1u);
    const test::RecordedProcess& process = fake_.State().processes[0];
    EXPECT_EQ(process.param.cropCount, 2);
    EXPECT_TRUE(process.crops == test::ExpectedCrops(frame)) << "crops differ";
  }
}

TEST_F(EyeOpenPassTest, DebugLinesDescribeTheFrameAndTheDetection) {
  FINDSHARP_REQUIRE_SWITCH(debuglogEnable, true);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame frame(60, test::kSharpRate, 1);
  // One open and one closed eye for two faces gives the EyeOpenNum of 1 expected in the log below.
  SetEyeStates(fake_.State(), {1, 0}, 1);
  test::ClearLog();

  EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);

  Messages ours;
  for (const std::string& line : LoggedMessages()) {
    // A logged line begins with a one-letter level, so a match at position 1 means that the tag
    // itself is one of these two, at any level.
    if (line.find(" CalcFrameEyeOpen: ") == 1 || line.find(" DoEyeOpenDetect: ") == 1) {
      ours.push_back(line);
    }
  }
  ASSERT_EQ(ours.size(), 6u) << testing::PrintToString(ours);
  EXPECT_EQ(ours[0],
            "I CalcFrameEyeOpen: imageInfo->imageW = 640, imageInfo->imageH=480, rawBit = 10, "
            "bayerPattern = 1, faceNum = 2, mFrame=0,mGainX =0.500000, mGainY=-0.250000, "
            "oisOffsetUs=-1000.000000, gyroOffsetUs =-100.000000, focalLength=1500.000000, "
            "offsetH = 120,oisflag = 0");
  EXPECT_EQ(ours[1],
            "I CalcFrameEyeOpen: face 0, faceRect.left = 40, faceRect.right = 300, "
            "faceRect.top = 40, faceRect.bottom = 300");
  EXPECT_EQ(ours[2],
            "I CalcFrameEyeOpen: face 1, faceRect.left = 330, faceRect.right = 620, "
            "faceRect.top = 120, faceRect.bottom = 420");
  EXPECT_EQ(ours[3], "D DoEyeOpenDetect: start process of open eye detect So");
  EXPECT_EQ(ours[4],
            "D DoEyeOpenDetect: end DoEyeOpenDetect and success, faceNum = 2, EyeOpenNum = 1");
  // The measured time varies from run to run, so this line is matched by pattern. regex_match must
  // cover the whole line, including its final newline.
  EXPECT_TRUE(std::regex_match(ours[5], std::regex("I CalcFrameEyeOpen: \\[ALGOTIME\\] {18}"
                                                   "__DoEyeOpenDetect__ cost: +[0-9]+\\.[0-9]{2} "
                                                   "ms\n")))
      << ours[5];
}

TEST_F(EyeOpenPassTest, WithoutTheDebugSwitchOnlyTheDetectionTimeIsLogged) {
  FINDSHARP_REQUIRE_SWITCH(debuglogEnable, false);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame frame(60, test::kSharpRate, 1);
  test::ClearLog();

  EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);

  Messages ours;
  for (const std::string& line : LoggedMessages()) {
    if (line.find(" CalcFrameEyeOpen: ") == 1 || line.find(" DoEyeOpenDetect: ") == 1) {
      ours.push_back(line);
    }
  }
  ASSERT_EQ(ours.size(), 1u) << testing::PrintToString(ours);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the time that follows is left open.
  EXPECT_EQ(ours[0].rfind("I CalcFrameEyeOpen: [ALGOTIME]", 0), 0u);
}

TEST_F(EyeOpenPassTest, ThePassTraceSectionClosesOnEveryPath) {
  FINDSHARP_REQUIRE_SWITCH(systraceEnable, true);
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame scored(70, test::kSharpRate, 1);
  BurstFrame refused(71, test::kSharpRate, 2);
  // One sample with all three rates at zero is enough for refusal; its timestamp is kept so that
  // the order of the samples stays intact.
  refused.gyro[5] = {refused.gyro[5].timestampUs, 0.0f, 0.0f, 0.0f};  // fails the input check

  for (BurstFrame* frame : {&scored, &refused}) {
    // Cleared per frame, so the first and last events belong to the frame just submitted.
    test::ClearTrace();
    test::Submit(handle.get(), tuning_, *frame, 2);
    const std::vector<std::string> events = test::TraceEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "B __FindsharpframeWithEyeOpen__");
    EXPECT_EQ(events.back(), "E");
    // As many ends as begins: with four events, two must be ends. An early return that skipped its
    // end would upset this balance.
    EXPECT_EQ(std::count(events.begin(), events.end(), "E"),
              static_cast<ptrdiff_t>(events.size()) / 2);
  }
}

}  // namespace
}  // namespace findsharp
