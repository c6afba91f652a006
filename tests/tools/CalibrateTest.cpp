// SPDX-License-Identifier: Apache-2.0
// findsharp calibrate: the gyro time offset found again on small rendered
// bursts whose offset is known (also when the camera drifts between
// frames), the OIS offset after the gyro offset, and the honest refusals
// (a still camera, too few bursts, bursts without RAW frames, a lens that
// does not move) and bad input of the command.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/BurstWriter.h"
#include "calibrate/CalibrateEstimate.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

using test::RunTool;
using test::ScratchFolder;

// 160 x 120 frames of a camera with f = 200 px, 10-pixel bands and slices:
// the tuning says gyroOffsetUs 0 while the logs were written 4 ms late.
constexpr char kTuning[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <Full_of_view_Params>
    <param0>0 0 3  0.3 -0.4  -1320 0  200  10  0  icm426 plain</param0>
  </Full_of_view_Params>
  <QP_XML_BestFrame_PARAMS><lamda>1.25</lamda></QP_XML_BestFrame_PARAMS>
</Config>
)";
constexpr double kTrueOffsetUs = 4000.0;
const FindSharpAlgoInfo kCalibration{0.3f, -0.4f, -1320.0f, 0.0f, 200.0f, 10, 10, 0};

SynthSettings ShakenBurst(uint64_t seed, const std::string& tuningPath) {
  SynthSettings s;
  s.frames = 5;
  s.width = 160;
  s.height = 120;
  s.focalPx = 200.0;
  s.exposureUs = 20000;
  s.frameIntervalUs = 30000;
  s.readoutUs = 8000.0f;
  s.gyroHz = 1000.0;
  s.gyroOffsetUs = kTrueOffsetUs;
  s.sampleMarginUs = 40000;
  s.camera.cameraID = 3.0f;
  s.shake.seed = seed;
  s.shake.tremorRadPerS = 0.4;
  s.shake.noiseRadPerS = 0.0;
  s.render.source = kChartSource;
  s.tuningPath = tuningPath;
  return s;
}

class CalibrateFixture : public testing::Test {
 protected:
  ScratchFolder folder;
  std::string tuning = folder.Write("tuning.xml", kTuning);

  std::vector<Burst> Bursts(int count, double tremor) {
    std::vector<Burst> bursts;
    for (int i = 0; i < count; ++i) {
      SynthSettings s = ShakenBurst(static_cast<uint64_t>(i + 1), tuning);
      s.shake.tremorRadPerS = tremor;
      if (tremor == 0.0) s.shake.driftRadPerS = 0.0;
      bursts.push_back(SynthesizeBurst(s));
    }
    return bursts;
  }

  // The gyro offset searched 15 ms either side of the tuning's 0, which
  // holds the true 4 ms.
  static CalibrationOutcome CalibrateOffset(const std::vector<Burst>& bursts) {
    CalibrationSettings settings;
    settings.gyroRangeUs = 15000.0;
    settings.resamples = 100;
    return Calibrate(bursts, std::vector<FindSharpAlgoInfo>(bursts.size(), kCalibration), settings,
                     false);
  }
};

TEST_F(CalibrateFixture, FindsTheOffsetTheLogsWereWrittenWith) {
  // A tremor of 0.8 rad/s smears these frames by a few pixels: at 0.4 rad/s
  // (about 1.6 px) the five bursts leave the interval some 8 ms wide.
  const std::vector<Burst> bursts = Bursts(5, 0.8);
  const CalibrationOutcome outcome = CalibrateOffset(bursts);
  ASSERT_TRUE(outcome.estimated) << outcome.refusal;
  ASSERT_FALSE(outcome.values.empty());
  const ValueEstimate& gyro = outcome.values.front();
  EXPECT_EQ(gyro.name, "gyroOffsetUs");
  // The tuning's value, 0, lies 4 ms off: the estimate lands within 1.5 ms
  // of the truth (docs/calibration.md has the measured accuracy), and its
  // interval around it.
  EXPECT_NEAR(gyro.estimate, kTrueOffsetUs, 1500.0);
  EXPECT_LE(gyro.low, gyro.estimate);
  EXPECT_GE(gyro.high, gyro.estimate);
  // The interval holds the value the score needs: the logs' offset plus
  // half the 1 kHz sample period.
  EXPECT_LE(gyro.low, kTrueOffsetUs + 500.0);
  EXPECT_GE(gyro.high, kTrueOffsetUs + 500.0);
  EXPECT_LT(gyro.high - gyro.low, 6000.0);
  // The curve is lower at the estimate than at the tuning's value.
  double atStart = NAN, atEstimate = 1e9;
  for (const MatchPoint& point : gyro.curve) {
    if (point.value == 0.0) atStart = point.cost;
    if (std::fabs(point.value - gyro.estimate) < 100.0)
      atEstimate = std::min(atEstimate, point.cost);
  }
  EXPECT_LT(atEstimate, atStart);
  ASSERT_EQ(outcome.bursts.size(), bursts.size());
  EXPECT_FALSE(outcome.bursts.front().frames.front().bands.empty());
}

// A drifting camera moves the scene by up to about a band between frames:
// the bands are measured where the scene went, and the estimate holds
// (measured on the same rows in every frame, it lands 1.9 ms off with an
// interval 8 ms wide).
TEST_F(CalibrateFixture, FollowsTheSceneWhenTheCameraDriftsBetweenFrames) {
  std::vector<Burst> bursts;
  for (int i = 0; i < 5; ++i) {
    SynthSettings s = ShakenBurst(static_cast<uint64_t>(i + 11), tuning);
    s.shake.tremorRadPerS = 0.8;
    s.shake.driftRadPerS = 2.0;
    bursts.push_back(SynthesizeBurst(s));
  }
  const CalibrationOutcome outcome = CalibrateOffset(bursts);
  ASSERT_TRUE(outcome.estimated) << outcome.refusal;
  const ValueEstimate& gyro = outcome.values.front();
  EXPECT_NEAR(gyro.estimate, kTrueOffsetUs + 500.0, 1500.0);
  EXPECT_LE(gyro.low, kTrueOffsetUs + 500.0);
  EXPECT_GE(gyro.high, kTrueOffsetUs + 500.0);
}

// The readout on bursts as small as these: frames read out over 16 ms
// whose records say 15 % less. The groups of bands' own offsets move by
// less than they can place (docs/calibration.md: even 10 bursts of
// 320 x 240 frames seldom place it), so the command refuses rather than
// print a number; frames that record no readout time are refused as well.
TEST_F(CalibrateFixture, RefusesAReadoutTheBandsCannotPlace) {
  constexpr float kTrueReadoutUs = 16000.0f;
  std::vector<Burst> bursts;
  for (int i = 0; i < 8; ++i) {
    SynthSettings s = ShakenBurst(static_cast<uint64_t>(i + 21), tuning);
    s.shake.tremorRadPerS = 1.2;
    s.readoutUs = kTrueReadoutUs;
    s.frameIntervalUs = 40000;
    bursts.push_back(SynthesizeBurst(s));
  }
  CalibrationSettings settings;
  settings.gyroRangeUs = 15000.0;
  settings.resamples = 100;
  settings.readout = true;
  const struct {
    const char* what;
    float recordedUs;
    const char* reason;
  } cases[] = {
      {"15 % short", 0.85f * kTrueReadoutUs, "do not place the readout"},
      {"no readout time", 0.0f, "no readout time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (Burst& burst : bursts) {
      for (BurstFrame& frame : burst.frames) frame.imageInfo.readoutTimeUs = c.recordedUs;
    }
    const CalibrationOutcome outcome = Calibrate(
        bursts, std::vector<FindSharpAlgoInfo>(bursts.size(), kCalibration), settings, false);
    EXPECT_FALSE(outcome.estimated);
    EXPECT_NE(outcome.refusal.find(c.reason), std::string::npos) << outcome.refusal;
    EXPECT_TRUE(outcome.values.empty());
  }
}

TEST_F(CalibrateFixture, RefusesWhatCannotTell) {
  const struct {
    const char* what;
    int bursts;
    double tremor;
    bool dropRaw;
    const char* reason;
  } cases[] = {
      {"a still camera", 4, 0.0, false, "too little motion"},
      {"two bursts", 2, 0.4, false, "too few bursts"},
      {"no RAW frames", 4, 0.4, true, "no RAW frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Burst> bursts = Bursts(c.bursts, c.tremor);
    if (c.dropRaw) {
      for (BurstFrame& frame : bursts[1].frames) {
        frame.raw.clear();
        frame.rawPath.clear();
      }
    }
    CalibrationSettings settings;
    settings.resamples = 50;
    const CalibrationOutcome outcome = Calibrate(
        bursts, std::vector<FindSharpAlgoInfo>(bursts.size(), kCalibration), settings, false);
    EXPECT_FALSE(outcome.estimated);
    EXPECT_NE(outcome.refusal.find(c.reason), std::string::npos) << outcome.refusal;
    EXPECT_TRUE(outcome.values.empty());
  }
}

// Bursts with OIS logs at 1 kHz whose lens takes out `share` of the motion,
// written 3 ms late against the OIS clock (the gyro log 4 ms late, as
// above); the entry has oisflag 2 and says 0 for both offsets.
constexpr double kTrueOisOffsetUs = 3000.0;
const FindSharpAlgoInfo kOisCalibration{0.3f, -0.4f, 0.0f, 0.0f, 200.0f, 10, 10, 2};

std::vector<Burst> OisBursts(int count, double share, const std::string& tuning) {
  std::vector<Burst> bursts;
  for (int i = 0; i < count; ++i) {
    SynthSettings s = ShakenBurst(static_cast<uint64_t>(i + 31), tuning);
    s.shake.tremorRadPerS = 1.2;
    s.oisHz = 1000.0;
    s.oisCompensation = share;
    s.oisOffsetUs = kTrueOisOffsetUs;
    bursts.push_back(SynthesizeBurst(s));
  }
  return bursts;
}

CalibrationSettings OisSettings() {
  CalibrationSettings settings;
  settings.ois = true;
  settings.gyroRangeUs = 15000.0;
  settings.oisRangeUs = 15000.0;
  settings.resamples = 100;
  return settings;
}

TEST_F(CalibrateFixture, FindsTheOisOffsetAfterTheGyroOffset) {
  const std::vector<Burst> bursts = OisBursts(6, 0.5, tuning);
  const CalibrationOutcome outcome = Calibrate(
      bursts, std::vector<FindSharpAlgoInfo>(bursts.size(), kOisCalibration), OisSettings(), false);
  ASSERT_TRUE(outcome.estimated) << outcome.refusal;
  ASSERT_EQ(outcome.values.size(), 2u);
  // The gyro offset the score needs (the logs' 4 ms and half the 1 kHz
  // period), found with the OIS samples left out; then the OIS offset.
  const ValueEstimate& gyro = outcome.values[0];
  const ValueEstimate& ois = outcome.values[1];
  EXPECT_EQ(gyro.name, "gyroOffsetUs");
  EXPECT_NEAR(gyro.estimate, kTrueOffsetUs + 500.0, 1500.0);
  EXPECT_EQ(ois.name, "oisOffsetUs");
  EXPECT_NEAR(ois.estimate, kTrueOisOffsetUs, 1500.0);
  EXPECT_LE(ois.low, kTrueOisOffsetUs);
  EXPECT_GE(ois.high, kTrueOisOffsetUs);
  EXPECT_NEAR(outcome.lensShare, 0.5, 0.15);
  // A later held gyro offset asks for an OIS offset later by 1 / share
  // times as much: the smear follows the gyro's rotation less the lens's half.
  EXPECT_TRUE(outcome.oisPerGyroMeasured);  // not the 1 / share that stands in
  EXPECT_NEAR(outcome.oisPerGyro, 2.0, 0.6);
}

TEST_F(CalibrateFixture, RefusesAnOisOffsetItCannotPlace) {
  const std::vector<Burst> still = OisBursts(4, 0.0, tuning);
  const std::vector<Burst> halved = OisBursts(4, 0.5, tuning);
  FindSharpAlgoInfo noOis = kOisCalibration;
  noOis.oisflag = 0;
  CalibrationSettings withReadout = OisSettings();
  withReadout.readout = true;
  const struct {
    const char* what;
    const std::vector<Burst>* bursts;
    FindSharpAlgoInfo calibration;
    CalibrationSettings settings;
    const char* reason;
  } cases[] = {
      {"a lens that stays put", &still, kOisCalibration, OisSettings(),
       "of the motion that the gyro predicts"},
      {"an entry without OIS", &halved, noOis, OisSettings(), "only used by entries with OIS"},
      {"the readout as well", &halved, kOisCalibration, withReadout,
       "cannot be estimated together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CalibrationOutcome outcome =
        Calibrate(*c.bursts, std::vector<FindSharpAlgoInfo>(c.bursts->size(), c.calibration),
                  c.settings, false);
    EXPECT_FALSE(outcome.estimated);
    EXPECT_NE(outcome.refusal.find(c.reason), std::string::npos) << outcome.refusal;
    EXPECT_TRUE(outcome.values.empty());
  }
}

TEST_F(CalibrateFixture, CommandRefusesBadInputAndNeverWritesOverTheTuningFile) {
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    SynthSettings s = ShakenBurst(static_cast<uint64_t>(i + 1), "../tuning.xml");
    s.shake.tremorRadPerS = 0.0;
    s.shake.driftRadPerS = 0.0;
    // Recorded one after the other (a still camera gives the same frames and
    // logs otherwise, which calibrate counts as one burst).
    s.firstFrameUs += static_cast<uint64_t>(i) * 1000000u;
    const std::string path = folder.path() + "/still" + std::to_string(i);
    WriteBurst(SynthesizeBurst(s), path, {});
    paths.push_back(path);
  }
  const std::string all = paths[0] + " " + paths[1] + " " + paths[2];
  const std::string original = kTuning;

  // A still camera: exit 1, the reason, no number, no file.
  const test::ToolRun still =
      RunTool("calibrate --quiet " + all + " --write " + folder.path() + "/new.xml");
  EXPECT_EQ(still.exitCode, 1) << still.err;
  EXPECT_NE(still.out.find("cannot estimate: "), std::string::npos) << still.out;
  EXPECT_NE(still.out.find("too little motion"), std::string::npos) << still.out;
  EXPECT_FALSE(std::ifstream(folder.path() + "/new.xml").good());

  const struct {
    const char* what;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"writing over the tuning file", all + " --write " + tuning, "is the tuning file read"},
      {"a missing burst", folder.path() + "/none", "none"},
      {"no burst", "", "BURST"},
      {"a range out of bounds", all + " --range-ms 0.5", "--range-ms"},
      {"the OIS offset with the readout", all + " --ois --readout", "cannot be used together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ToolRun run = RunTool("calibrate --quiet " + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  std::ifstream in(tuning);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, original);
}

}  // namespace
}  // namespace findsharp::tool
