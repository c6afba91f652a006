// SPDX-License-Identifier: Apache-2.0
// The synthesiser writes bursts that the library can score as described:
// logs at the asked rates covering every exposure, timestamps in the units
// the ranking expects, faces that fit, and files that read back unchanged.
#include <cmath>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "select/FrameInfo.h"
#include "synth/HandShake.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

// SynthesizeBurst and HandShake run on small settings, and their output is compared with figures
// worked out from those settings. SmallBurst supplies the base that tests copy and then alter, so
// its values reappear in expected numbers: changing the gyro or OIS rate, or the request offset,
// means changing the periods and shutter lags below. Two tests go through files, one by WriteBurst
// and ReadBurstManifest, the other by the tool's synth command. The last one applies one
// unsuitable change at a time and expects a UsageError.
SynthSettings SmallBurst() {
  SynthSettings settings;
  settings.frames = 4;
  settings.width = 320;
  settings.height = 240;
  settings.gyroHz = 1000.0;
  settings.oisHz = 250.0;
  settings.requestOffsetUs = 50000;
  settings.tuningPath = "tuning.xml";
  return settings;
}

TEST(SynthTest, LogsAtTheirRatesCoverEveryExposure) {
  const SynthSettings settings = SmallBurst();
  const Burst burst = SynthesizeBurst(settings);
  ASSERT_EQ(burst.frames.size(), 4u);
  for (const BurstFrame& frame : burst.frames) {
    const uint64_t frameUs = static_cast<uint64_t>(frame.imageInfo.frameTimeUs);
    // The periods follow from SmallBurst's rates: 1000000 / 1000 Hz = 1000 us for the gyro and
    // 1000000 / 250 Hz = 4000 us for OIS.
    for (const auto& [samples, periodUs] :
         {std::pair{&frame.gyro, 1000u}, std::pair{&frame.ois, 4000u}}) {
      // Stops the test here because front() and back() below need a sample, and the spacing loop
      // checks nothing with fewer than two.
      ASSERT_GE(samples->size(), 2u);
      for (size_t i = 1; i < samples->size(); ++i) {
        EXPECT_EQ((*samples)[i].timestampUs - (*samples)[i - 1].timestampUs, periodUs);
      }
      // The slices of the first row reach back one exposure; the last row
      // starts one readout later. The library's offsets reach 1.3 ms further.
      EXPECT_LE(samples->front().timestampUs + settings.exposureUs + 2000, frameUs);
      EXPECT_GE(static_cast<uint64_t>(samples->back().timestampUs),
                frameUs + static_cast<uint64_t>(settings.readoutUs) + 2000);
    }
    // No sample may have all three rates near zero: the library refuses such
    // a frame.
    for (const SensorSample& sample : frame.gyro) {
      // The threshold is the float epsilon; one axis that reaches it is enough.
      EXPECT_TRUE(std::fabs(sample.x) >= 1.1920929e-07f || std::fabs(sample.y) >= 1.1920929e-07f ||
                  std::fabs(sample.z) >= 1.1920929e-07f);
    }
  }
}

TEST(SynthTest, ShutterLagComesOutInMilliseconds) {
  const SynthSettings settings = SmallBurst();
  const Burst burst = SynthesizeBurst(settings);
  // 33.333 ms apart, the request 50 ms after the first; each time is cut to whole ms.
  const int64_t expected[] = {-50, -17, 16, 49};
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    // Frames lie 0, 33333, 66666 and 99999 us after the first, which cut to 0, 33, 66 and 99 ms;
    // less the request's 50 that gives the expected values. Cutting the difference instead would
    // turn -16.667 into -16, not -17.
    EXPECT_EQ(MakeFrameRecord(burst.frames[i].imageInfo, 0, 0, 0.0f).shutterlag, expected[i]) << i;
    // The same instant in nanoseconds, so the factor of 1000 has to hold exactly.
    EXPECT_EQ(static_cast<uint64_t>(burst.frames[i].imageInfo.mSensorTimesTamp),
              static_cast<uint64_t>(burst.frames[i].imageInfo.frameTimeUs) * 1000u);
  }
}

TEST(SynthTest, FacesFitTheFrameAndSurviveTheColourCellAlignment) {
  SynthSettings settings = SmallBurst();
  settings.faces = 3;
  settings.width = 480;
  settings.height = 300;
  const Burst burst = SynthesizeBurst(settings);
  ASSERT_TRUE(burst.CarriesFaces());
  for (const BurstFrame& frame : burst.frames) {
    // Packed 10-bit pixels without row padding: 480 x 10 / 8 = 600 bytes a row, 180000 for 300
    // rows.
    EXPECT_EQ(frame.raw.size(), 480u * 10u / 8u * 300u);
    ASSERT_EQ(frame.faces.size(), 3u);
    for (const FaceBox& face : frame.faces) {
      // Even left and top, odd right and bottom: the library's alignment to
      // the 2 x 2 cell keeps the whole box.
      EXPECT_EQ(face.rect.left % 2, 0);
      EXPECT_EQ(face.rect.top % 2, 0);
      EXPECT_EQ(face.rect.right % 2, 1);
      EXPECT_EQ(face.rect.bottom % 2, 1);
      // Right and bottom are inclusive, hence the + 1 here and the strict comparison with the
      // frame size below: a box from 100 to 323 is 224 pixels wide.
      EXPECT_GE(face.rect.right - face.rect.left + 1, kMinFaceSide);
      EXPECT_GE(face.rect.bottom - face.rect.top + 1, kMinFaceSide);
      EXPECT_GE(face.rect.left, 0);
      EXPECT_GE(face.rect.top, 0);
      EXPECT_LT(face.rect.right, 480);
      EXPECT_LT(face.rect.bottom, 300);
      EXPECT_LE(std::fabs(face.angle.faceYaw), 15.0f);
      EXPECT_LE(std::fabs(face.angle.facePitch), 15.0f);
    }
  }
}

TEST(SynthTest, TremorHasTheAskedStrengthAndFrequency) {
  HandShakeSettings settings;
  settings.tremorHz = 8.0;
  settings.tremorRadPerS = 0.05;
  // Drift and noise are off because either would add to the mean square and could move or add sign
  // changes.
  settings.driftRadPerS = 0.0;
  settings.noiseRadPerS = 0.0;
  const HandShake hand(settings, 0, 2000000);
  double sumOfSquares = 0.0;
  int signChanges = 0;
  double previous = 0.0;
  const int count = 20000;  // two seconds at 10 kHz
  for (int i = 0; i < count; ++i) {
    const double rate = hand.RateAt(static_cast<uint64_t>(i) * 100u)[0];
    sumOfSquares += rate * rate;
    // The first sample has no predecessor; without i > 0 it would be compared with the initial 0
    // and might count as a change.
    if (i > 0 && (rate > 0.0) != (previous > 0.0)) ++signChanges;
    previous = rate;
  }
  // The asked strength is checked as the root mean square of one axis, within 0.03 to 0.07 rad/s.
  EXPECT_NEAR(std::sqrt(sumOfSquares / count), 0.05, 0.02);
  // Two sign changes per period; the components lie within 25 % of 8 Hz.
  EXPECT_GE(signChanges, 2 * 2 * 6);
  // 8 Hz for two seconds gives 2 x 2 x 8 = 32 changes; the bounds, 24 and 40, are the counts at 6
  // and 10 Hz.
  EXPECT_LE(signChanges, 2 * 2 * 10);
}

TEST(SynthTest, PressShakesMoreThanTheSteadyHand) {
  HandShakeSettings settings;
  settings.pressRadPerS = 0.5;
  settings.pressWidthUs = 30000.0;
  settings.pressTimeUs = 500000.0;
  const HandShake hand(settings, 0, 1000000);
  // The angle swept over 20 ms around the press and far from it.
  auto swept = [&](uint64_t atUs) {
    const Vector3 a = hand.AngleAt(atUs);
    const Vector3 b = hand.AngleAt(atUs + 20000);
    return std::hypot(b[0] - a[0], b[1] - a[1]);
  };
  double nearPress = 0.0;
  double farFromIt = 0.0;
  // Four overlapping windows start 10 ms apart and together span 480 to 530 ms, across the press
  // at 500 ms, against 100 to 150 ms far from it. Summing them keeps a single window, where the
  // motion may swing back on itself, from deciding the ratio.
  for (uint64_t t = 0; t < 40000; t += 10000) {
    nearPress += swept(480000 + t);
    farFromIt += swept(100000 + t);
  }
  EXPECT_GT(nearPress, 5.0 * farFromIt);
}

// --count N: N bursts, each the one that its seed gives alone.
TEST(SynthTest, CountWritesBurstsWithTheSeedsInSequence) {
  test::ScratchFolder folder;
  const std::string tuning = " --tuning '" + test::ExamplePath("tuning.xml") + "' --preset shaky";
  test::ToolRun run =
      test::RunTool("synth '" + folder.path() + "/many'" + tuning + " --count 3 --seed 7");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Seeds 7, 8 and 9 belong to bursts 0, 1 and 2, so this lone burst has to equal the middle one.
  run = test::RunTool("synth '" + folder.path() + "/alone'" + tuning + " --seed 8");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Burst alone = ReadBurstManifest(folder.path() + "/alone/burst.json", ManifestOptions());
  for (int k = 0; k < 3; ++k) {
    const Burst burst = ReadBurstManifest(
        folder.path() + "/many/burst_0" + std::to_string(k) + "/burst.json", ManifestOptions());
    ASSERT_EQ(burst.frames.size(), alone.frames.size());
    // The sizes are compared first so that memcmp is skipped, and cannot read past the shorter
    // log, when they differ.
    const bool same = burst.frames[2].gyro.size() == alone.frames[2].gyro.size() &&
                      std::memcmp(burst.frames[2].gyro.data(), alone.frames[2].gyro.data(),
                                  alone.frames[2].gyro.size() * sizeof(SensorSample)) == 0;
    // Bursts 0 and 2 must differ from the lone one, so a --count that repeated one seed would fail
    // as well.
    EXPECT_EQ(same, k == 1) << "burst " << k;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/many/burst_03"));
}

TEST(SynthTest, SameSeedSameBurstOtherSeedOtherBurst) {
  SynthSettings settings = SmallBurst();
  const Burst first = SynthesizeBurst(settings);
  const Burst again = SynthesizeBurst(settings);
  // Nothing but the seed changes, so a difference in the gyro bytes has to come from it.
  settings.shake.seed = 2;
  const Burst other = SynthesizeBurst(settings);
  const auto& a = first.frames[1].gyro;
  ASSERT_EQ(a.size(), again.frames[1].gyro.size());
  EXPECT_EQ(std::memcmp(a.data(), again.frames[1].gyro.data(), a.size() * sizeof(SensorSample)), 0);
  EXPECT_NE(std::memcmp(a.data(), other.frames[1].gyro.data(), a.size() * sizeof(SensorSample)), 0);
}

TEST(SynthTest, WrittenBurstReadsBackBitForBit) {
  SynthSettings settings = SmallBurst();
  settings.faces = 1;
  settings.camera = {1.5f, 1.0f, 2.25f, "bmi260"};
  const Burst written = SynthesizeBurst(settings);
  // Samples kept in the manifest and samples kept in CSV files must both give back the same bits.
  for (bool inlineSamples : {false, true}) {
    test::ScratchFolder folder;
    // SmallBurst names its tuning file by this relative path, so a file of that name is put into
    // the burst's folder before the manifest is read.
    folder.Write("tuning.xml", "<Config><a>1</a></Config>");
    WriteOptions options;
    options.inlineSamples = inlineSamples;
    const Burst read = ReadBurstManifest(WriteBurst(written, folder.path(), options));
    ASSERT_EQ(read.frames.size(), written.frames.size());
    EXPECT_EQ(read.description, written.description);
    for (size_t i = 0; i < read.frames.size(); ++i) {
      const BurstFrame& a = written.frames[i];
      const BurstFrame& b = read.frames[i];
      // Covers the whole struct: a field that the manifest drops fails here once its written value
      // differs from what the reader leaves in it.
      EXPECT_EQ(std::memcmp(&a.imageInfo, &b.imageInfo, sizeof(ImageInfo)), 0) << i;
      EXPECT_EQ(a.deviceName, b.deviceName);
      ASSERT_EQ(a.gyro.size(), b.gyro.size());
      EXPECT_EQ(std::memcmp(a.gyro.data(), b.gyro.data(), a.gyro.size() * sizeof(SensorSample)), 0)
          << (inlineSamples ? "inline" : "csv");
      ASSERT_EQ(a.ois.size(), b.ois.size());
      EXPECT_EQ(std::memcmp(a.ois.data(), b.ois.data(), a.ois.size() * sizeof(SensorSample)), 0);
      // The written burst holds its RAW bytes in memory, while those of the read one come through
      // LoadRawFrame.
      EXPECT_EQ(a.raw, LoadRawFrame(b));
      ASSERT_EQ(a.faces.size(), b.faces.size());
      EXPECT_EQ(std::memcmp(&a.faces[0], &b.faces[0], sizeof(FaceBox)), 0);
    }
  }
}

TEST(SynthTest, SettingsTheFormatCannotHoldAreRefused) {
  const struct {
    const char* name;
    // Lambdas without captures convert to this pointer type, so a row can change only the settings
    // passed to it.
    void (*change)(SynthSettings*);
  } cases[] = {
      {"eleven frames", [](SynthSettings* s) { s->frames = 11; }},
      {"RAW width not a multiple of 4",
       [](SynthSettings* s) {
         // Asking for a face gives the burst RAW frames, where the width matters: 322 x 10 / 8 =
         // 402.5 is not a whole number of bytes.
         s->faces = 1;
         s->width = 322;
       }},
      {"face larger than the frame",
       [](SynthSettings* s) {
         s->faces = 1;
         s->height = 200;
       }},
      {"six faces", [](SynthSettings* s) { s->faces = 6; }},
      {"11-bit RAW",
       [](SynthSettings* s) {
         s->faces = 1;
         s->rawBit = 11;
       }},
      {"bayer pattern 4",
       [](SynthSettings* s) {
         s->faces = 1;
         s->bayerPattern = 4;
       }},
      {"zero exposure", [](SynthSettings* s) { s->exposureUs = 0; }},
      {"zero OIS gain", [](SynthSettings* s) { s->oisGainX = 0.0; }},
      {"more samples than a stream holds",
       [](SynthSettings* s) {
         // 100000 Hz over a 10 s exposure comes to 1000000 samples for one frame's exposure alone.
         s->gyroHz = 100000.0;
         s->exposureUs = 10000000;
       }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so that one row's change cannot cause the next row's refusal.
    SynthSettings settings = SmallBurst();
    c.change(&settings);
    EXPECT_THROW(SynthesizeBurst(settings), UsageError) << c.name;
  }
}

}  // namespace
}  // namespace findsharp::tool
