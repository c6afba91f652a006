// SPDX-License-Identifier: Apache-2.0
// The built findsharp tool on the sample bursts: the frame it reports as
// chosen and the scores it prints must be the library's own, as a direct
// caller of the shared library gets them; bad input ends in exit 2 with a
// message naming the file, the line and the field.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "replay/LibraryApi.h"
#include "replay/LibraryLog.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

using test::ExamplePath;
using test::RunTool;
using test::ToolRun;

// Fills the last slot of the allocator that CallLibrary passes for eye-open runs. That callback
// takes no arguments, and here it does nothing.
void NoBuffer() {}

// What CallLibrary gathers: result is the return value of the last first-pass call, while
// secondResults and secondOutputs run parallel to burst.frames, so index i in both is the frame at
// position i.
struct DirectResult {
  int result = 0;
  std::vector<int> secondResults;
  std::vector<FindSharpProcessOutput> secondOutputs;
};

// The burst through the library by hand, the way a camera service calls it.
DirectResult CallLibrary(const Burst& burst, bool eyeOpen) {
  const LibraryEntryPoints& library = LibraryFunctions();
  // The allocator and params are locals of this function. The handle must not outlive them, which
  // holds because it is released before the return.
  FindSharpAllocator allocator{&std::malloc, nullptr, &std::free, &NoBuffer};
  FindshrpeframeInitParams params{};
  params.pAllocator = &allocator;
  void* handle = nullptr;
  // Only the eye-open run hands over the params; the plain run passes null. The check is an EXPECT
  // because gtest's ASSERT macros return without a value and so cannot stand in a function that
  // returns one.
  EXPECT_EQ(FindsharpframeInit(&handle, eyeOpen ? &params : nullptr, sizeof(params)), 1);
  DirectResult direct;
  const int framesNum = static_cast<int>(burst.frames.size());
  // First pass: every frame goes through the same handle in burst order, each call also told the
  // total number of frames. result is overwritten each time, so the value that remains is the
  // answer after the last frame.
  for (const BurstFrame& frame : burst.frames) {
    // The burst is const, so the library gets pointers into copies made for this one call. The
    // second loop starts again from the burst's own samples.
    ImageInfo imageInfo = frame.imageInfo;
    std::vector<SensorSample> gyro = frame.gyro;
    std::vector<SensorSample> ois = frame.ois;
    // The device name is optional in the burst and becomes a null pointer when absent. The pointer
    // borrows from the frame, and the sample pointer from the local copy, so both must live until
    // the call returns.
    GyroInfo gyroInfo{frame.deviceName ? frame.deviceName->c_str() : nullptr, gyro.data(),
                      static_cast<int32_t>(gyro.size())};
    // A frame without OIS samples is passed as a null pointer with a count of 0.
    OisInfo oisInfo{nullptr, ois.empty() ? nullptr : ois.data(), static_cast<int32_t>(ois.size())};
    // Filled by the first pass but not kept: the tests compare calibration from the second pass
    // only.
    FindSharpAlgoInfo algoInfo{};
    if (eyeOpen) {
      FaceRect rects[10] = {};
      std::vector<FaceAngle> angles;
      // Rectangles and angles are filled in the same order, so index i in both arrays is the same
      // face, and the face count passed below covers both.
      for (size_t i = 0; i < frame.faces.size(); ++i) {
        rects[i] = frame.faces[i].rect;
        angles.push_back(frame.faces[i].angle);
      }
      // The pixels are held only for this iteration and must stay alive through the call below,
      // which also reads burst.rawFormat: an eye-open burst has to carry one.
      std::vector<uint8_t> raw = LoadRawFrame(frame);
      FindSharpAlgoInfoWithEyeOpen output{};
      output.pFindSharpAlgoInfo = &algoInfo;
      direct.result = library.processWithEyeOpen(
          handle, burst.tuningPath.c_str(), &imageInfo, &gyroInfo, &oisInfo, framesNum,
          static_cast<int>(frame.faces.size()), rects, angles.data(), 0, raw.data(),
          burst.rawFormat->rawBit, burst.rawFormat->bayerPattern, &output);
    } else {
      direct.result = library.process(handle, burst.tuningPath.c_str(), &imageInfo, &gyroInfo,
                                      &oisInfo, framesNum, &algoInfo);
    }
  }
  // Second pass, begun only after the first has seen the whole burst, and on the same handle. Each
  // frame gets its own return code and its own output.
  for (const BurstFrame& frame : burst.frames) {
    ImageInfo imageInfo = frame.imageInfo;
    std::vector<SensorSample> gyro = frame.gyro;
    std::vector<SensorSample> ois = frame.ois;
    GyroInfo gyroInfo{frame.deviceName ? frame.deviceName->c_str() : nullptr, gyro.data(),
                      static_cast<int32_t>(gyro.size())};
    OisInfo oisInfo{nullptr, ois.empty() ? nullptr : ois.data(), static_cast<int32_t>(ois.size())};
    FindSharpProcessInput input{burst.tuningPath.c_str(), &imageInfo, &gyroInfo, &oisInfo};
    // Zeroed anew for each frame, so that no value carries over from the frame before.
    FindSharpProcessOutput output{};
    FindSharpProcessParam param{&input, &output};
    direct.secondResults.push_back(library.processSecond(handle, &param));
    direct.secondOutputs.push_back(output);
  }
  // Must come after both passes, since they share the handle. The outputs were copied into direct
  // and are read by the tests after this point.
  FindsharpframeDeinit(&handle);
  return direct;
}

// Narrows a printed number back to float so that it can be compared exactly. A library value of
// 0.1f printed as 0.1 parses to the double 0.1, which differs from 0.1f widened to double, but
// casting it to float gives 0.1f again.
float AsFloat(const nlohmann::json& value) { return static_cast<float>(value.get<double>()); }

// Compares with no tolerance: the tool has to report the library's own values, not values close to
// them. Floats go through AsFloat, integers are compared as they are.
void ExpectSameCalibration(const nlohmann::json& printed, const FindSharpAlgoInfo& library) {
  EXPECT_EQ(AsFloat(printed["mGainX"]), library.mGainX);
  EXPECT_EQ(AsFloat(printed["mGainY"]), library.mGainY);
  EXPECT_EQ(AsFloat(printed["oisOffsetUs"]), library.oisOffsetUs);
  EXPECT_EQ(AsFloat(printed["gyroOffsetUs"]), library.gyroOffsetUs);
  EXPECT_EQ(AsFloat(printed["focalLength"]), library.focalLength);
  EXPECT_EQ(printed["offsetH"].get<int>(), library.offsetH);
  EXPECT_EQ(printed["offsetW"].get<int>(), library.offsetW);
  EXPECT_EQ(printed["oisflag"].get<int>(), library.oisflag);
}

// Base for the tests that need both library passes. A skip raised in SetUp keeps the test body
// from running, so the bodies can call process and processSecond without checking them again.
class ToolRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallLibraryLogger(LogOptions{true}); }

  void SetUp() override {
    const LibraryEntryPoints& library = LibraryFunctions();
    if (library.process == nullptr || library.processSecond == nullptr) {
      GTEST_SKIP() << "the library does not export both passes yet";
    }
  }
};

// One sample burst: its path under the examples, the pass to use, and checks that hold for that
// burst alone. expect is a plain function pointer, so the lambdas given for it cannot capture
// anything.
struct ExampleCase {
  const char* burst;
  bool eyeOpen;
  void (*expect)(const nlohmann::json& report);
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const ExampleCase& c, std::ostream* out) { *out << c.burst; }

// ToolRunTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ExampleBurstTest : public ToolRunTest, public testing::WithParamInterface<ExampleCase> {};

// Runs the burst through the library and through the tool, compares the JSON report field by
// field, then checks the ranking rule, the case's own expectations and last the text table.
TEST_P(ExampleBurstTest, ChoiceAndScoresAreTheLibrarys) {
  const ExampleCase& c = GetParam();
  // SetUp looks only at the two plain passes; this third entry point matters to the eye-open cases
  // alone.
  if (c.eyeOpen && LibraryFunctions().processWithEyeOpen == nullptr) {
    GTEST_SKIP() << "the library does not export FindsharpframeProcessWithEyeOpen yet";
  }
  const std::string manifest = ExamplePath(c.burst);
  const Burst burst = ReadBurstManifest(manifest);
  const DirectResult direct = CallLibrary(burst, c.eyeOpen);
  // Fatal, because the checks below on the chosen frame mean nothing without one.
  ASSERT_NE(direct.result, FINDSHARP_NO_FRAME) << "the sample burst should have a frame chosen";

  const ToolRun run = RunTool("select --json --quiet '" + manifest + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // --quiet: the library's lines are not passed on
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["pass"], c.eyeOpen ? "eye-open" : "first");
  // The first pass returns the number of the chosen frame, so when there is a choice, result and
  // chosenFrame are the same number.
  EXPECT_EQ(report["result"].get<int>(), direct.result);
  EXPECT_EQ(report["chosenFrame"].get<int>(), direct.result);
  const nlohmann::json& frames = report["frames"];
  // Fatal, because the loop below indexes the report by the burst's positions.
  ASSERT_EQ(frames.size(), burst.frames.size());
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(frames[i]["frameNo"].get<int>(), burst.frames[i].imageInfo.frameNo);
    // The output of a frame is compared only once its second pass is known to have returned 0.
    ASSERT_EQ(direct.secondResults[i], 0);
    EXPECT_EQ(frames[i]["secondPassResult"].get<int>(), 0);
    EXPECT_TRUE(frames[i]["ranked"].get<bool>());
    EXPECT_EQ(AsFloat(frames[i]["motion"]), direct.secondOutputs[i].angularVelocity);
    ExpectSameCalibration(frames[i]["calibration"], direct.secondOutputs[i].algoInfo);
  }
  // The chosen frame is eligible; no eligible frame has more open eyes, and
  // none with as many is closer to the capture request. The first pass counts
  // no eyes (null in the report): they rank as 0.
  auto openEyes = [](const nlohmann::json& frame) {
    return frame["openEyes"].is_null() ? 0 : frame["openEyes"].get<int>();
  };
  // The chosen frame can stand anywhere in the report, so one loop picks up its lag and eye count
  // before a second loop compares the others with them.
  int64_t chosenLag = 0;
  int chosenEyes = 0;
  for (const nlohmann::json& frame : frames) {
    if (frame["frameNo"].get<int>() == direct.result) {
      EXPECT_TRUE(frame["eligible"].get<bool>());
      // The lag is signed. Its absolute value makes a frame 20000 before the request as close as
      // one 20000 after it.
      chosenLag = std::llabs(frame["shutterLag"].get<int64_t>());
      chosenEyes = openEyes(frame);
    }
  }
  for (const nlohmann::json& frame : frames) {
    if (frame["eligible"].get<bool>()) {
      EXPECT_LE(openEyes(frame), chosenEyes);
      // Lag counts only between frames with equally many open eyes. If the chosen frame has 1 open
      // eye and a lag of 40000, an eligible frame with 0 eyes at lag 0 is fine, but one with 1 eye
      // at lag 30000 fails the test. Equal lags pass.
      if (openEyes(frame) == chosenEyes) {
        EXPECT_GE(std::llabs(frame["shutterLag"].get<int64_t>()), chosenLag);
      }
    }
  }
  c.expect(report);

  // The table shows the same: every score to four places, and the choice.
  const ToolRun table = RunTool("select --quiet '" + manifest + "'");
  ASSERT_EQ(table.exitCode, 0);
  for (const FindSharpProcessOutput& output : direct.secondOutputs) {
    char score[32];
    // The spaces on both sides make the whole cell match: 0.5 is looked for as " 0.5000 ", which
    // is not found inside 10.5000.
    std::snprintf(score, sizeof(score), " %.4f ", static_cast<double>(output.angularVelocity));
    EXPECT_NE(table.out.find(score), std::string::npos) << score << "\n" << table.out;
  }
  // The line break after the number keeps a choice of 1 from matching a line that says 10.
  EXPECT_NE(table.out.find("chosen frame: " + std::to_string(direct.result) + "\n"),
            std::string::npos)
      << table.out;
  // And which blink detector the library opened.
  if (c.eyeOpen) {
#ifdef FINDSHARP_REFERENCE_DETECTOR
    // The macro is joined to its neighbours as adjacent string literals, so it must expand to a
    // quoted string. The leading line break ties the match to the start of a line.
    EXPECT_NE(table.out.find("\nblink detector ready, " FINDSHARP_REFERENCE_DETECTOR "\n"),
              std::string::npos)
        << table.out;
#else
    EXPECT_NE(table.out.find("\nblink detector not available"), std::string::npos) << table.out;
#endif
  }
}

// Three bursts, each for one side of the ranking: lag alone decides when all frames are sharp,
// blur rules out the frame nearest the request, and open eyes outrank sharpness.
INSTANTIATE_TEST_SUITE_P(
    Samples, ExampleBurstTest,
    testing::Values(ExampleCase{"steady/burst.json", false,
                                [](const nlohmann::json& report) {
                                  // Every frame is sharp: the one at the request wins.
                                  for (const nlohmann::json& frame : report["frames"]) {
                                    EXPECT_TRUE(frame["eligible"].get<bool>());
                                    if (frame["frameNo"] == report["chosenFrame"]) {
                                      EXPECT_EQ(frame["shutterLag"].get<int64_t>(), 0);
                                    }
                                  }
                                }},
                    ExampleCase{"shaky/burst.json", false,
                                [](const nlohmann::json& report) {
                                  // The frames at the request are blurred; the chosen one
                                  // comes later.
                                  const nlohmann::json& first = report["frames"][0];
                                  EXPECT_EQ(first["shutterLag"].get<int64_t>(), 0);
                                  EXPECT_FALSE(first["eligible"].get<bool>());
                                  for (const nlohmann::json& frame : report["frames"]) {
                                    if (frame["frameNo"] == report["chosenFrame"]) {
                                      EXPECT_GT(frame["shutterLag"].get<int64_t>(), 0);
                                    }
                                  }
                                }},
                    ExampleCase{
                        "faces/burst.json", true,
                        [](const nlohmann::json& report) {
#ifdef FINDSHARP_REFERENCE_DETECTOR
                          // The reference detector sees the eyes open in frame 0
                          // only; the ranking takes it over the sharper frame 1 at
                          // the request.
                          EXPECT_TRUE(report["detectorReady"].get<bool>());
                          EXPECT_EQ(report["detectorLibrary"], FINDSHARP_REFERENCE_DETECTOR);
                          const nlohmann::json& frames = report["frames"];
                          EXPECT_EQ(frames[0]["openEyes"].get<int>(), 1);
                          EXPECT_EQ(frames[1]["openEyes"].get<int>(), 0);
                          EXPECT_EQ(frames[2]["openEyes"].get<int>(), 0);
                          // Lower motion means sharper. Frame 1 has to be the sharper one here, or
                          // choosing frame 0 would not show that the eye count decided.
                          EXPECT_LT(AsFloat(frames[1]["motion"]), AsFloat(frames[0]["motion"]));
                          EXPECT_EQ(report["chosenFrame"], frames[0]["frameNo"]);
#else
                          // No blink detector configured: every frame counts 0.
                          EXPECT_FALSE(report["detectorReady"].get<bool>());
                          EXPECT_TRUE(report["detectorLibrary"].is_null());
                          for (const nlohmann::json& frame : report["frames"]) {
                            // A count of 0 and not null: the eye-open pass still reports a number
                            // without a detector, whereas the first pass reports null.
                            EXPECT_EQ(frame["openEyes"].get<int>(), 0);
                          }
#endif
                        }}),
    [](const testing::TestParamInfo<ExampleCase>& param) {
      // Cuts at the slash, so "steady/burst.json" gives the test name "steady". gtest does not
      // accept slashes or dots in the names returned here.
      const std::string burst = param.param.burst;
      return burst.substr(0, burst.find('/'));
    });

// With every frame blurred past the fixed limit, only lamda times the best
// score decides which frames the choice may take.
TEST_F(ToolRunTest, EligibleFramesAgreeWithTheLibrarysChoice) {
  // Three different shakes, so that agreement does not hang on one burst. The trace adds the seed
  // to any failure message.
  for (uint64_t seed : {3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::ScratchFolder folder;
    // Written into the folder that also receives the manifest, because settings.tuningPath below
    // is only the bare file name.
    folder.Write("tuning.xml",
                 "<Config><QP_XML_BestFrame_PARAMS><lamda>1.6</lamda></QP_XML_BestFrame_PARAMS>"
                 "</Config>\n");
    SynthSettings settings;
    settings.frames = 6;
    settings.width = 1600;
    settings.height = 1200;
    settings.shake.tremorRadPerS = 0.4;
    settings.shake.seed = seed;
    settings.requestOffsetUs = 60000;
    settings.tuningPath = "tuning.xml";
    const std::string manifest =
        WriteBurst(SynthesizeBurst(settings), folder.path(), WriteOptions{});
    // The burst is read back from disk instead of reusing the synthesized one, so the library and
    // the tool work from the same written data.
    const DirectResult direct = CallLibrary(ReadBurstManifest(manifest), false);
    const ToolRun run = RunTool("select --json --quiet '" + manifest + "'");
    // Exit 1 is the tool's answer when no frame is chosen, which is different from the 2 it gives
    // for bad input.
    ASSERT_EQ(run.exitCode, direct.result == FINDSHARP_NO_FRAME ? 1 : 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(AsFloat(report["lamda"]), 1.6f);
    float best = 1e30f;
    for (const FindSharpProcessOutput& output : direct.secondOutputs) {
      // Guards the premise of the test: a score of 3.0 or less would bring in the fixed limit, and
      // the comparison with lamda below would no longer be the whole rule.
      ASSERT_GT(output.angularVelocity, 3.0f) << "the case needs every frame blurred";
      best = std::min(best, output.angularVelocity);
    }
    // Stays at -1 if no frame in the report carries the library's choice, and the assertion after
    // the loop then stops the test.
    int64_t chosenLag = -1;
    for (size_t i = 0; i < direct.secondOutputs.size(); ++i) {
      const nlohmann::json& frame = report["frames"][i];
      // The tool's eligible flag must match a bound worked out here from the library's scores.
      // With a best score of 4.0 the bound is 6.4, so 6.0 is eligible and 7.0 is not.
      EXPECT_EQ(frame["eligible"].get<bool>(),
                direct.secondOutputs[i].angularVelocity <= 1.6f * best)
          << i;
      if (frame["frameNo"].get<int>() == direct.result) {
        chosenLag = std::llabs(frame["shutterLag"].get<int64_t>());
      }
    }
    ASSERT_GE(chosenLag, 0);
    for (const nlohmann::json& frame : report["frames"]) {
      // Every frame strictly closer to the request than the chosen one must have been ruled out by
      // its blur; otherwise it should have won. Frames at the same distance are left alone.
      if (std::llabs(frame["shutterLag"].get<int64_t>()) < chosenLag) {
        EXPECT_FALSE(frame["eligible"].get<bool>()) << frame.dump();
      }
    }
  }
}

TEST_F(ToolRunTest, ScoreIsTheSecondPassOfOneFrame) {
  const std::string manifest = ExamplePath("shaky/burst.json");
  const Burst burst = ReadBurstManifest(manifest);
  const DirectResult direct = CallLibrary(burst, false);
  // --frame picks by frameNo, while secondOutputs below is indexed by position. The comparison
  // holds because frame 3 of this burst is also at position 3.
  const ToolRun run = RunTool("score --json --quiet --frame 3 '" + manifest + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report["frames"].size(), 1u);
  const nlohmann::json& frame = report["frames"][0];
  EXPECT_EQ(frame["frameNo"].get<int>(), 3);
  EXPECT_EQ(frame["tuningEntry"].get<int>(), 1);
  EXPECT_EQ(AsFloat(frame["motion"]), direct.secondOutputs[3].angularVelocity);
  ExpectSameCalibration(frame["calibration"], direct.secondOutputs[3].algoInfo);

  // Asking for a frame number the burst does not have counts as bad input, hence exit 2.
  const ToolRun missing = RunTool("score --frame 42 '" + manifest + "'");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no frame with frameNo 42"), std::string::npos) << missing.err;
}

TEST_F(ToolRunTest, FacesCanBeReplayedThroughTheFirstPass) {
  // Without the option this burst goes through the eye-open pass, as the sample case for it
  // expects; --first-pass overrides that.
  const ToolRun run =
      RunTool("select --json --quiet --first-pass '" + ExamplePath("faces/burst.json") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["pass"], "first");
  // The first pass counts no eyes: its records' 0 is no count.
  EXPECT_TRUE(report["frames"][0]["ranked"].get<bool>());
  EXPECT_TRUE(report["frames"][0]["openEyes"].is_null());
}

TEST_F(ToolRunTest, LibraryLogGoesToStderrWithItsDebugLinesOnRequest) {
  const std::string manifest = "'" + ExamplePath("steady/burst.json") + "'";
  // GyroDataProcess logs the sample count at DEBUG level, only with the
  // library's debug-log switch on.
  const char kDebugLine[] = "gyroInfo->num=";
  // Run without --quiet, so the library's lines reach stderr.
  const ToolRun plain = RunTool("select " + manifest);
  EXPECT_EQ(plain.exitCode, 0);
  // Shows that the log does arrive, so that the missing debug line checked next is due to the
  // switch and not to an empty log.
  EXPECT_NE(plain.err.find("SelectFrameMain006_ALGO"), std::string::npos);
  EXPECT_EQ(plain.err.find(kDebugLine), std::string::npos);
  const ToolRun debug = RunTool("select --debug-log " + manifest);
  EXPECT_EQ(debug.exitCode, 0);
  EXPECT_NE(debug.err.find(kDebugLine), std::string::npos);
  // The switch changes what is logged, not the choice.
  EXPECT_EQ(debug.out, plain.out);
}

TEST_F(ToolRunTest, BypassCreatesNoHandleAndChoosesNothing) {
  const ToolRun run =
      RunTool("select --bypass --json --quiet '" + ExamplePath("steady/burst.json") + "'");
  // The input is fine and there is just no choice, so the exit code is 1 and not 2. The report is
  // still complete JSON on stdout.
  EXPECT_EQ(run.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_FALSE(report["handleCreated"].get<bool>());
  EXPECT_TRUE(report["chosenFrame"].is_null());
  // The reason is what the library said, not a guess: Init returned 1
  // without a handle, which only the bypass switch does.
  const std::string reason = report["frames"][0]["failure"]["reason"].get<std::string>();
  EXPECT_EQ(reason, "no handle: the library's bypass switch is on: it creates no handle");
  // Here the burst is given as its folder instead of its burst.json; the tool takes both.
  const ToolRun text = RunTool("select --bypass --quiet '" + ExamplePath("steady") + "'");
  EXPECT_NE(text.out.find("no frame chosen: no handle: the library's bypass switch is on"),
            std::string::npos)
      << text.out;
}

// One faulty input. The file texts are written before the tool runs, and message is compared only
// as a prefix, so it can stop before wording that the case does not care about.
struct BadInputCase {
  const char* name;
  const char* arguments;  // {} stands for the scratch folder
  const char* manifest;   // written as {}/burst.json when not empty
  const char* csv;        // written as {}/gyro.csv
  const char* message;    // the start of the message, {} for the folder
};

constexpr char kTwoFrames[] = R"({"version": 1, "tuning": "tuning.xml", "frames": [
  {"frameNo": 0, "frameTimeUs": 1000000, "exposureTimeUs": 20000, "readoutTimeUs": 16000,
   "imageW": 4000, "imageH": 3000, "cameraID": 0, "deviceType": 0, "frontFlag": 0,
   "mSensorTimesTamp": 1000000000, "mApkCaptureTime": 1000000000,
   "gyro": {"csv": "gyro.csv"}},
  {"frameNo": 1, "frameTimeUs": 1033000, "exposureTimeUs": 20000, "readoutTimeUs": 16000,
   "imageW": "4000", "imageH": 3000, "cameraID": 0, "deviceType": 0, "frontFlag": 0,
   "mSensorTimesTamp": 1033000000, "mApkCaptureTime": 1000000000,
   "gyro": {"csv": "gyro.csv"}}
]}
)";

// Well-formed in itself, so that a case can put its fault elsewhere: in the gyro log, in the
// options, or in the mere fact that select needs more than one frame.
constexpr char kOneFrame[] = R"({"version": 1, "tuning": "tuning.xml", "frames": [
  {"frameNo": 0, "frameTimeUs": 1000000, "exposureTimeUs": 20000, "readoutTimeUs": 16000,
   "imageW": 4000, "imageH": 3000, "cameraID": 0, "deviceType": 0, "frontFlag": 0,
   "mSensorTimesTamp": 1000000000, "mApkCaptureTime": 1000000000,
   "gyro": {"csv": "gyro.csv"}}
]}
)";

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

// Does not derive from ToolRunTest, so these cases run even when the library lacks one of the
// passes.
class BadInputTest : public testing::TestWithParam<BadInputCase> {};

std::string Substitute(std::string text, const std::string& folder) {
  for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, folder);
    // Moves past the inserted text, so a folder name that itself contained {} would not be
    // replaced again without end. With the folder /tmp/x, "select {}/burst.json" matches at 7 and
    // the search goes on from 13.
    at += folder.size();
  }
  return text;
}

TEST_P(BadInputTest, ExitsWithTwoAndNamesTheFault) {
  const BadInputCase& c = GetParam();
  test::ScratchFolder folder;
  // A loadable tuning file is always present, so that it does not add a second fault to the one
  // under test.
  folder.Write("tuning.xml", "<Config><a>1</a></Config>\n");
  // An empty manifest text means that no burst.json is created at all, which the missing-file and
  // check-tuning cases rely on.
  if (c.manifest[0] != '\0') folder.Write("burst.json", c.manifest);
  folder.Write("gyro.csv", c.csv);
  const ToolRun run = RunTool(Substitute(c.arguments, folder.path()));
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  const std::string expected = "findsharp: " + Substitute(c.message, folder.path());
  // rfind with position 0 can match only at the very start, so this tests a prefix: nothing may be
  // printed before the message.
  EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
  // One message, not a cascade.
  size_t messages = 0;
  for (size_t at = run.err.find("findsharp: "); at != std::string::npos;
       at = run.err.find("findsharp: ", at + 1)) {
    ++messages;
  }
  EXPECT_EQ(messages, 1u) << run.err;
}

// Two valid samples, at 990000 and 1060000, on either side of the frame times 1000000 and 1033000
// used in the manifests above.
constexpr char kGoodCsv[] = "timestamp_us,x,y,z\n990000,0.1,0.2,0.3\n1060000,0.1,0.2,0.3\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    testing::Values(
        BadInputCase{"WrongTypeInSecondFrame", "select {}/burst.json", kTwoFrames, kGoodCsv,
                     "{}/burst.json:7: frames[1].imageW: expected an integer, got a string"},
        BadInputCase{"MalformedCsvLine", "select {}/burst.json", kOneFrame,
                     "timestamp_us,x,y,z\n990000,0.1,0.2,0.3\n1000000,0.1,zero,0.3\n",
                     "{}/gyro.csv:3: y: expected a finite number"},
        BadInputCase{"SingleFrameForSelect", "select {}/burst.json", kOneFrame, kGoodCsv,
                     "{}/burst.json:1: frames: select needs a burst of 2 to 10 frames"},
        BadInputCase{"MissingManifest", "select {}/absent.json", "", kGoodCsv,
                     "{}/absent.json: cannot open"},
        BadInputCase{"TruncatedManifest", "score {}/burst.json", R"({"version": 1,
  "tuning": "tuning.xml", "frames": [{"frameNo": 0)",
                     kGoodCsv, "{}/burst.json:2: not valid JSON"},
        BadInputCase{"UnknownOption", "select --fast {}/burst.json", kOneFrame, kGoodCsv,
                     "select: unknown option --fast"},
        BadInputCase{"TuningTheLibraryCannotLoad", "check-tuning {}/gyro.csv", "", kGoodCsv,
                     "{}/gyro.csv:1: the library cannot load it: not well-formed XML"},
        BadInputCase{"BadCamera", "check-tuning {}/tuning.xml --camera 0,0", "", kGoodCsv,
                     "check-tuning: --camera expects"}),
    [](const testing::TestParamInfo<BadInputCase>& param) {
      return std::string(param.param.name);
    });

TEST(ToolUsageTest, CheckTuningNamesTheEntryOfEachCamera) {
  const ToolRun run = RunTool("check-tuning '" + ExamplePath("tuning.xml") +
                              "' --camera 0,1,1,icm42688 --camera 9,9,9,nobody --json");
  // A camera that matches no entry is not an error: the run succeeds, reports a null entry for it
  // and still gives the calibration that applies.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["entries"].size(), 6u);
  EXPECT_EQ(report["cameras"][0]["entry"].get<int>(), 2);
  EXPECT_TRUE(report["cameras"][1]["entry"].is_null());
  EXPECT_EQ(report["cameras"][1]["calibration"]["focalLength"].get<double>(), 1296.0);
}

TEST(LibraryLogTest, EyeOpenCountComesFromTheRankingLineOnly) {
  // The same field name turns up in several log lines, but only the per-frame ranking line may
  // yield a count. The others are a result line with the same SelectFrame tag, a line from another
  // function, and a ranking line cut off before its digits.
  const struct {
    const char* line;
    int count;  // -1: none
  } cases[] = {
      {"[SelectFrame.68  ] mFrame=0, mSensorTimesTamp = 1,apkCaptureTime= 2,mFrameEyeOpenNum=3", 3},
      {"[SelectFrame.123 ] this is  the flag of first xuanzhen final so-files result:best "
       "frame=1,mMovementofframes=0.5, mFrameEyeOpenNum=2",
       -1},
      {"[CalcFrameEyeOpen.40  ] x,mFrameEyeOpenNum=4", -1},
      {"[SelectFrame.68  ] mFrame=0, apkCaptureTime= 2,mFrameEyeOpenNum=", -1},
  };
  for (const auto& c : cases) {
    // value_or turns a missing count into -1, the table's mark for none, so a real count of 0
    // would still be told apart from it.
    EXPECT_EQ(EyeOpenCountOfLine(c.line).value_or(-1), c.count) << c.line;
  }
}

}  // namespace
}  // namespace findsharp::tool

namespace findsharp::tool {
namespace {

// A burst broken the way users break them: the messages say what is wrong
// in the user's terms and name the command that explains.
struct UserFaultCase {
  const char* name;
  const char* command;  // run on the copy of the shaky burst
  // Damages the copy in the scratch folder, whose path it gets, before the tool runs; the samples
  // themselves stay untouched.
  void (*breakIt)(const std::string& folder);
  int exitCode;
  const char* said;  // in stdout or stderr
};

void PrintTo(const UserFaultCase& c, std::ostream* out) { *out << c.name; }

// A file that cannot be opened gives an empty string and no error, so a caller has to check that
// it found what it needs.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream is flushed and closed at the end of the statement,
// so the text is on disk before the tool starts.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class UserFaultTest : public testing::TestWithParam<UserFaultCase> {};

TEST_P(UserFaultTest, SaysWhatIsWrongInTheUsersTerms) {
  const UserFaultCase& c = GetParam();
  test::ScratchFolder folder;
  // Copies the burst's folder and puts the tuning file beside it, the same layout as in the
  // examples, so relative paths between the two keep working.
  std::filesystem::copy(ExamplePath("shaky"), folder.path() + "/shaky");
  std::filesystem::copy(ExamplePath("tuning.xml"), folder.path() + "/tuning.xml");
  c.breakIt(folder.path());
  const ToolRun run = RunTool(std::string(c.command) + " '" + folder.path() + "/shaky'");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  // Both streams are searched together, because a case fixes what is said and not which stream
  // carries it.
  EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
}

// Empties the log of frame 2 only. The other frames keep their samples, which is why select can
// still choose a frame.
void HeaderOnlyGyroLog(const std::string& folder) {
  WriteAll(folder + "/shaky/gyro_2.csv", "timestamp_us,x,y,z\n");
}

// The entry the shaky burst's camera matches, with a word for a number.
void BrokenEntry(const std::string& folder) {
  std::string tuning = ReadAll(folder + "/tuning.xml");
  const size_t entry = tuning.find("<param1>0 0 2  0.3");
  // Stops here if the sample tuning file no longer holds this text; replacing at npos would throw
  // instead of saying what is wrong.
  ASSERT_NE(entry, std::string::npos);
  // 18 is the length of the text searched for. Any digits that followed 0.3 stay behind the word,
  // so the value is still not a number.
  tuning.replace(entry, 18, "<param1>0 0 2  zero");
  WriteAll(folder + "/tuning.xml", tuning);
}

// The same empty log gives exit 0 in select, where the remaining frames still allow a choice, and
// exit 1 in score. The broken entry also ends in 0, because the library falls back to its default
// calibration and the tool only points to check-tuning.
INSTANTIATE_TEST_SUITE_P(
    Faults, UserFaultTest,
    testing::Values(
        UserFaultCase{"HeaderOnlyGyroLogInSelect", "select --quiet", HeaderOnlyGyroLog, 0,
                      "frame 2 failed in its second pass (result 0): the frame has no gyro "
                      "samples (is its gyro log a header only?)"},
        UserFaultCase{"HeaderOnlyGyroLogInScore", "score --quiet", HeaderOnlyGyroLog, 1,
                      "failed            the frame has no gyro samples"},
        UserFaultCase{"BrokenEntryPointsToCheckTuning", "select --quiet", BrokenEntry, 0,
                      "the library uses its default calibration (findsharp check-tuning "}),
    [](const testing::TestParamInfo<UserFaultCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace findsharp::tool
