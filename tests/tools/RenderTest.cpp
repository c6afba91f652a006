// SPDX-License-Identifier: Apache-2.0
// The renderer on its own: a frame without motion is the scene through the
// colour filter, a turn of known angle smears a point by f tan(angle), the
// blur grows with the shake, and bad sources and settings are refused with
// a message.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CameraPath.h"
#include "ColourFilter.h"
#include "FrameRenderer.h"
#include "ImageSharpness.h"
#include "RenderError.h"
#include "SceneSource.h"
#include "ToolTestSupport.h"

namespace findsharp::render {
namespace {

using tool::test::ScratchFolder;

// Times are in microseconds. The camera paths start here and the frame timings are offsets from
// it, so a window can be checked against its path by comparing offsets alone.
constexpr double kStartUs = 1000000.0;

// Assigning a cv::Mat shares its pixels instead of copying them: the scene keeps the buffer alive,
// and a later write through the caller's matrix would show in the scene.
Scene SceneOf(const cv::Mat& linearRgb) {
  Scene scene;
  scene.linearRgb = linearRgb;
  return scene;
}

// A black scene with one small bright dot at (x, y).
Scene PointScene(int width, int height, double x, double y) {
  cv::Mat image(height, width, CV_32FC3, cv::Scalar::all(0));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const double d2 = (col - x) * (col - x) + (row - y) * (row - y);
      // A Gaussian with a sigma of 0.6 pixels: 1 at the centre, about 0.25 one pixel away. It is
      // about 1.4 pixels wide at half height, well below the shortest trail measured, which is 5
      // pixels.
      const float v = static_cast<float>(std::exp(-d2 / (2 * 0.6 * 0.6)));
      image.at<cv::Vec3f>(row, col) = cv::Vec3f(v, v, v);
    }
  }
  return SceneOf(image);
}

// Where a profile rises above and falls below half its peak, interpolated.
double HalfMaximumWidth(const std::vector<double>& profile) {
  // The search walks inwards from both ends, so dips inside the trail do not matter. The profile
  // must start and end below half its peak, because the end samples themselves are not tested. For
  // {0, 0, 1, 1, 0} half is 0.5, the crossings are at 1.5 and 3.5, and the width is 2.
  const double half = 0.5 * *std::max_element(profile.begin(), profile.end());
  size_t first = 0;
  while (profile[first + 1] < half) ++first;
  size_t last = profile.size() - 1;
  while (profile[last - 1] < half) --last;
  // With the start below half, the two samples lie on either side of the crossing, so the divisor
  // is above 0.
  const double left = first + (half - profile[first]) / (profile[first + 1] - profile[first]);
  const double right = last - (half - profile[last]) / (profile[last - 1] - profile[last]);
  return right - left;
}

// At zero rates each moment of the exposure sees the scene from the same pose, so averaging over
// the exposure and shifting rows by the readout must change nothing. The comparison is made on
// sensor codes, after both images pass through the same mosaic.
TEST(RenderTest, FrameWithoutMotionIsTheMosaickedScene) {
  const Scene scene = ResolutionChart(96, 64);
  const SteadyTurn still({0.0, 0.0, 0.0});
  const CameraPath path(still, kStartUs, kStartUs + 60000.0);
  const Pinhole camera{400.0, 48.0, 32.0};
  const FrameTiming timing{kStartUs + 30000.0, 20000.0, 8000.0};
  const cv::Mat frame = RenderFrame(scene, path, camera, timing);
  for (const int pattern : {0, 1, 2, 3, 5, 8}) {
    for (const int rawBit : {10, 12}) {
      SensorModel sensor;
      sensor.rawBit = rawBit;
      EXPECT_EQ(MosaicCodes(frame, pattern, sensor), MosaicCodes(scene.linearRgb, pattern, sensor))
          << "pattern " << pattern << ", " << rawBit << " bits";
    }
  }
}

// The four row strings join into one of 16 characters, indexed by y * 4 + x: for pattern 6, x = 2
// and y = 1 give index 6, a G. Patterns 6 and 7 have blocks of 2 x 2 equal colours and repeat only
// after 4 pixels, hence the 4 x 4 window.
TEST(RenderTest, ColourFilterFollowsThePatternCodes) {
  const struct {
    int pattern;
    const char* colours;  // R, G or B for x = 0..3 of rows 0..3
  } cases[] = {
      {0,
       "GRGR"
       "BGBG"
       "GRGR"
       "BGBG"},
      {1,
       "RGRG"
       "GBGB"
       "RGRG"
       "GBGB"},
      {2,
       "BGBG"
       "GRGR"
       "BGBG"
       "GRGR"},
      {3,
       "GBGB"
       "RGRG"
       "GBGB"
       "RGRG"},
      {6,
       "RRGG"
       "RRGG"
       "GGBB"
       "GGBB"},
      {7,
       "BBGG"
       "BBGG"
       "GGRR"
       "GGRR"},
  };
  for (const auto& c : cases) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const char expected = c.colours[y * 4 + x];
        const Colour colour = ColourAt(c.pattern, x, y);
        const char got = colour == Colour::kRed ? 'R' : colour == Colour::kGreen ? 'G' : 'B';
        EXPECT_EQ(got, expected) << "pattern " << c.pattern << " at " << x << "," << y;
      }
    }
  }
}

// One bright dot is rendered during a steady turn, and its trail is checked three ways: by its
// length, by the direction and distance its centre moved, and against the blur that MeasureBlur
// derives from the path without an image.
TEST(RenderTest, TurnOfKnownAngleSmearsAPointByFTanAngle) {
  constexpr int kWidth = 160, kHeight = 120;
  constexpr double kFocal = 500.0, kExposureUs = 10000.0;
  const struct {
    int axis;  // 0: gyro X, the image moves sideways; 1: gyro Y, it moves vertically
    double angle;
  } cases[] = {{0, 0.01}, {0, 0.03}, {0, -0.02}, {1, 0.02}, {1, -0.035}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << ", angle " << c.angle);
    Vec3 rate{0.0, 0.0, 0.0};
    // The rate that covers the angle in exactly one exposure: 0.03 rad in 10000 us, or 0.01 s, is
    // 3 rad/s.
    rate[c.axis] = c.angle / (kExposureUs * 1e-6);
    const SteadyTurn turn(rate);
    // The path starts where the exposure starts: the point is at the centre
    // then. A global shutter (no readout) keeps every row's window the same.
    const CameraPath path(turn, kStartUs, kStartUs + kExposureUs + 100.0);
    const Pinhole camera{kFocal, 80.0, 60.0};
    // The first value is the end of the exposure and the second its length, so the window opens at
    // kStartUs, where the path begins.
    const FrameTiming timing{kStartUs + kExposureUs, kExposureUs, 0.0};
    const cv::Mat frame =
        RenderFrame(PointScene(kWidth, kHeight, 80.0, 60.0), path, camera, timing);

    // The trail's profile along its direction, summed across it.
    std::vector<double> along(static_cast<size_t>(c.axis == 0 ? kWidth : kHeight), 0.0);
    double weighted = 0.0, total = 0.0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double v = frame.at<cv::Vec3f>(y, x)[1];
        // Summing across the trail leaves a one-dimensional profile: columns for a sideways trail,
        // rows for a vertical one. Any channel would do, as the dot is grey.
        along[static_cast<size_t>(c.axis == 0 ? x : y)] += v;
        weighted += v * (c.axis == 0 ? x : y);
        total += v;
      }
    }
    // The length has no sign, so the angle's sign is left to the centre check below. For 0.03 rad
    // this is 500 * tan(0.03), about 15 pixels.
    const double expected = kFocal * std::tan(std::fabs(c.angle));
    // Smearing a small symmetric dot leaves the half-height points close to the trail's ends, so
    // the dot's own width is not added to the length.
    EXPECT_NEAR(HalfMaximumWidth(along), expected, 0.5);
    // A positive turn about X moves the image left; about Y, down.
    const double centre = weighted / total;
    const double shift = c.axis == 0 ? -kFocal * std::tan(c.angle) : kFocal * std::tan(c.angle);
    // The dot moves at a nearly even pace from its starting place, so the mean position lies half
    // the shift away. For axis 0 and 0.03 rad the shift is about -15 pixels and the centre comes
    // out near 72.5.
    EXPECT_NEAR(centre - (c.axis == 0 ? 80.0 : 60.0), 0.5 * shift, 0.5);
    // The ground truth of the band through the point says the same.
    const BlurTruth truth = MeasureBlur(path, camera, timing, kWidth, kHeight, 1);
    EXPECT_NEAR(truth.meanPx, expected, 0.05);
  }
}

// The same chart is rendered at rising rates, and each step must give more true blur and less
// measured sharpness than the one before it. This ties the two measures together by order only,
// not by value.
TEST(RenderTest, BlurRisesWithTheShake) {
  const Scene scene = ResolutionChart(128, 96);
  const Pinhole camera{300.0, 64.0, 48.0};
  const FrameTiming timing{kStartUs + 40000.0, 20000.0, 10000.0};
  double lastTruth = 0.0, lastSharpness = 1e9;
  // From no motion to blurs of about 2, 5, 12 and 30 pixels: below a pixel
  // the bilinear sampling's own softening would dominate the measure.
  for (const double rate : {0.0, 0.3, 0.8, 2.0, 5.0}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    // Over the 0.02 s exposure at focal length 300, a rate of 0.3 gives 1.8 pixels about X and
    // 1.08 about Y, together about 2.1.
    const SteadyTurn turn({rate, 0.6 * rate, 0.2 * rate});
    const CameraPath path(turn, kStartUs, kStartUs + 60000.0);
    const BlurTruth truth = MeasureBlur(path, camera, timing, 128, 96, 8);
    SensorModel sensor;
    const std::vector<uint16_t> codes =
        MosaicCodes(RenderFrame(scene, path, camera, timing), 1, sensor);
    const double sharpness = Tenengrad(CodesImage(codes, 128, 96), 1, 10);
    // The still frame only sets the starting point: its blur is 0 and could not exceed the initial
    // lastTruth of 0.
    if (rate > 0.0) {
      EXPECT_GT(truth.meanPx, lastTruth);
      EXPECT_LT(sharpness, lastSharpness);
    } else {
      EXPECT_NEAR(truth.meanPx, 0.0, 1e-9);
    }
    lastTruth = truth.meanPx;
    lastSharpness = sharpness;
  }
}

TEST(RenderTest, SharpnessOverRegionsLooksOnlyThere) {
  // The chart on the left half, a flat grey on the right.
  cv::Mat image(96, 128, CV_32FC3, cv::Scalar::all(0.2));
  // The chart has the size and type of the region, so copyTo writes through that view into the
  // left half of image.
  ResolutionChart(64, 96).linearRgb.copyTo(image(cv::Rect(0, 0, 64, 96)));
  const cv::Mat codes = CodesImage(MosaicCodes(image, 2, SensorModel{}), 128, 96);
  const double left = Tenengrad(codes, 2, 10, {cv::Rect(0, 0, 60, 96)});
  // The regions end at x = 60 and begin at x = 70, clear of the seam at 64, whose edge would
  // otherwise give the flat side a gradient.
  const double right = Tenengrad(codes, 2, 10, {cv::Rect(70, 0, 58, 96)});
  const double both = Tenengrad(codes, 2, 10, {cv::Rect(0, 0, 60, 96), cv::Rect(70, 0, 58, 96)});
  EXPECT_GT(left, 1e-3);
  EXPECT_LT(right, 1e-9);
  // The result for both regions must fall between the two single ones, as an average over their
  // area does; a sum would not drop below the left value.
  EXPECT_GT(both, right);
  EXPECT_LT(both, left);
  // With no regions given, the measure covers the whole frame.
  EXPECT_NEAR(Tenengrad(codes, 2, 10), Tenengrad(codes, 2, 10, {cv::Rect(0, 0, 128, 96)}), 1e-12);
}

TEST(RenderTest, NoiseFollowsTheSensorModel) {
  // A quarter of full scale keeps the noise far from both ends of the code range, so clipping
  // cannot distort the mean or the variance.
  const cv::Mat grey(64, 64, CV_32FC3, cv::Scalar::all(0.25));
  SensorModel sensor;
  sensor.rawBit = 12;
  sensor.fullWellElectrons = 4095.0;  // one electron per code: variance = mean
  sensor.readNoiseCodes = 3.0;
  const std::vector<uint16_t> codes = MosaicCodes(grey, 1, sensor);
  double sum = 0.0, squares = 0.0;
  for (uint16_t code : codes) {
    sum += code;
    squares += static_cast<double>(code) * code;
  }
  const double mean = sum / codes.size();
  const double variance = squares / codes.size() - mean * mean;
  const double level = 0.25 * 4095.0;
  // The level is 1023.75 codes. Over 4096 pixels with a deviation of about 32, the mean itself
  // scatters by about 0.5, so 2.0 leaves four times that.
  EXPECT_NEAR(mean, level, 2.0);
  // Independent noises add their variances: 1023.75 from the electrons and 3 squared from the
  // readout, 1032.75 together. An estimate from 4096 samples scatters by about 2 percent, well
  // inside the 10 allowed.
  EXPECT_NEAR(variance, level + 9.0, 0.1 * (level + 9.0));
}

// The sources cover a single pixel, extreme proportions in both directions, one channel, 16 bits
// and JPEG. Each must come out at the requested size as three float channels, which is what the
// renderer tests read.
TEST(RenderTest, SourcesOfAnySizeAndFormatFitTheFrame) {
  ScratchFolder folder;
  const struct {
    const char* name;
    cv::Mat image;
  } sources[] = {
      {"one.png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 200, 30))},
      {"thin.png", cv::Mat(4, 3000, CV_8UC1, cv::Scalar(90))},
      {"tall.bmp", cv::Mat(2000, 3, CV_8UC3, cv::Scalar(0, 0, 255))},
      {"deep.png", cv::Mat(50, 70, CV_16UC3, cv::Scalar(65535, 0, 0))},
      {"photo.jpg", cv::Mat(300, 400, CV_8UC3, cv::Scalar(128, 128, 128))},
  };
  for (const auto& source : sources) {
    const std::string path = folder.path() + "/" + source.name;
    ASSERT_TRUE(cv::imwrite(path, source.image)) << source.name;
    const Scene scene = LoadScene(path, 64, 48);
    EXPECT_EQ(scene.linearRgb.cols, 64) << source.name;
    EXPECT_EQ(scene.linearRgb.rows, 48) << source.name;
    EXPECT_EQ(scene.linearRgb.type(), CV_32FC3) << source.name;
  }
  // The 16-bit source is pure blue in BGR: linear blue 1, red 0.
  const Scene deep = LoadScene(folder.path() + "/deep.png", 8, 8);
  // Index 2 is blue in RGB order, so a missed swap from BGR would leave the 1 at index 0. The
  // value also shows that 65535, not 255, is taken as full scale for 16-bit input.
  EXPECT_FLOAT_EQ(deep.linearRgb.at<cv::Vec3f>(4, 4)[2], 1.0f);
  EXPECT_FLOAT_EQ(deep.linearRgb.at<cv::Vec3f>(4, 4)[0], 0.0f);
}

TEST(RenderTest, BadSourcesAndSettingsAreRefusedWithAMessage) {
  ScratchFolder folder;
  const std::string text = folder.Write("notes.png", "not an image at all\n");
  const std::string truncated = folder.path() + "/cut.png";
  ASSERT_TRUE(cv::imwrite(truncated, cv::Mat(100, 100, CV_8UC3, cv::Scalar(1, 2, 3))));
  // A PNG's signature and header chunk take 33 bytes, so the declared size survives the cut and
  // only the data after it is incomplete.
  std::filesystem::resize_file(truncated, 60);
  const struct {
    const char* name;
    std::string path;
    const char* message;
  } sources[] = {
      {"missing", folder.path() + "/absent.png", "cannot open"},
      {"folder", folder.path(), "not a regular file"},
      {"text", text, "not an image that OpenCV reads"},
      {"truncated", truncated, "not an image that OpenCV reads"},
  };
  for (const auto& source : sources) {
    try {
      LoadScene(source.path, 32, 32);
      // Without this a call that throws nothing would pass unnoticed.
      ADD_FAILURE() << source.name << " was read";
    } catch (const RenderError& error) {
      EXPECT_NE(std::string(error.what()).find(source.message), std::string::npos)
          << source.name << ": " << error.what();
    }
  }

  const Scene scene = ResolutionChart(64, 48);
  const SteadyTurn slow({0.01, 0.0, 0.0});
  // At 200 rad/s the 0.1 s exposure of the "huge blur" case spans 20 rad, more than three full
  // turns. Its window, from 50000 to 150000 us, lies inside the path, so the refusal comes from
  // the blur and not from coverage.
  const SteadyTurn wild({200.0, 0.0, 0.0});
  const CameraPath slowPath(slow, kStartUs, kStartUs + 200000.0);
  const CameraPath wildPath(wild, kStartUs, kStartUs + 200000.0);
  const Pinhole camera{2000.0, 32.0, 24.0};
  // Each case breaks one condition and keeps the others valid, so the expected message identifies
  // the check that fired. "outside the path" asks for 500000 us on a path that ends at 200000.
  const struct {
    const char* name;
    const CameraPath* path;
    FrameTiming timing;
    const char* message;
  } settings[] = {
      {"zero exposure", &slowPath, {kStartUs + 50000.0, 0.0, 1000.0}, "exposure time above 0"},
      {"negative readout", &slowPath, {kStartUs + 50000.0, 1000.0, -5.0}, "readout"},
      {"outside the path", &slowPath, {kStartUs + 500000.0, 1000.0, 0.0}, "does not cover"},
      {"huge blur", &wildPath, {kStartUs + 150000.0, 100000.0, 0.0}, "lower the shake"},
  };
  for (const auto& setting : settings) {
    try {
      RenderFrame(scene, *setting.path, camera, setting.timing);
      ADD_FAILURE() << setting.name << " was rendered";
    } catch (const RenderError& error) {
      EXPECT_NE(std::string(error.what()).find(setting.message), std::string::npos)
          << setting.name << ": " << error.what();
    }
  }
  // A path of 1000 s is refused by the constructor itself, with std::invalid_argument and not
  // RenderError, so callers that catch only RenderError would miss it.
  EXPECT_THROW(CameraPath(slow, kStartUs, kStartUs + 1e9), std::invalid_argument);
}

}  // namespace
}  // namespace findsharp::render
