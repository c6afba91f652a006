// SPDX-License-Identifier: Apache-2.0
// Rendered bursts against the library: its score follows the rendered
// ground truth (rank correlation, and a ratio of 1 + 1/S from the slice past
// the row time), OIS compensation lowers both, and the tool's evaluate,
// preview and synth --render commands work on them and refuse bad input.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "evaluate/EvaluationStatistics.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/RawToGrey.h"
#include "replay/BurstReplay.h"
#include "replay/LibraryApi.h"
#include "report/ZeroReadings.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

using findsharp::FaceLimits;
using findsharp::kCropBytes;
using findsharp::kCropSide;
using findsharp::RawDataPreProcess;
using test::ExamplePath;
using test::RunTool;
using test::ScratchFolder;
using test::ToolRun;

// Small frames of a camera with f = 200 px and 10-pixel grid cells: S = 16
// slices across 160 pixels. Entry 0 has no OIS, entry 1 reads it as the
// synthesiser writes it (gains 0.3, -0.4), entry 2 with the gains' signs
// turned.
constexpr char kTuning[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <Full_of_view_Params>
    <param0>0 0 3  0.3 -0.4  -1320 -161  200  10  0  icm426 plain</param0>
    <param1>0 0 4  0.3 -0.4  -1320 -161  200  10  2  icm426 ois</param1>
    <param2>0 0 5  -0.3 0.4  -1320 -161  200  10  2  icm426 flipped</param2>
  </Full_of_view_Params>
  <QP_XML_BestFrame_PARAMS><lamda>1.25</lamda></QP_XML_BestFrame_PARAMS>
</Config>
)";
// The 160-pixel width of SmallRenderedBurst divided by the 10-pixel grid cell in kTuning. The
// three values have to change together.
constexpr double kSlices = 16.0;

SynthSettings SmallRenderedBurst(const std::string& tuningPath) {
  SynthSettings s;
  s.frames = 2;
  s.width = 160;
  s.height = 120;
  // Must agree with the 200 in the kTuning entries: the renderer turns angles into pixels with
  // this value and the library with the one from the tuning.
  s.focalPx = 200.0;
  s.exposureUs = 20000;
  s.readoutUs = 8000.0f;
  s.gyroHz = 1000.0;
  // The third number of a kTuning entry is the camera it serves, so 3 selects param0, the entry
  // without OIS. Tests that want OIS change it to 4 or 5.
  s.camera.cameraID = 3.0f;
  // Drift and noise are off, so that the tests can set the strength of the motion through
  // tremorRadPerS.
  s.shake.driftRadPerS = 0.0;
  s.shake.noiseRadPerS = 0.0;
  s.render.source = kChartSource;
  s.tuningPath = tuningPath;
  return s;
}

// The library's second-pass score of every frame.
std::vector<double> LibraryScores(const Burst& burst) {
  const LibraryEntryPoints& functions = LibraryFunctions();
  // One handle serves the whole burst, and the frames are scored on it in their order.
  LibraryHandle handle(false);
  std::vector<double> scores;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const FrameOutcome outcome = ScoreFrame(handle.get(), burst, i, functions);
    // An ASSERT cannot be used in a function that returns a value. After a failure the loop goes
    // on and still adds a score, so scores[i] keeps belonging to frame i.
    EXPECT_EQ(outcome.secondPassResult, 0) << "frame " << i;
    scores.push_back(outcome.secondPass.angularVelocity);
  }
  return scores;
}

// GoogleTest builds a new fixture object for each test, so every test gets its own folder and its
// own copy of the tuning file.
class RenderedBurstFixture : public testing::Test {
 protected:
  ScratchFolder folder;
  // Must stay declared after folder: members are initialised in declaration order, and this one
  // writes into the folder.
  std::string tuning = folder.Write("tuning.xml", kTuning);
};

TEST_F(RenderedBurstFixture, ScoreFollowsTheRenderedTruth) {
  std::vector<double> scores, truths, ratios;
  for (const double tremor : {0.3, 0.6, 1.0, 1.5, 2.2}) {
    // Five tremors, four seeds and two frames per burst give 40 pairs of score and truth.
    for (const uint64_t seed : {1u, 2u, 3u, 4u}) {
      SynthSettings s = SmallRenderedBurst(tuning);
      s.shake.tremorRadPerS = tremor;
      s.shake.seed = seed;
      const Burst burst = SynthesizeBurst(s);
      const std::vector<double> score = LibraryScores(burst);
      for (size_t i = 0; i < burst.frames.size(); ++i) {
        ASSERT_TRUE(burst.frames[i].truth.has_value());
        const double truth = burst.frames[i].truth->meanPx;
        // One band for each of the library's 16 slices, so that truth and score divide the frame
        // alike.
        ASSERT_EQ(burst.frames[i].truth->bandsPx.size(), 16u);
        scores.push_back(score[i]);
        truths.push_back(truth);
        // Below half a pixel a small absolute difference would swing the ratio widely. Such frames
        // still count in the rank correlation.
        if (truth >= 0.5) ratios.push_back(score[i] / truth);
      }
    }
  }
  // At least 30 of the 40 frames must pass the half-pixel limit, or the median would rest on too
  // few of them.
  ASSERT_GE(ratios.size(), 30u);
  // The rank correlation checks only that score and truth put the frames in the same order. The
  // median ratio below checks the scale, which ranks cannot see.
  EXPECT_GE(*Spearman(scores, truths), 0.95);
  const double factor = 1.0 + 1.0 / kSlices;
  // The factor is 1 + 1/16 = 1.0625, so the median may lie between about 1.009 and 1.116.
  EXPECT_NEAR(*Median(ratios), factor, 0.05 * factor);
}

TEST_F(RenderedBurstFixture, OisCompensationLowersBlurAndScoreTogether) {
  // The start values let the first pass through the loop succeed; from then on each compensation
  // is compared with the one before it.
  double lastTruth = 1e9, lastScore = 1e9, lastFlipped = 0.0;
  for (const double compensation : {0.0, 0.5, 0.9}) {
    SCOPED_TRACE(testing::Message() << "compensation " << compensation);
    SynthSettings s = SmallRenderedBurst(tuning);
    s.shake.tremorRadPerS = 1.0;
    s.oisHz = 1000.0;
    s.oisCompensation = compensation;
    // The lens's rest position near the optical centre (about 0.3 px off):
    // the library adds the shifts to the image centre.
    s.oisRestPosition = 1.0;
    // Selects param1, whose gains of 0.3 and -0.4 match the way the synthesiser writes the lens
    // readings.
    s.camera.cameraID = 4.0f;
    const Burst burst = SynthesizeBurst(s);
    const double truth = burst.frames[0].truth->meanPx;
    const double score = LibraryScores(burst)[0];
    EXPECT_LT(truth, lastTruth);
    EXPECT_LT(score, lastScore);
    if (compensation == 0.0) {
      // The lens at rest.
      EXPECT_NEAR(score, truth * (1.0 + 1.0 / kSlices), 0.05 * truth);
    }
    lastTruth = truth;
    lastScore = score;
    // Read with the gains' signs turned, the lens seems to add to the
    // motion: the score rises as the compensation improves.
    s.camera.cameraID = 5.0f;
    // The burst is made again with only the camera changed, to the one param2 serves. Seed, tremor
    // and compensation stay the same, so the score can be set against the earlier ones.
    const double flipped = LibraryScores(SynthesizeBurst(s))[0];
    // Without compensation there is no earlier flipped score to compare with; that pass only
    // supplies the first value.
    if (compensation > 0.0) {
      EXPECT_GT(flipped, lastFlipped);
    }
    lastFlipped = flipped;
  }
}

TEST_F(RenderedBurstFixture, FaceBoxOfTheSourceLandsWhereTheSceneIsFitted) {
  // An 800 x 600 source fills a 400 x 300 frame at half its size.
  const std::string source = folder.path() + "/portrait.png";
  // Rows come first: 600 high and 800 wide. Source and frame are both 4:3, so the fit is a plain
  // halving.
  ASSERT_TRUE(cv::imwrite(source, cv::Mat(600, 800, CV_8UC3, cv::Scalar(90, 120, 150))));
  SynthSettings s = SmallRenderedBurst(tuning);
  s.width = 400;
  s.height = 300;
  s.render.source = source;
  // Left, top, right, bottom, with both end pixels inside the box: 200 to 647 is 448 source
  // pixels, which become the 224 frame pixels 100 to 323.
  s.render.faceBox = std::array<int, 4>{200, 100, 647, 547};
  const Burst burst = SynthesizeBurst(s);
  ASSERT_TRUE(burst.CarriesFaces());
  for (const BurstFrame& frame : burst.frames) {
    ASSERT_EQ(frame.faces.size(), 1u);
    // Source pixels 200 to 647 are frame pixels 100 to 323, on whole colour
    // cells; the same for 100 to 547.
    EXPECT_EQ(frame.faces[0].rect.left, 100);
    EXPECT_EQ(frame.faces[0].rect.right, 323);
    EXPECT_EQ(frame.faces[0].rect.top, 50);
    EXPECT_EQ(frame.faces[0].rect.bottom, 273);
  }
}

TEST(ZeroReadingsTest, CountsGyroAndOisReadingsOfExactlyZeroOnX) {
  Burst burst;
  BurstFrame frame;
  frame.imageInfo.frameNo = 7;
  // Two of the three X readings are zero, one of them as -0. The zeros on the other axes must not
  // be counted.
  frame.gyro = {{1, 0.0f, 0.1f, 0.1f}, {2, 0.01f, 0.0f, 0.0f}, {3, -0.0f, 0.2f, 0.0f}};
  frame.ois = {{1, 0.0f, 3.0f, 0.0f}, {2, 1.5f, 0.0f, 0.0f}};
  burst.frames.push_back(frame);
  const ZeroReadings counts = CountZeroReadings(burst.frames[0]);
  EXPECT_EQ(counts.gyroX, 2u);  // -0 is 0 too
  EXPECT_EQ(counts.oisX, 1u);
  const std::vector<Warning> warnings = ZeroReadingWarnings(burst);
  // One warning for each sensor with zero readings, the gyro's before the OIS one, however many
  // readings are zero.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, "zero-reading");
  EXPECT_EQ(warnings[0].frameNo, 7);
  EXPECT_NE(warnings[0].message.find("frame 7: 2 of 3 gyro samples read exactly 0 about X"),
            std::string::npos)
      << warnings[0].message;
  EXPECT_NE(warnings[1].message.find("1 of 2 OIS samples read exactly 0 on X"), std::string::npos)
      << warnings[1].message;
  // Only the readings that were zero on X change. Zeros remain on Y and Z, so an empty list shows
  // that X alone is looked at.
  burst.frames[0].gyro[0].x = 0.5f;
  burst.frames[0].gyro[2].x = 0.5f;
  burst.frames[0].ois[0].x = 0.5f;
  EXPECT_TRUE(ZeroReadingWarnings(burst).empty());
}

TEST(ZeroReadingsTest, CheckTuningAndSelectWarnAboutThem) {
  ScratchFolder folder;
  // The steady example's camera (param0, oisflag 2) with a lens whose X
  // position reads 0 throughout.
  SynthSettings s;
  s.frames = 2;
  s.oisHz = 200.0;
  s.tuningPath = ExamplePath("tuning.xml");
  Burst burst = SynthesizeBurst(s);
  // Only frame 1 is altered. Frame 0 keeps its readings and serves as the control for the checks
  // that expect no warning.
  for (SensorSample& sample : burst.frames[1].ois) sample.x = 0.0f;
  WriteBurst(burst, folder.path(), WriteOptions{});

  const ToolRun check =
      RunTool("check-tuning '" + ExamplePath("tuning.xml") + "' --burst '" + folder.path() + "'");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  // The line break and indent in the searched text tie the warning to frame 1: it must stand
  // directly under that frame's line.
  EXPECT_NE(check.out.find("frame 1 gets param0\n    warning: "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("OIS samples read exactly 0 on X, and param0 has oisflag 2"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("frame 0 gets param0\n    warning"), std::string::npos) << check.out;

  const ToolRun select = RunTool("select '" + folder.path() + "' --quiet");
  // The warnings go to standard error and must appear there even with --quiet.
  EXPECT_NE(select.err.find("warning: frame 1: "), std::string::npos) << select.err;
  EXPECT_EQ(select.err.find("warning: frame 0: "), std::string::npos) << select.err;
}

TEST(RenderedToolTest, SynthRenderThenEvaluateAndPreview) {
  ScratchFolder folder;
  const std::string burst = folder.path() + "/burst";
  const ToolRun synth =
      RunTool("synth '" + burst + "' --preset shaky --tuning '" + ExamplePath("tuning.xml") +
              "' --size 320x240 --focal-px 400 --camera 0,0,3,icm42688 --render chart");
  ASSERT_EQ(synth.exitCode, 0) << synth.err;
  EXPECT_NE(synth.out.find("6 frames, with rendered RAW frames"), std::string::npos) << synth.out;

  const ToolRun evaluate = RunTool("evaluate '" + burst + "' --json");
  ASSERT_EQ(evaluate.exitCode, 0) << evaluate.err;
  const nlohmann::json report = nlohmann::json::parse(evaluate.out);
  EXPECT_EQ(report["schema"], 1);
  EXPECT_EQ(report["command"], "evaluate");
  EXPECT_TRUE(report["error"].is_null());
  EXPECT_TRUE(report["warnings"].is_array());
  const nlohmann::json& summary = report["summary"];
  EXPECT_EQ(summary["bursts"].get<int>(), 1);
  EXPECT_EQ(summary["framesWithTruth"].get<int>(), 6);
  ASSERT_EQ(report["bursts"][0]["frames"].size(), 6u);
  for (const nlohmann::json& frame : report["bursts"][0]["frames"]) {
    EXPECT_GT(frame["sharpness"].get<double>(), 0.0);
    // Zero is allowed here, since a frame may be rendered without any motion, whereas the chart
    // always leaves some sharpness to measure.
    EXPECT_GE(frame["truthPx"].get<double>(), 0.0);
  }
  // The shutter press smears the first frames: the blurriest by truth is
  // the least sharp by image and the first by score.
  EXPECT_LT(summary["spearmanScoreTruth"].get<double>(), 1.0001);
  // The upper limit just above 1 leaves room for rounding in a perfect correlation.
  EXPECT_GT(summary["spearmanScoreTruth"].get<double>(), 0.9);
  // Negative because the two run opposite ways: a higher score means more blur, a higher sharpness
  // means less.
  EXPECT_LT(summary["meanSpearmanScoreSharpness"].get<double>(), -0.8);

  const ToolRun preview = RunTool("preview '" + burst + "' -o '" + folder.path() + "/pictures'");
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  const cv::Mat sheet = cv::imread(folder.path() + "/pictures/contact_sheet.png");
  // imread reports a missing or unreadable file as an empty image and does not throw. The size
  // checks below catch the same case, as an empty image has 0 columns.
  EXPECT_FALSE(sheet.empty());
  for (int frameNo = 0; frameNo < 6; ++frameNo) {
    const cv::Mat picture =
        cv::imread(folder.path() + "/pictures/frame_" + std::to_string(frameNo) + ".png");
    EXPECT_EQ(picture.cols, 320) << frameNo;
    EXPECT_EQ(picture.rows, 240) << frameNo;
  }
}

// evaluate sets the other rankings beside the tuning file's: each is the
// library's own choice with that rankMode, as select --set makes it, and
// rankMode 2 (the image measure) only where the eye-open pass runs, for a
// burst with faces; a burst without faces has no rankMode 2 column.
TEST(RenderedToolTest, EvaluateShowsEachRankingAsTheLibraryChoosesIt) {
  ScratchFolder folder;
  const std::string withFace = folder.path() + "/face";
  // Seed 1 is a burst whose blur spread and image measure choose apart.
  const ToolRun synth = RunTool("synth '" + withFace + "' --preset continuous --tuning '" +
                                ExamplePath("tuning.xml") +
                                "' --size 320x240 --focal-px 400 --render chart "
                                "--render-face 100,60,220,180 --seed 1");
  ASSERT_EQ(synth.exitCode, 0) << synth.err;
  const std::string withoutFace = ExamplePath("rendered");

  const auto selected = [](const std::string& burst, int rankMode) {
    const ToolRun run =
        RunTool("select '" + burst + "' --set rankMode=" + std::to_string(rankMode) + " --jsonl");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json line = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
    return line["result"].get<int>();
  };
  const auto evaluated = [](const std::string& burst) {
    const ToolRun run = RunTool("evaluate '" + burst + "' --json");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out)["bursts"][0];
  };

  const nlohmann::json face = evaluated(withFace);
  EXPECT_EQ(face["rankMode1Result"].get<int>(), selected(withFace, 1));
  EXPECT_EQ(face["rankMode2Result"].get<int>(), selected(withFace, 2));
  EXPECT_NE(face["rankMode1Result"], face["rankMode2Result"]) << "no burst that tells them apart";
  EXPECT_FALSE(face["rankMode2Loss"].is_null());

  const nlohmann::json noFace = evaluated(withoutFace);
  EXPECT_EQ(noFace["rankMode1Result"].get<int>(), selected(withoutFace, 1));
  EXPECT_TRUE(noFace["rankMode2Result"].is_null());
  EXPECT_TRUE(noFace["rankMode2ChosenFrame"].is_null());

  const ToolRun text = RunTool("evaluate '" + withFace + "'");
  EXPECT_NE(text.out.find(", rankMode 2 chose "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("rankMode 2 ranking: sharpness loss, mean"), std::string::npos);
}

// The contact sheet shows what decides: each frame's open eyes, and under
// the frames the chosen one and the runner-up at 1:1 around the face, pixel
// for pixel what the frames' own pictures hold there.
TEST(RenderedToolTest, ContactSheetShowsTheChosenFrameAndTheRunnerUpAtOneToOne) {
  ScratchFolder folder;
  const ToolRun preview =
      RunTool("preview '" + ExamplePath("faces") + "' -o '" + folder.path() + "'");
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  const cv::Mat sheet = cv::imread(folder.path() + "/contact_sheet.png", cv::IMREAD_COLOR);
  const Burst burst = ReadBurstManifest(ExamplePath("faces/burst.json"));
  ASSERT_EQ(burst.frames.size(), 3u);
  // One row of three 320 x 240 thumbnails with their labels (44), then the
  // details' row (288 + 44), gaps of 6.
  ASSERT_EQ(sheet.rows, 6 + 240 + 44 + 6 + 288 + 44 + 6);
  const FaceRect& face = burst.frames[0].faces[0].rect;
  // 300 px square around the face's centre, cut to the frame (384 x 288).
  const int width = 300, height = 288;
  const int left = std::clamp((face.left + face.right) / 2 - width / 2, 0, 384 - width);
  const cv::Rect area(left, 0, width, height);
  // Frame 0 is chosen (its eyes are open); frame 1 has the lowest score of
  // the others.
  for (const auto& [frameNo, column] : {std::pair{0, 0}, std::pair{1, 1}}) {
    SCOPED_TRACE(frameNo);
    const cv::Mat picture =
        cv::imread(folder.path() + "/frame_" + std::to_string(frameNo) + ".png", cv::IMREAD_COLOR);
    const cv::Rect shown(6 + column * (300 + 6), 6 + 240 + 44 + 6, width, height);
    // The chosen detail's green frame covers its edge: compare the inside.
    const cv::Rect inside(3, 3, width - 6, height - 6);
    const cv::Mat difference = picture(area)(inside) != sheet(shown)(inside);
    EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0);
  }
}

TEST(RenderedToolTest, PreviewWritesTheDetectorsCropsByteForByte) {
  ScratchFolder folder;
  const ToolRun preview =
      RunTool("preview '" + ExamplePath("faces") + "' -o '" + folder.path() + "'");
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  EXPECT_NE(preview.out.find("3 face crops"), std::string::npos) << preview.out;
  const Burst burst = ReadBurstManifest(ExamplePath("faces/burst.json"));
  for (const BurstFrame& frame : burst.frames) {
    ASSERT_EQ(frame.faces.size(), 1u);
    std::vector<uint8_t> grey(kCropBytes, 0);
    const std::vector<uint8_t> raw = LoadRawFrame(frame);
    // This call reports success as 1, unlike the second pass in LibraryScores, where 0 is success.
    ASSERT_EQ(
        RawDataPreProcess(FaceLimits{}, raw.data(), frame.imageInfo.imageW, frame.imageInfo.imageH,
                          burst.rawFormat->rawBit, burst.rawFormat->bayerPattern, 1,
                          &frame.faces[0].rect, &frame.faces[0].angle, grey.data()),
        1);
    // IMREAD_UNCHANGED keeps the single grey channel. The default mode would expand it to three,
    // and the bytes could not be compared.
    const cv::Mat png =
        cv::imread(folder.path() + "/face_" + std::to_string(frame.imageInfo.frameNo) + "_0.png",
                   cv::IMREAD_UNCHANGED);
    ASSERT_EQ(png.type(), CV_8UC1);
    ASSERT_EQ(png.cols, kCropSide);
    ASSERT_EQ(png.rows, kCropSide);
    // A Mat from imread stores its rows without gaps, so the whole picture can be read from the
    // first row's pointer. The size checks above must come first, as the comparison runs to the
    // end of grey whatever the picture's size.
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), png.ptr<uint8_t>(0)))
        << "frame " << frame.imageInfo.frameNo;
  }
}

// What synth --render makes without being told, and what it says about it:
// the default size, and a photograph enlarged beyond its own pixels.
TEST(RenderedToolTest, RenderSaysWhatItDoes) {
  ScratchFolder folder;
  const std::string photo = folder.path() + "/small.png";
  ASSERT_TRUE(cv::imwrite(photo, cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 140, 200))));
  const std::string common =
      " --tuning '" + ExamplePath("tuning.xml") + "' --frames 2 --preset shaky ";
  const struct {
    const char* name;
    std::string arguments;
    int width, height;
    const char* said;    // on stderr; empty: nothing of the kind
    const char* unsaid;  // not on stderr
  } cases[] = {
      {"default size", "--render chart", 1024, 768,
       "renders 1024 x 768 frames (--size 4000x3000 renders the preset's full size", "enlarges"},
      {"size given", "--size 320x240 --render chart", 320, 240, "", "without --size"},
      {"enlarged photograph", "--size 640x480 --render '" + photo + "'", 640, 480, "enlarges",
       "without --size"},
      {"photograph at its size", "--size 160x120 --render '" + photo + "'", 160, 120, "",
       "enlarges"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.path() + "/" + std::to_string(&c - cases);
    const ToolRun run = RunTool("synth '" + out + "'" + common + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.unsaid), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rendering frame 2 of 2"), std::string::npos) << run.err;
    const Burst burst = ReadBurstManifest(out + "/burst.json", ManifestOptions());
    EXPECT_EQ(burst.frames.front().imageInfo.imageW, c.width);
    EXPECT_EQ(burst.frames.front().imageInfo.imageH, c.height);
  }
  // 160 x 120 into 640 x 480 is 4 times; the 1:1 size is named.
  const ToolRun run = RunTool("synth '" + folder.path() + "/x'" + common +
                              "--size 640x480 --render '" + photo + "'");
  EXPECT_NE(run.err.find("enlarges " + photo + " 4.0 times to fill 640 x 480"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("--size 160x120 or smaller"), std::string::npos) << run.err;
}

TEST(RenderedToolTest, BadRenderRequestsEndInExitTwoWithAMessage) {
  ScratchFolder folder;
  const std::string text = folder.Write("notes.txt", "hello\n");
  // The trailing space matters, because each case's arguments are appended directly.
  const std::string common = " --tuning '" + ExamplePath("tuning.xml") + "' --frames 2 ";
  const struct {
    const char* name;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"missing source", "--size 64x48 --render '" + folder.path() + "/absent.png'", "cannot open"},
      {"not an image", "--size 64x48 --render '" + text + "'", "not an image that OpenCV reads"},
      {"too large", "--size 8000x4000 --render chart", "pixels rendered"},
      {"width not packable", "--size 66x48 --render chart", "multiple of 4"},
      {"huge blur", "--size 64x48 --render chart --press-rad-s 100 --exposure-us 200000",
       "lower the shake"},
      {"noise without render", "--size 64x48 --read-noise 2", "need --render"},
  };
  // Every case must end with exit code 2 and its own message, so a request refused for some other
  // reason does not pass. For example, 66 is 16 * 4 + 2 and fails on the width, while the same
  // height with a width of 64 is used by other cases.
  for (const auto& c : cases) {
    const ToolRun run = RunTool("synth '" + folder.path() + "/out'" + common + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
  }
  // The shaky example carries no RAW frames, so there is nothing to draw and preview has to refuse
  // it.
  const ToolRun preview =
      RunTool("preview '" + ExamplePath("shaky") + "' -o '" + folder.path() + "/pictures'");
  EXPECT_EQ(preview.exitCode, 2);
  EXPECT_NE(preview.err.find("preview needs RAW frames"), std::string::npos) << preview.err;
}

}  // namespace
}  // namespace findsharp::tool
