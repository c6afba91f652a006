// SPDX-License-Identifier: Apache-2.0
// The green gradient energy of packed RAW frames, on frames packed by the
// test-side model (support/PackedFrame.h).
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "diag/ResultCodes.h"
#include "eyeopen/RawSharpness.h"
#include "select/BurstRanking.h"
#include "support/PackedFrame.h"

namespace findsharp {
namespace {

using test::Pack;
using test::PackedFrame;

// Whether pixel (x, y) is a green site of the colour order.
bool IsGreen(int32_t bayerPattern, int32_t x, int32_t y) {
  const bool onDiagonal = (x % 2) == (y % 2);
  return (bayerPattern == 0 || bayerPattern == 3) ? onDiagonal : !onDiagonal;
}

uint64_t Measure(const PackedFrame& frame, int32_t bayerPattern, const FaceRect* faces = nullptr,
                 int32_t faceNum = 0, GreenGradient* detail = nullptr) {
  uint64_t measure = 0;
  EXPECT_EQ(MeasureGreenGradient(frame.bytes.data(), frame.width, frame.height, frame.bits,
                                 bayerPattern, faces, faceNum, &measure, detail),
            0);
  return measure;
}

// A 16 x 8 frame: its centre region is pixel rows 2 to 5 and columns 4 to
// 11, two cell rows of four cells. The green sums of those cells are
// {0, 10, 10, 30} over {0, 0, 20, 30}, all on the upper green site; every
// other site, and everything outside the region, reads 1000, which a reader
// of the wrong sites would see.
//   across (row 0): 10^2 + 0^2 + 20^2 = 500; down: 0 + 10^2 + 10^2 + 0 = 200
//   energy 700 over 7 differences: 100 code^2, 25600 in 1/256.
TEST(GreenGradientTest, SumsTheSquaredDifferencesOfTheGreenSitesOnly) {
  const int32_t sums[2][4] = {{0, 10, 10, 30}, {0, 0, 20, 30}};
  for (int32_t bits : {10, 12}) {
    for (int32_t pattern = 0; pattern < 4; ++pattern) {
      SCOPED_TRACE(testing::Message() << bits << " bits, pattern " << pattern);
      const PackedFrame frame = Pack(16, 8, bits, [&](int32_t x, int32_t y) {
        const bool inside = y >= 2 && y < 6 && x >= 4 && x < 12;
        if (!inside || !IsGreen(pattern, x, y)) return 1000;
        const bool upper = (y % 2) == 0;
        return upper ? sums[(y - 2) / 2][(x - 4) / 2] : 0;
      });
      GreenGradient detail;
      EXPECT_EQ(Measure(frame, pattern, nullptr, 0, &detail), 25600u);
      EXPECT_EQ(detail.energy, 700u);
      EXPECT_EQ(detail.differences, 7u);
      EXPECT_EQ(detail.regions, 1);
      EXPECT_EQ(detail.rowStep, 1);
      // Within the cells read (both rows), G1 - G2 is the sum itself:
      // 0 + 100 + 100 + 900 + 0 + 0 + 400 + 900 = 2400 over 8 cells, 300
      // code^2, 76800 in 1/256.
      EXPECT_EQ(detail.within, 2400u);
      EXPECT_EQ(detail.cells, 8u);
      EXPECT_EQ(detail.noise, 76800u);
    }
  }
}

// Normal noise of deviation sigma (codes), from the standard engine (the
// same numbers everywhere): a sum of twelve uniform numbers.
class Noise {
 public:
  explicit Noise(uint32_t seed) : mEngine(seed) {}
  double Next(double sigma) {
    double sum = 0.0;
    for (int k = 0; k < 12; ++k) sum += static_cast<double>(mEngine()) / 4294967296.0;
    return sigma * (sum - 6.0);
  }

 private:
  std::mt19937 mEngine;
};

// A 512 x 512 frame of `scene(x)` plus noise, rounded to codes.
PackedFrame Noisy(const std::function<double(int32_t)>& scene, double sigma, uint32_t seed) {
  Noise noise(seed);
  return Pack(512, 512, 10, [&](int32_t x, int32_t) {
    return static_cast<int32_t>(std::lround(scene(x) + noise.Next(sigma)));
  });
}

TEST(GreenGradientTest, OnAFlatSceneTheNoiseLevelIsHalfTheEnergy) {
  // A flat scene: the energy per difference is the noise of two cell sums,
  // 4 sigma^2 (sigma^2 + 1/12 with the rounding), the noise level per cell
  // that of G1 - G2, 2 sigma^2; energy less twice the noise level is near 0
  // whatever the noise. 16384 cells: each term within a few per cent.
  for (double sigma : {3.0, 10.0, 40.0}) {
    SCOPED_TRACE(sigma);
    const PackedFrame frame = Noisy([](int32_t) { return 500.0; }, sigma, 7);
    GreenGradient detail;
    const double energy = static_cast<double>(Measure(frame, 0, nullptr, 0, &detail)) / 256.0;
    const double noise = static_cast<double>(detail.noise) / 256.0;
    const double variance = sigma * sigma + 1.0 / 12.0;
    EXPECT_NEAR(energy, 4.0 * variance, 0.05 * 4.0 * variance);
    EXPECT_NEAR(noise, 2.0 * variance, 0.05 * 2.0 * variance);
    EXPECT_LT(std::fabs(energy - 2.0 * noise), 0.05 * energy);
  }
}

// Vertical stripes of 4 pixels (two cells) at 500 +- 30 codes, and the same
// smeared by a box of 4 pixels across them.
double SharpStripes(int32_t x) { return ((x / 4) % 2) ? 530.0 : 470.0; }
double SmearedStripes(int32_t x) {
  double total = 0.0;
  for (int32_t k = 0; k < 4; ++k) total += SharpStripes(x + k);
  return total / 4.0;
}

TEST(GreenGradientTest, UnderHeavyNoiseTheNoiseTermKeepsTheBlurredFrameOutOfLamda) {
  // The two frames of one scene, the smeared one nearer the request. The
  // stripes' detail per difference (half of them across, half down): sharp,
  // cell sums 1060 and 940, a step of 120 at every second difference
  // across, 3600 code^2; smeared, cell sums 955, 1015, 1045, 985, steps of
  // 60 and 30, 1125 code^2. Under noise of 60 codes, 4 x 3600 code^2 per
  // difference, the energies (18000 and 15525) lie within 1.25 of each
  // other and the smeared frame wins on its lag; less the noise, the sharp
  // frame keeps three times the smeared one's detail.
  struct Case {
    const char* what;
    double sigma;
    bool withNoise;
    int32_t chosen;
  };
  const Case cases[] = {
      {"noise term, heavy noise", 60.0, true, 1},
      {"no noise term, heavy noise", 60.0, false, 2},
      {"noise term, little noise", 2.0, true, 1},
      {"no noise term, little noise", 2.0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PackedFrame sharp = Noisy(SharpStripes, c.sigma, 11);
    const PackedFrame smeared = Noisy(SmearedStripes, c.sigma, 12);
    std::vector<FrameInfo> records(2);
    const PackedFrame* frames[2] = {&sharp, &smeared};
    for (int32_t i = 0; i < 2; ++i) {
      GreenGradient detail;
      records[i] = FrameInfo{};
      records[i].frameNo = i + 1;
      records[i].shutterlag = i == 0 ? 40 : 0;
      records[i].priority.avgm = 5.0f;
      const uint64_t energy = Measure(*frames[i], 0, nullptr, 0, &detail);
      records[i].image = ImageMeasure{energy, c.withNoise ? detail.noise : 0};
    }
    EXPECT_GT(records[0].image->energy, records[1].image->energy);
    EXPECT_EQ(RankBurstByImageMeasure(records, 1.25f), c.chosen);
  }
}

// Vertical stripes of a period of 8 pixels, smeared by a box of `length`
// pixels along x or along y (the frame's own model, not the library's).
PackedFrame Stripes(int32_t length, bool acrossTheStripes, int32_t bits) {
  const int32_t maxCode = (1 << bits) - 1;
  auto sharp = [&](int32_t x) { return ((x / 4) % 2) ? maxCode * 3 / 4 : maxCode / 4; };
  return Pack(128, 96, bits, [&](int32_t x, int32_t) {
    if (!acrossTheStripes) return sharp(x);  // along y: every row is the same
    int64_t total = 0;
    for (int32_t k = 0; k < length; ++k) total += sharp(x + k);
    return static_cast<int32_t>(total / length);
  });
}

TEST(GreenGradientTest, FallsAsASmearAcrossTheEdgesGrowsAndNotForOneAlongThem) {
  for (int32_t bits : {10, 12}) {
    SCOPED_TRACE(bits);
    const uint64_t sharp = Measure(Stripes(1, true, bits), 1);
    uint64_t last = sharp;
    for (int32_t length : {2, 3, 5, 8}) {
      SCOPED_TRACE(length);
      const uint64_t across = Measure(Stripes(length, true, bits), 1);
      EXPECT_LT(across, last);
      last = across;
      // A smear of the same length along the stripes leaves every row as it
      // was: the box diagonal of the two would be the same.
      EXPECT_EQ(Measure(Stripes(length, false, bits), 1), sharp);
    }
  }
}

TEST(GreenGradientTest, MeasuresTheFacesOfCropSizeInsteadOfTheCentre) {
  // Texture in the top-left 240 x 240 pixels only; the centre region of
  // the 512 x 512 frame (128 to 383) lies partly in it, so the centre's
  // measure is smaller than the face's.
  const PackedFrame frame = Pack(512, 512, 10, [](int32_t x, int32_t y) {
    if (x >= 240 || y >= 240) return 500;
    return ((x / 2 + y / 2) % 2) ? 900 : 100;
  });
  const FaceRect face{0, 0, 239, 239};
  const FaceRect small{0, 0, 200, 200};
  GreenGradient detail;
  const uint64_t centre = Measure(frame, 0);
  const uint64_t onFace = Measure(frame, 0, &face, 1, &detail);
  EXPECT_EQ(detail.regions, 1);
  EXPECT_GT(onFace, centre);
  // A face too small for a crop is passed over: the centre is measured.
  EXPECT_EQ(Measure(frame, 0, &small, 1, &detail), centre);
  // Two faces: both boxes are measured, and the second is flat.
  const FaceRect two[2] = {face, FaceRect{272, 272, 511, 511}};
  const uint64_t both = Measure(frame, 0, two, 2, &detail);
  EXPECT_EQ(detail.regions, 2);
  EXPECT_LT(both, onFace);
  EXPECT_GT(both, 0u);
}

TEST(GreenGradientTest, SamplesEveryFewCellRowsOfATallRegion) {
  // 16 x 2000: the centre region has 500 cell rows, so every second one is
  // sampled: rows 0, 2, .., 498 with the row below each, 250 pairs of 2
  // groups, 7 differences each.
  const PackedFrame frame =
      Pack(16, 2000, 10, [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 1024; });
  GreenGradient detail;
  Measure(frame, 2, nullptr, 0, &detail);
  EXPECT_EQ(detail.rowStep, 2);
  EXPECT_EQ(detail.differences, 1750u);
}

TEST(GreenGradientTest, AFrameItCannotMeasureIsRefusedAndTheMeasureLeftAlone) {
  const PackedFrame frame = Pack(64, 32, 10, [](int32_t x, int32_t) { return x * 16; });
  const PackedFrame narrow = Pack(8, 32, 10, [](int32_t x, int32_t) { return x * 16; });
  const FaceRect face{0, 0, 63, 31};
  struct Case {
    const char* what;
    const uint8_t* raw;
    int32_t width, height, bits, pattern;
    const FaceRect* faces;
    int32_t faceNum;
  };
  const Case cases[] = {
      {"no buffer", nullptr, 64, 32, 10, 0, nullptr, 0},
      {"8 bits", frame.bytes.data(), 64, 32, 8, 0, nullptr, 0},
      {"14 bits", frame.bytes.data(), 64, 32, 14, 0, nullptr, 0},
      {"pattern 4", frame.bytes.data(), 64, 32, 10, 4, nullptr, 0},
      {"quad-Bayer", frame.bytes.data(), 64, 32, 10, 5, nullptr, 0},
      {"pattern -1", frame.bytes.data(), 64, 32, 10, -1, nullptr, 0},
      {"width 62", frame.bytes.data(), 62, 32, 10, 0, nullptr, 0},
      {"width 0", frame.bytes.data(), 0, 32, 10, 0, nullptr, 0},
      {"a centre of one cell row", frame.bytes.data(), 64, 4, 10, 0, nullptr, 0},
      {"a centre of two cells across", narrow.bytes.data(), 8, 32, 10, 0, nullptr, 0},
      {"faces without boxes", frame.bytes.data(), 64, 32, 10, 0, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t measure = 12345;
    EXPECT_EQ(MeasureGreenGradient(c.raw, c.width, c.height, c.bits, c.pattern, c.faces, c.faceNum,
                                   &measure),
              kGeneralFailure);
    EXPECT_EQ(measure, 12345u);
  }
  // The frame itself measures (a face smaller than a crop is passed over).
  uint64_t measure = 0;
  EXPECT_EQ(MeasureGreenGradient(frame.bytes.data(), 64, 32, 10, 0, &face, 1, &measure), 0);
  EXPECT_GT(measure, 0u);
}

TEST(GreenGradientTest, AFaceBoxAtTheEdgeOfAnOddHeightFrameStaysInside) {
  // 240 x 241: the aligned box of a face reaching row 241 would end on row
  // 241, one past the frame; the measure stops at row 239 (the sanitizers
  // see a read past the buffer).
  const PackedFrame frame =
      Pack(240, 241, 12, [](int32_t x, int32_t y) { return (x + y) % 2 ? 4000 : 0; });
  const FaceRect face{0, 0, 240, 241};
  GreenGradient detail;
  Measure(frame, 0, &face, 1, &detail);
  EXPECT_EQ(detail.regions, 1);
  // 240 rows: 120 cell rows, 119 pairs of 60 groups.
  EXPECT_EQ(detail.differences, 119u * (4 * 60 - 1));
}

}  // namespace
}  // namespace findsharp
