// SPDX-License-Identifier: Apache-2.0
// The first and second passes end to end, through the exported functions, on
// frames whose gyro samples describe a known steady rotation.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "handle/FrameSelectHandle.h"
#include "passes/PassFrames.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::Calibration;
using test::Contains;
using test::Files;
using test::Fixed;
using test::Frame;
using test::kBlurry;
using test::kSharp;
using test::kSharpest;
using test::Messages;
using test::Pointer;
using test::TakeMessages;

// Drives the exported calls with built frames and checks the returned frame number, the log lines
// and the burst state behind the handle. The fixture opens a handle, writes a tuning file and
// clears the log, and its Process helpers feed the first pass. A burst ends when framesNum frames
// are counted; the choice goes, in order of lag, to the first frame that scores below 3.0 or
// within lamda times the best score. The second-pass tests reuse the fixture and score single
// frames outside the burst. TakeMessages between steps keeps older log lines out of later checks.
const char kCalibrationLine[] =
    "I Findsharpframe: mGainX =0.500000, mGainY=-0.500000, oisOffsetUs=0.000000, gyroOffsetUs "
    "=0.000000, focalLength=1296.000000, offsetH = 160,oisflag = 0, cal ret = 0";
// The pass writes this for a call that gives no frame, so the earlier frames of a healthy burst
// log it too, not just failed ones.
const char kSelectFail[] = "W FindsharpframeProcess: frame select fail";
const char kSelectTime[] = "I FindsharpframeProcess: [ALGOTIME] Findsharpframe";

class PassEntryPointsTest : public testing::Test {
 protected:
  // An ASSERT that fails here also skips the test body, so State() can rely on a handle. The log
  // is cleared last, which keeps the lines of the setup out of the exact message counts.
  void SetUp() override {
    ASSERT_EQ(FindsharpframeInit(&handle_, nullptr, 0), 1);
    ASSERT_NE(handle_, nullptr);
    tuning_ = Files().Write("tuning", Calibration{});
    test::ClearLog();
  }
  void TearDown() override { FindsharpframeDeinit(&handle_); }

  // The exported handle is an opaque pointer to a FrameSelectHandle, which lets the tests read the
  // burst that the calls do not return.
  FrameSelectHandle& State() { return *static_cast<FrameSelectHandle*>(handle_); }

  int Process(Frame& frame, int framesNum, FindSharpAlgoInfo* algoInfo = nullptr,
              const std::string* tuning = nullptr) {
    const std::string& path = tuning != nullptr ? *tuning : tuning_;
    return FindsharpframeProcess(handle_, path.c_str(), &frame.image, &frame.gyro, &frame.ois,
                                 framesNum, algoInfo);
  }

  // The type of the fourth argument picks the overload: an int such as 3 is the burst size, a
  // uint64_t such as kSecondRequest is the capture request.
  int Process(int32_t frameNo, float rate, int64_t lag, int framesNum) {
    Frame frame(frameNo, rate, lag);
    return Process(frame, framesNum);
  }
  // Three frames to a burst.
  int Process(int32_t frameNo, float rate, int64_t lag, uint64_t request) {
    Frame frame(frameNo, rate, lag, request);
    return Process(frame, 3);
  }

  // The frame's score as the motion analysis gives it, on a handle of its own.
  double ReferenceScore(int32_t frameNo, float rate, int64_t lag, const std::string& tuning) {
    // The fresh handle keeps this scoring out of the burst under test, and the fresh frame keeps
    // its samples apart from those already scored. The calibration has to be loaded first, as the
    // scoring works with it.
    FrameSelectHandle reference;
    Frame frame(frameNo, rate, lag);
    double score = 0.0;
    EXPECT_EQ(reference.LoadCfgFromXml(tuning.c_str(), &frame.image, &frame.gyro), 0);
    EXPECT_EQ(reference.CalFrameSharpness(&frame.image, &frame.gyro, &frame.ois, &score), 0);
    return score;
  }

  void* handle_ = nullptr;
  std::string tuning_;
};

// The cases below rely on these margins.
TEST_F(PassEntryPointsTest, TestRatesScoreWhereTheCasesNeedThem) {
  const double sharpest = ReferenceScore(1, kSharpest, 0, tuning_);
  const double sharp = ReferenceScore(1, kSharp, 0, tuning_);
  const double blurry = ReferenceScore(1, kBlurry, 0, tuning_);
  EXPECT_GT(sharpest, 0.5);
  // Beside the sharpest frame, a sharp one is out of reach of a lamda of 1.25 and is eligible only
  // because it is below 3.0.
  EXPECT_GT(sharp, 1.25 * sharpest);
  EXPECT_LT(sharp, 2.5);
  // The product is 4.6875. The best score in a burst with a sharp frame is below 2.5, and 1.25
  // times that is 3.125, so a blurry frame is not eligible there.
  EXPECT_GT(blurry, 1.25 * 3.0 * 1.25);
}

TEST_F(PassEntryPointsTest, ThreeFrameBurstChoosesTheSharpFrameClosestToTheRequest) {
  FindSharpAlgoInfo algoInfo{};
  Frame first(20, kBlurry, 1);
  EXPECT_EQ(Process(first, 3, &algoInfo), kNoFrame);
  Messages messages = TakeMessages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0], kCalibrationLine);
  EXPECT_EQ(messages[3], kSelectFail);
  EXPECT_EQ(messages[4], kSelectTime);
  EXPECT_EQ(algoInfo.mGainX, 0.5f);
  EXPECT_EQ(algoInfo.mGainY, -0.5f);
  EXPECT_EQ(algoInfo.gyroOffsetUs, 0.0f);
  EXPECT_EQ(algoInfo.focalLength, 1296.0f);
  EXPECT_EQ(algoInfo.offsetH, 160);
  EXPECT_EQ(algoInfo.offsetW, 160);
  // The record carries the frame's score in single precision.
  ASSERT_EQ(State().Burst().Records().size(), 1u);
  EXPECT_EQ(State().Burst().Records()[0].priority.avgm,
            static_cast<float>(ReferenceScore(20, kBlurry, 1, tuning_)));

  Frame second(21, kSharp, 5);
  EXPECT_EQ(Process(second, 3, &algoInfo), kNoFrame);
  messages = TakeMessages();
  EXPECT_TRUE(Contains(messages, kSelectFail));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kSelectTime), 1);

  // Lag order 20, 21, 22; 20 is far from the best score, 21 is below 3.0.
  Frame third(22, kSharpest, 10);
  EXPECT_EQ(Process(third, 3, &algoInfo), 21);
  messages = TakeMessages();
  EXPECT_FALSE(Contains(messages, kSelectFail));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kSelectTime), 1);
  EXPECT_EQ(messages.back(), kSelectTime);
  EXPECT_TRUE(Contains(messages,
                       "I SelectFrame: this is  the flag of first xuanzhen final so-files "
                       "result:best frame=21,mMovementofframes=" +
                           Fixed(ReferenceScore(21, kSharp, 5, tuning_)) + ", mFrameEyeOpenNum=0"));

  // A fourth call starts the next burst.
  EXPECT_EQ(Process(23, kSharpest, 1, 3), kNoFrame);
  // A count of 1 shows that the choice emptied the burst; frames left over would make this call an
  // overrun of 4 against 3.
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  EXPECT_EQ(State().Burst().Records().size(), 1u);
  EXPECT_EQ(State().Burst().Records()[0].frameNo, 23);
}

TEST_F(PassEntryPointsTest, WithoutAlgoInfoNothingIsCopiedOrLogged) {
  // Frame 30 is sharper and comes first, but 31 has lag 2 against 9 and scores below 3.0, so it is
  // chosen: neither arrival nor the best score decides.
  EXPECT_EQ(Process(30, kSharpest, 9, 2), kNoFrame);
  EXPECT_EQ(Process(31, kSharp, 2, 2), 31);
  const Messages messages = TakeMessages();
  for (const std::string& message : messages) {
    EXPECT_EQ(message.rfind("I Findsharpframe: mGainX", 0), std::string::npos) << message;
  }
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kSelectTime), 2);
}

TEST_F(PassEntryPointsTest, TuningLamdaDecidesWhichFramesAreEligible) {
  // Scores near 3.9 (lag 1) and 3.5 (lag 2): within 1.25 of the best, not
  // within 1.05 of it, and neither below 3.0.
  const struct {
    // With a best score of 3.5 the limit is 4.375 for 1.25, which admits 3.9, and 3.675 for 1.05,
    // which does not.
    float lamda;
    int32_t expected;
  } cases[] = {{1.25f, 40}, {1.05f, 41}};
  for (const auto& c : cases) {
    // The two cases have their own file names but run on one handle, so the second passes only if
    // the new path's calibration replaces the first one's.
    const std::string tuning =
        Files().Write("lamda" + std::to_string(c.expected), Calibration{0, c.lamda});
    Frame blurrier(40, 0.2f, 1);
    Frame sharper(41, 0.18f, 2);
    EXPECT_EQ(Process(blurrier, 2, nullptr, &tuning), kNoFrame);
    EXPECT_EQ(Process(sharper, 2, nullptr, &tuning), c.expected) << "lamda " << c.lamda;
  }
}

TEST_F(PassEntryPointsTest, OverrunIsReportedAndTheNextBurstIsServed) {
  for (int32_t frameNo = 1; frameNo <= 3; ++frameNo) {
    ASSERT_EQ(Process(frameNo, kSharp, frameNo, 5), kNoFrame);
  }
  TakeMessages();
  // This is the fourth counted frame of a burst now said to hold two, and 4 is more than 2, so the
  // burst cannot end with a choice.
  EXPECT_EQ(Process(4, kSharpest, 1, 2), kNoFrame);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(
      Contains(messages, "E SelectFrame: mFrame=4,  framesNum=2, mFrame lager than framesNum"));
  EXPECT_TRUE(Contains(messages, kSelectFail));
  EXPECT_EQ(State().Burst().FrameCount(), 0);
  EXPECT_TRUE(State().Burst().Records().empty());
  // The sharpest frame of the overrun is gone; the new burst chooses by lag.
  EXPECT_EQ(Process(5, kSharp, 7, 2), kNoFrame);
  EXPECT_EQ(Process(6, kSharp, 3, 2), 6);
}

// The choices of bursts handed to a handle of their own, one after another.
std::vector<int> FreshHandleChoices(const std::string& tuning,
                                    const std::vector<std::vector<Frame*>>& bursts) {
  void* fresh = nullptr;
  EXPECT_EQ(FindsharpframeInit(&fresh, nullptr, 0), 1);
  std::vector<int> choices;
  for (const std::vector<Frame*>& burst : bursts) {
    // The burst size is taken from the list, so the result of the last call is the burst's choice
    // and the earlier results are overwritten. An empty list would leave -1.
    int result = -1;
    for (Frame* frame : burst) {
      result = FindsharpframeProcess(fresh, tuning.c_str(), &frame->image, &frame->gyro,
                                     &frame->ois, static_cast<int>(burst.size()), nullptr);
    }
    choices.push_back(result);
  }
  FindsharpframeDeinit(&fresh);
  return choices;
}

// The log shows the first request as 5000000000, so these are 5900000000 and 6800000000. Their
// uint64_t type also selects the Process overload that takes a request.
constexpr uint64_t kSecondRequest = test::kRequest + 900000000;
constexpr uint64_t kThirdRequest = test::kRequest + 1800000000;

// A burst left unfinished by a refused frame is dropped by the next capture
// request's first frame, so the bursts after it choose what a fresh handle
// chooses (they used to be ranked with the dropped frames' records).
TEST_F(PassEntryPointsTest, UnfinishedBurstIsDroppedAndLaterBurstsChooseAsOnAFreshHandle) {
  EXPECT_EQ(Process(1, kSharpest, 1, 3), kNoFrame);
  Frame refused(2, kSharp, 2);
  refused.image.imageH = 0;
  EXPECT_EQ(Process(refused, 3), kNoFrame);
  EXPECT_EQ(Process(3, kBlurry, 3, 3), kNoFrame);
  TakeMessages();

  // By lag: 10 is blurry, 11 below 3.0; then 21, below 3.0 and closest.
  Frame b1[] = {{10, kBlurry, 0, kSecondRequest},
                {11, kSharp, 1, kSecondRequest},
                {12, kSharpest, 2, kSecondRequest}};
  Frame b2[] = {{20, kBlurry, 0, kThirdRequest},
                {21, kSharp, 2, kThirdRequest},
                {22, kSharpest, 1, kThirdRequest}};
  // If frames 1 and 3 stayed, frame 10 would be the third and this call would return a choice.
  EXPECT_EQ(Process(b1[0], 3), kNoFrame);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(Contains(messages,
                       "W SelectFrame: unfinished burst of 2 frames dropped: frameNo 10 is of "
                       "capture request 5900000000, the burst of request 5000000000"))
      << testing::PrintToString(messages);
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  EXPECT_EQ(Process(b1[1], 3), kNoFrame);
  const int first = Process(b1[2], 3);
  EXPECT_EQ(Process(b2[0], 3), kNoFrame);
  EXPECT_EQ(Process(b2[1], 3), kNoFrame);
  // Lag order is 20, 22, 21. Blurry 20 is passed over, and 22 at lag 1 wins over 21 at lag 2,
  // although it is handed over last.
  const int second = Process(b2[2], 3);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 22);

  // The same frames are built anew, since the library may have changed the samples of b1 and b2
  // while scoring them.
  Frame f1[] = {{10, kBlurry, 0, kSecondRequest},
                {11, kSharp, 1, kSecondRequest},
                {12, kSharpest, 2, kSecondRequest}};
  Frame f2[] = {{20, kBlurry, 0, kThirdRequest},
                {21, kSharp, 2, kThirdRequest},
                {22, kSharpest, 1, kThirdRequest}};
  EXPECT_EQ(FreshHandleChoices(tuning_, {{&f1[0], &f1[1], &f1[2]}, {&f2[0], &f2[1], &f2[2]}}),
            (std::vector<int>{first, second}));
}

// A caller that hands a refused frame over again (same capture request)
// completes its burst with it.
TEST_F(PassEntryPointsTest, RetriedFrameOfTheSameRequestCompletesItsBurst) {
  EXPECT_EQ(Process(1, kBlurry, 0, 3), kNoFrame);
  Frame refused(2, kSharp, 1);
  // The refused frame is not counted, so the same frame number can come again and become the
  // second of three.
  refused.image.imageW = 0;
  EXPECT_EQ(Process(refused, 3), kNoFrame);
  Frame retried(2, kSharp, 1);
  EXPECT_EQ(Process(retried, 3), kNoFrame);
  TakeMessages();
  EXPECT_EQ(Process(3, kSharpest, 2, 3), 2);
  for (const std::string& message : TakeMessages()) {
    EXPECT_EQ(message.find("dropped"), std::string::npos) << message;
  }
}

// A frame that fails inside the pass is neither recorded nor counted, and the
// burst goes on as if it had not been handed over.
struct PassFailure {
  // Also names the tuning file and the test, so it has to be unique and made of characters that
  // GoogleTest allows in a name.
  const char* name;
  std::function<void(Frame&)> spoil;
  Calibration calibration;
  bool missingTuning;
  int framesNum;
  const char* message;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name in failures
// instead of the bytes of the struct.
void PrintTo(const PassFailure& c, std::ostream* os) { *os << c.name; }

class PassFailureTest : public PassEntryPointsTest,
                        public testing::WithParamInterface<PassFailure> {};

TEST_P(PassFailureTest, FailedFrameIsNotCountedAndTheBurstGoesOn) {
  const PassFailure& c = GetParam();
  EXPECT_EQ(Process(1, kBlurry, 1, 3), kNoFrame);
  const std::vector<FrameInfo> before = State().Burst().Records();

  Frame frame(2, kSharpest, 2);
  c.spoil(frame);
  const std::string tuning =
      c.missingTuning ? Files().Missing() : Files().Write(c.name, c.calibration);
  TakeMessages();
  EXPECT_EQ(Process(frame, c.framesNum, nullptr, &tuning), kNoFrame);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(Contains(messages, c.message)) << testing::PrintToString(messages);
  EXPECT_EQ(messages.end()[-2], kSelectFail);
  EXPECT_EQ(messages.back(), kSelectTime);
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  ASSERT_EQ(State().Burst().Records().size(), before.size());
  EXPECT_EQ(std::memcmp(State().Burst().Records().data(), before.data(), sizeof(FrameInfo)), 0);

  // Had frame 2 been counted, frame 3 would complete the burst here, and sharpest frame 2 at lag 2
  // would be chosen.
  EXPECT_EQ(Process(3, kSharp, 3, 3), kNoFrame);
  EXPECT_EQ(Process(4, kBlurry, 0, 3), 3);
}

// The failed frame belongs to the next capture request: the burst in
// progress stays until that request's first counted frame drops it, and the
// request's burst is made of its own frames only.
TEST_P(PassFailureTest, AFailedFrameOfTheNextRequestLeavesThatBurstToItsOwnFrames) {
  const PassFailure& c = GetParam();
  EXPECT_EQ(Process(1, kBlurry, 1, 3), kNoFrame);

  Frame frame(2, kSharpest, 2, kSecondRequest);
  c.spoil(frame);
  const std::string tuning =
      c.missingTuning ? Files().Missing() : Files().Write(c.name, c.calibration);
  EXPECT_EQ(Process(frame, c.framesNum, nullptr, &tuning), kNoFrame);
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  TakeMessages();

  EXPECT_EQ(Process(3, kSharp, 3, kSecondRequest), kNoFrame);
  EXPECT_TRUE(Contains(TakeMessages(),
                       "W SelectFrame: unfinished burst of 1 frames dropped: frameNo 3 is of "
                       "capture request 5900000000, the burst of request 5000000000"));
  // With frame 1 the burst would end here, choosing 3.
  EXPECT_EQ(Process(4, kBlurry, 0, kSecondRequest), kNoFrame);
  // Lag order is 4, 3, 5: blurry 4 is passed over and sharp 3 is taken ahead of the sharpest
  // frame.
  EXPECT_EQ(Process(5, kSharpest, 5, kSecondRequest), 3);
}

// The cases stop at three stages: the parameter check, the loading of the tuning file, and the
// scoring. An imageW of 0 fails the first, while an imageH of 100 passes it and fails in scoring.
// Eleven frames are refused for their number alone, with a good frame.
const PassFailure kPassFailures[] = {
    {"BurstOfEleven",
     [](Frame&) {},
     {},
     false,
     11,
     "E Findsharpframe: imageInfo para check failed"},
    {"StillGyroSample",
     [](Frame& f) {
       // The timestamp is kept, so the three zero values are the only fault of this sample.
       f.Sample(100) = {f.Sample(100).timestampUs, 0, 0, 0};
     },
     {},
     false,
     3,
     "E Findsharpframe: imageInfo para check failed"},
    {"NoImageWidth",
     [](Frame& f) { f.image.imageW = 0; },
     {},
     false,
     3,
     "E Findsharpframe: imageInfo para check failed"},
    {"TuningFileMissing",
     [](Frame&) {},
     {},
     true,
     3,
     "E LoadCfgFromXml: LoadCfgFromXml mXmlConfig.LoadConfig failed"},
    {"OisModeThree",
     [](Frame&) {},
     {3, 1.25f},
     false,
     3,
     "E Findsharpframe: CalFrameSharpness is faild"},
    {"BandTallerThanImage",
     [](Frame& f) { f.image.imageH = 100; },
     {},
     false,
     3,
     "E Findsharpframe: CalFrameSharpness is faild"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PassFailureTest, testing::ValuesIn(kPassFailures),
                         [](const testing::TestParamInfo<PassFailure>& param) {
                           return std::string(param.param.name);
                         });

// Each refusal names all seven arguments; whichever was at fault, the call
// reaches nothing behind the entry point.
struct ProcessRefusal {
  const char* name;
  // Several faults can be set at once, as in EverythingNull. withAlgoInfo is no fault: a null
  // algoInfo is accepted and merely shows in the log line.
  bool nullHandle, nullXml, nullImage, nullGyro, nullOis, withAlgoInfo;
  // The cases with 1, 0 and -4 fail by this number alone; bursts of two frames are served
  // elsewhere in these tests.
  int framesNum;
  bool otherRequest = false;  // the refused frame is of the next capture request
};

void PrintTo(const ProcessRefusal& c, std::ostream* os) { *os << c.name; }

class ProcessRefusalTest : public PassEntryPointsTest,
                           public testing::WithParamInterface<ProcessRefusal> {};

TEST_P(ProcessRefusalTest, RefusesWithBothLinesAndChangesNothing) {
  const ProcessRefusal& c = GetParam();
  EXPECT_EQ(Process(1, kSharp, 1, 3), kNoFrame);
  const std::vector<FrameInfo> before = State().Burst().Records();
  TakeMessages();

  Frame frame(2, kSharpest, 2, c.otherRequest ? kSecondRequest : test::kRequest);
  const SensorSample firstSample = frame.Sample(1);
  FindSharpAlgoInfo algoInfo;
  // A byte pattern instead of zeros, so that a block cleared by the refused call would show as a
  // change too.
  std::memset(&algoInfo, 0xab, sizeof(algoInfo));
  const FindSharpAlgoInfo untouched = algoInfo;
  void* handle = c.nullHandle ? nullptr : handle_;
  const char* xml = c.nullXml ? nullptr : tuning_.c_str();
  ImageInfo* image = c.nullImage ? nullptr : &frame.image;
  GyroInfo* gyro = c.nullGyro ? nullptr : &frame.gyro;
  OisInfo* ois = c.nullOis ? nullptr : &frame.ois;
  FindSharpAlgoInfo* info = c.withAlgoInfo ? &algoInfo : nullptr;

  EXPECT_EQ(FindsharpframeProcess(handle, xml, image, gyro, ois, c.framesNum, info), 0);
  // Comparing the whole list also proves that no time line follows: the refusal comes before the
  // pass and its timing.
  const Messages expected = {
      "E FindsharpframeProcess: handle = " + Pointer(handle) + " , imageInfo[" + Pointer(image) +
          "] , gyroInfo[" + Pointer(gyro) + "] , framesNum = " + std::to_string(c.framesNum) +
          ", pOisInfo = " + Pointer(ois) + ", xmlPath = " + Pointer(xml) +
          ",pFindSharpAlgoInfo =" + Pointer(info),
      "E FindsharpframeProcess: oisInfo[" + Pointer(ois) +
          "] error,need to judge if  there are ois driver",
  };
  EXPECT_EQ(TakeMessages(), expected);
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  ASSERT_EQ(State().Burst().Records().size(), before.size());
  EXPECT_EQ(std::memcmp(State().Burst().Records().data(), before.data(), sizeof(FrameInfo)), 0);
  EXPECT_EQ(std::memcmp(&algoInfo, &untouched, sizeof(algoInfo)), 0);
  EXPECT_EQ(frame.Sample(1).x, firstSample.x);  // not scored either
}

const ProcessRefusal kProcessRefusals[] = {
    {"NullHandle", true, false, false, false, false, true, 3},
    {"NullXmlPath", false, true, false, false, false, true, 3},
    {"NullImageInfo", false, false, true, false, false, true, 3},
    {"NullGyroInfo", false, false, false, true, false, true, 3},
    {"NullOisInfo", false, false, false, false, true, true, 3},
    {"SingleFrameBurst", false, false, false, false, false, true, 1},
    {"NoFrames", false, false, false, false, false, false, 0},
    {"NegativeCount", false, false, false, false, false, true, -4},
    {"EverythingNull", true, true, true, true, true, false, 3},
    // Refused frames of another request leave the burst in progress alone.
    {"NullOisInfoOfTheNextRequest", false, false, false, false, true, true, 3, true},
    {"SingleFrameBurstOfTheNextRequest", false, false, false, false, false, true, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProcessRefusalTest, testing::ValuesIn(kProcessRefusals),
                         [](const testing::TestParamInfo<ProcessRefusal>& param) {
                           return std::string(param.param.name);
                         });

// ---- Second pass ----

using InputChange = std::function<void(FindSharpProcessInput&)>;

class SecondPassTest : public PassEntryPointsTest {
 protected:
  // The change runs after input_ is filled and before the call, so it can undo a field for one
  // case. input_ holds pointers into the frame and the tuning string, so it must not be read once
  // those are gone; the results are in output_.
  int Second(Frame& frame, const std::string& tuning, const InputChange& change = {}) {
    input_ = {tuning.c_str(), &frame.image, &frame.gyro, &frame.ois};
    if (change) change(input_);
    param_ = {&input_, &output_};
    return FindsharpframeProcessSencond(handle_, &param_);
  }

  void FillOutput() { std::memset(&output_, 0xab, sizeof(output_)); }
  // Pairs with FillOutput: the two use the same byte, and the full-size comparison catches a write
  // to any member.
  bool OutputUntouched() const {
    FindSharpProcessOutput filled;
    std::memset(&filled, 0xab, sizeof(filled));
    return std::memcmp(&output_, &filled, sizeof(filled)) == 0;
  }

  FindSharpProcessInput input_{};
  FindSharpProcessOutput output_{};
  FindSharpProcessParam param_{};
};

TEST_F(SecondPassTest, ReturnsTheCalibrationAndTheScoreInSinglePrecision) {
  // The filled output gives the zero offsets below their meaning, since they must have been
  // written by the call.
  FillOutput();
  Frame frame(12, kSharp, 0);
  frame.image.cameraID = 0.75f;  // truncated to 0: still the test camera
  EXPECT_EQ(Second(frame, tuning_), 0);
  const double score = ReferenceScore(12, kSharp, 0, tuning_);
  // The score is a double returned as float, so the reference is narrowed the same way; the log
  // line below prints the double.
  EXPECT_EQ(output_.angularVelocity, static_cast<float>(score));
  EXPECT_EQ(output_.algoInfo.mGainX, 0.5f);
  EXPECT_EQ(output_.algoInfo.mGainY, -0.5f);
  EXPECT_EQ(output_.algoInfo.oisOffsetUs, 0.0f);
  EXPECT_EQ(output_.algoInfo.gyroOffsetUs, 0.0f);
  EXPECT_EQ(output_.algoInfo.focalLength, 1296.0f);
  EXPECT_EQ(output_.algoInfo.offsetH, 160);
  EXPECT_EQ(output_.algoInfo.offsetW, 160);
  EXPECT_EQ(output_.algoInfo.oisflag, 0);

  const Messages expected = {
      "I FindsharpframeCal: sencond xuanzhen imageInfo:deviceType= 1.000000 ,frontFlag=0.000000 "
      ",cameraID=0.750000,mGainX =0.500000, mGainY=-0.500000, oisOffsetUs=0.000000, "
      "gyroOffsetUs =0.000000, focalLength=1296.000000, offsetH = 160,oisflag = 0, Cal ret = 0",
      std::string("I FindsharpframeCal: this is  the flag of sencond xuanzhen final so-files "
                  "result :mFram=12,pProcessParam->processOutput->angularVelocity=") +
          Fixed(score),
      "I FindsharpframeProcessSencond: [ALGOTIME] FindsharpframeCal",
  };
  EXPECT_EQ(TakeMessages(), expected);
}

TEST_F(SecondPassTest, FailedScoringShowsOnlyInCalRet) {
  // An oisflag of 3 loads but cannot be scored. The first pass drops such a frame, while this pass
  // returns 0 with the calibration filled in.
  const std::string tuning = Files().Write("oisflag3", Calibration{3, 1.25f});
  FillOutput();
  Frame frame(13, kSharp, 0);
  EXPECT_EQ(Second(frame, tuning), 0);
  // Zero here goes with a failed score; it was written over the 0xab fill, so the output is not
  // left alone in this case.
  EXPECT_EQ(output_.angularVelocity, 0.0f);
  EXPECT_EQ(output_.algoInfo.oisflag, 3);
  EXPECT_EQ(output_.algoInfo.mGainX, 0.5f);
  const Messages messages = TakeMessages();
  EXPECT_TRUE(Contains(
      messages,
      "I FindsharpframeCal: sencond xuanzhen imageInfo:deviceType= 1.000000 ,frontFlag=0.000000 "
      ",cameraID=0.000000,mGainX =0.500000, mGainY=-0.500000, oisOffsetUs=0.000000, "
      "gyroOffsetUs =0.000000, focalLength=1296.000000, offsetH = 160,oisflag = 3, Cal ret = 255"))
      << testing::PrintToString(messages);
  EXPECT_FALSE(Contains(messages, "W FindsharpframeProcessSencond: frame select sencond fail"));
}

TEST_F(SecondPassTest, FramesThatCannotBeUsedLeaveTheOutputAlone) {
  const struct {
    const char* name;
    bool missingTuning;
    InputChange change;
    const char* message;
  } cases[] = {
      {"tuning file", true, {}, "E LoadCfgFromXml: LoadCfgFromXml mXmlConfig.LoadConfig failed"},
      {"image height", false, [](FindSharpProcessInput& in) { in.imageInfo->imageH = 0; },
       "E FindsharpframeCal: imageInfo para check failed"},
      {"gyro record", false, [](FindSharpProcessInput& in) { in.gyroInfo = nullptr; },
       "E FindsharpframeCal: imageInfo para check failed"},
      {"image record", false, [](FindSharpProcessInput& in) { in.imageInfo = nullptr; },
       "E FindsharpframeCal: imageInfo para check failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillOutput();
    Frame frame(14, kSharp, 0);
    EXPECT_EQ(Second(frame, c.missingTuning ? Files().Missing() : tuning_, c.change), kNoFrame);
    EXPECT_TRUE(OutputUntouched());
    const Messages messages = TakeMessages();
    EXPECT_TRUE(Contains(messages, c.message)) << testing::PrintToString(messages);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.end()[-2], "W FindsharpframeProcessSencond: frame select sencond fail");
    EXPECT_EQ(messages.back(), "I FindsharpframeProcessSencond: [ALGOTIME] FindsharpframeCal");
  }
}

TEST_F(SecondPassTest, NullOisRecordScoresTheGyroAlone) {
  Frame frame(15, kSharp, 0);
  // The first pass refuses a null ois record; here it is accepted and, with this tuning, gives the
  // same score as a frame that has one.
  EXPECT_EQ(Second(frame, tuning_, [](FindSharpProcessInput& in) { in.oisInfo = nullptr; }), 0);
  EXPECT_EQ(output_.angularVelocity, static_cast<float>(ReferenceScore(15, kSharp, 0, tuning_)));
}

TEST_F(SecondPassTest, LeavesTheBurstInProgressAlone) {
  EXPECT_EQ(Process(1, kBlurry, 1, 2), kNoFrame);
  const std::vector<FrameInfo> before = State().Burst().Records();
  Frame single(99, kSharpest, 0);
  EXPECT_EQ(Second(single, tuning_), 0);
  EXPECT_EQ(State().Burst().FrameCount(), 1);
  ASSERT_EQ(State().Burst().Records().size(), 1u);
  EXPECT_EQ(std::memcmp(State().Burst().Records().data(), before.data(), sizeof(FrameInfo)), 0);
  // Frame 2 completes the burst of two and is chosen over blurry 1; with frame 99 counted it would
  // be an overrun of 3 against 2.
  EXPECT_EQ(Process(2, kSharp, 2, 2), 2);
}

TEST_F(SecondPassTest, RefusesMissingRecordsWithOneLine) {
  Frame frame(16, kSharp, 0);
  // A separate record with just the path missing, because the loop restores input_ to good values
  // in each round.
  FindSharpProcessInput noXml{nullptr, &frame.image, &frame.gyro, &frame.ois};
  const struct {
    const char* name;
    bool nullHandle;
    bool nullParam;
    FindSharpProcessInput* input;
    bool nullOutput;
  } cases[] = {
      {"handle", true, false, &input_, false},  {"param", false, true, &input_, false},
      {"input", false, false, nullptr, false},  {"output", false, false, &input_, true},
      {"xmlPath", false, false, &noXml, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input_ = {tuning_.c_str(), &frame.image, &frame.gyro, &frame.ois};
    FillOutput();
    param_ = {c.input, c.nullOutput ? nullptr : &output_};
    void* handle = c.nullHandle ? nullptr : handle_;
    FindSharpProcessParam* param = c.nullParam ? nullptr : &param_;
    // A refusal returns 0, as does success, so the log line and the untouched output are what tell
    // the two apart.
    EXPECT_EQ(FindsharpframeProcessSencond(handle, param), 0);
    EXPECT_EQ(TakeMessages(), Messages{"E FindsharpframeProcessSencond: handle = " +
                                       Pointer(handle) + " , pProcessParam= " + Pointer(param)});
    EXPECT_TRUE(OutputUntouched());
  }
}

// Many bursts on one handle with sizes that change from call to call and
// frames that fail halfway: the record list stays small and the handle keeps
// choosing.
TEST_F(PassEntryPointsTest, ManyMisSizedBurstsWithFailuresKeepTheHandleChoosing) {
  // The seed is fixed so that a run can be repeated. The standard leaves the distribution's
  // mapping to the library, so the checks in the loop are limits and not exact choices.
  std::mt19937 random(66);
  std::uniform_int_distribution<int> burstSize(2, 10);
  std::uniform_int_distribution<int> failure(0, 5);
  size_t largestCapacity = 0;
  for (int call = 0; call < 3000; ++call) {
    Frame frame(call % 200, call % 3 == 0 ? kBlurry : kSharp, call % 5);
    switch (failure(random)) {
      case 0:
        frame.image.imageW = -1;
        break;  // fails validation
      case 1:
        Process(frame, 11);
        continue;  // too many frames
      default:
        break;
    }
    Process(frame, burstSize(random));
    // A burst cannot grow past ten: the largest size is 10, and a frame beyond the size given in
    // its call is an overrun that clears the records.
    ASSERT_LE(State().Burst().Records().size(), 10u);
    largestCapacity = std::max(largestCapacity, State().Burst().Records().capacity());
    if (call % 500 == 0) test::ClearLog();
  }
  // A vector that doubles goes through 1, 2, 4, 8 and 16 to hold ten records, so more than 16
  // would mean that more was kept.
  EXPECT_LE(largestCapacity, 16u);
  // Whatever is pending ends with an overrun or a choice; then a clean burst.
  for (int i = 0; i < 3 && State().Burst().FrameCount() != 0; ++i) {
    Process(0, kSharp, 0, 2);
  }
  ASSERT_EQ(State().Burst().FrameCount(), 0);
  EXPECT_EQ(Process(500, kBlurry, 1, 3), kNoFrame);
  EXPECT_EQ(Process(501, kSharp, 2, 3), kNoFrame);
  // Frame 501 follows blurry 500 in lag order and is below 3.0, the same choice as on a handle
  // without this past.
  EXPECT_EQ(Process(502, kSharpest, 3, 3), 501);
}

}  // namespace
}  // namespace findsharp
