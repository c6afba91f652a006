// SPDX-License-Identifier: Apache-2.0
#include "EyeStateClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace findsharp::blink {
namespace {

using Classifier = EyeStateClassifier;

// Radii of the iris disc, crop pixels: an iris is about a fifth of the eyes'
// distance, 10 to 16 pixels across for the boxes a face detector draws,
// less where the lids cover it.
constexpr int32_t kIrisRadii[] = {5, 6, 8};
constexpr int32_t kLargestRadius = 8;
constexpr bool RadiiFit() {
  for (const int32_t radius : kIrisRadii) {
    if (radius < 1 || radius > kLargestRadius) return false;
  }
  return true;
}
static_assert(RadiiFit(), "the disc's buffer holds discs up to kLargestRadius");

// Half the width of each row of a disc: kDiscSpans[r][dy + r] is the largest
// dx with dx * dx + dy * dy <= r * r.
struct DiscSpans {
  int32_t spans[kLargestRadius + 1][2 * kLargestRadius + 1];
  constexpr DiscSpans() : spans() {
    for (int32_t r = 0; r <= kLargestRadius; ++r) {
      for (int32_t dy = -r; dy <= r; ++dy) {
        int32_t dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= r * r) ++dx;
        spans[r][dy + r] = dx;
      }
    }
  }
  constexpr const int32_t* operator[](int32_t r) const { return spans[r]; }
};
constexpr DiscSpans kDiscSpans;

// Added to a grey level before dividing by it, so that noise in a nearly
// black crop gives no contrast.
constexpr float kDarkFloor = 6.0f;
// The disc's dark level is its 10th percentile (the darkest pixel alone
// would be the pupil, or a speck of noise), and the dark spot is what is
// darker than halfway from there to the ring's mean.
constexpr int32_t kDarkPercentile = 10;
constexpr float kDarkShare = 0.5f;

// The least darkening of the disc's square against the ring worth a closer
// look: an iris darkens it by a third or more, a line of lashes by a tenth.
constexpr float kLeastDarkening = 0.15f;

// The face geometries tried (crop pixels, from the box centre at 112, 112):
// rolls of -32 to 32 degrees in steps of 4; half the eyes' distance 29 to
// 41 (the eyes 26 % to 37 % of the box apart); the eye line 14 to 30 above
// the centre (37 % to 44 % of the box from its top).
constexpr float kRollStepDegrees = 4.0f;
constexpr float kFirstHalfSpacing = 29.0f;
constexpr float kHalfSpacingStep = 4.0f;
constexpr float kFirstEyeLine = -30.0f;
constexpr float kEyeLineStep = 4.0f;
// How far from the geometry's place an eye's disc may be, crop pixels.
constexpr int32_t kTolerance = 4;

// An open eye: its iris fills at least this share of the disc, at least
// this contrast, and reaches at least this far across the eye line (in
// 32nds of the eyes' half distance: 5 is about a thirteenth of the eyes'
// distance, what a narrowed or smiling eye shows; a line of lashes reaches
// 2 to 4). An eye is seen (open or shut) at a weaker contrast.
constexpr float kOpenFill = 0.74f;
constexpr float kOpenContrast = 0.30f;
constexpr int32_t kOpenHeight = 5;
constexpr float kFoundContrast = 0.20f;
// An iris is a dark spot: at most this share of its ring is as dark (the
// lids, lashes and corners of an open eye take a fifth to two fifths; a
// dark area such as hair or a visor takes most of it).
constexpr float kMostDarkRing = 0.50f;
// An iris is bounded across the eye line: above it the upper lid, below it
// the lower lid or the skin under the eye, brighter than the iris by this
// share of the step from the iris to the ring, within a fifth of the eyes'
// distance of the disc's centre. Open eyes show it on at least one side of
// the face (a hooded lid or a dark fold can hide it on the other); a fold
// of lid skin over a shut eye, or a brow's shadow, runs on below the spot
// it makes on both.
constexpr float kLeastBound = 0.80f;
constexpr float kBoundReach = 0.22f;

constexpr float kCentre = 0.5f * kCropSide;

}  // namespace

Classifier::EyeStateClassifier() {
  for (int32_t i = 0; i < kRolls; ++i) {
    const double radians = (i - (kRolls - 1) / 2) * kRollStepDegrees * 3.14159265358979 / 180.0;
    mCos[i] = static_cast<float>(std::cos(radians));
    mSin[i] = static_cast<float>(std::sin(radians));
  }
}

int64_t Classifier::BoxSum(int32_t left, int32_t top, int32_t width, int32_t height) const {
  const int32_t right = left + width;
  const int32_t bottom = top + height;
  return static_cast<int64_t>(mSum[bottom * kSumSide + right]) - mSum[top * kSumSide + right] -
         mSum[bottom * kSumSide + left] + mSum[top * kSumSide + left];
}

void Classifier::Prepare(const uint8_t* crop) {
  // The 3 x 3 mean, the edges repeated: sums of three along each row, then
  // of three rows.
  for (int32_t y = 0; y < kCropSide; ++y) {
    const uint8_t* in = crop + static_cast<size_t>(y) * kCropSide;
    uint16_t* out = mRowSums.data() + static_cast<size_t>(y) * kCropSide;
    for (int32_t x = 0; x < kCropSide; ++x) {
      const int32_t before = x > 0 ? x - 1 : x;
      const int32_t after = x + 1 < kCropSide ? x + 1 : x;
      out[x] = static_cast<uint16_t>(in[before] + in[x] + in[after]);
    }
  }
  for (int32_t y = 0; y < kCropSide; ++y) {
    const uint16_t* above = mRowSums.data() + static_cast<size_t>(y > 0 ? y - 1 : y) * kCropSide;
    const uint16_t* row = mRowSums.data() + static_cast<size_t>(y) * kCropSide;
    const uint16_t* below =
        mRowSums.data() + static_cast<size_t>(y + 1 < kCropSide ? y + 1 : y) * kCropSide;
    uint8_t* out = mSmooth.data() + static_cast<size_t>(y) * kCropSide;
    for (int32_t x = 0; x < kCropSide; ++x) {
      out[x] = static_cast<uint8_t>((above[x] + row[x] + below[x] + 4) / 9);
    }
  }
  // Its summed-area table, row 0 and column 0 zero.
  for (int32_t y = 0; y < kCropSide; ++y) {
    int32_t row = 0;
    const uint8_t* in = mSmooth.data() + static_cast<size_t>(y) * kCropSide;
    const int32_t* above = mSum.data() + static_cast<size_t>(y) * kSumSide;
    int32_t* out = mSum.data() + static_cast<size_t>(y + 1) * kSumSide;
    for (int32_t x = 0; x < kCropSide; ++x) {
      row += in[x];
      out[x + 1] = above[x + 1] + row;
    }
  }
}

EyeFinding Classifier::MeasureAt(int32_t x, int32_t y, int32_t radius) const {
  EyeFinding finding;
  const int32_t reach = 2 * radius;
  if (x - reach < 0 || y - reach < 0 || x + reach >= kCropSide || y + reach >= kCropSide) {
    return finding;
  }
  // The ring: the square of side 4r + 1 without the one of side 2r + 1.
  const int32_t outer = 2 * reach + 1;
  const int32_t inner = 2 * radius + 1;
  const int64_t innerSum = BoxSum(x - radius, y - radius, inner, inner);
  const int64_t ringSum = BoxSum(x - reach, y - reach, outer, outer) - innerSum;
  const float ring =
      static_cast<float>(ringSum) / static_cast<float>(outer * outer - inner * inner);
  // Skin and other places no darker inside than around are left at once.
  const float inside = static_cast<float>(innerSum) / static_cast<float>(inner * inner);
  if (ring - inside < kLeastDarkening * (ring + kDarkFloor)) return finding;

  // The disc's dark level.
  std::array<uint8_t, (2 * kLargestRadius + 1) * (2 * kLargestRadius + 1)> values{};
  int32_t disc = 0;
  const int32_t* spans = kDiscSpans[radius];
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    const int32_t span = spans[dy + radius];
    const uint8_t* line = mSmooth.data() + static_cast<size_t>(y + dy) * kCropSide + x;
    for (int32_t dx = -span; dx <= span; ++dx) values[static_cast<size_t>(disc++)] = line[dx];
  }
  const auto low = values.begin() + disc * kDarkPercentile / 100;
  std::nth_element(values.begin(), low, values.begin() + disc);
  const int32_t darkLevel = *low;
  if (ring <= static_cast<float>(darkLevel)) return finding;
  const float threshold =
      static_cast<float>(darkLevel) + kDarkShare * (ring - static_cast<float>(darkLevel));
  // A grey below the threshold is a grey below its ceiling.
  const int32_t cut = static_cast<int32_t>(std::ceil(threshold));
  int32_t dark = 0;
  for (int32_t i = 0; i < disc; ++i) dark += values[static_cast<size_t>(i)] < cut ? 1 : 0;
  finding.x = x;
  finding.y = y;
  finding.radius = radius;
  finding.fill = static_cast<float>(dark) / static_cast<float>(disc);
  finding.ringLevel = ring;
  finding.darkLevel = darkLevel;
  finding.contrast = (ring - static_cast<float>(darkLevel)) / (ring + kDarkFloor);
  return finding;
}

void Classifier::LocateDarkest(EyeFinding& eye) const {
  int32_t darkest = 256;
  const int32_t* spans = kDiscSpans[eye.radius];
  for (int32_t dy = -eye.radius; dy <= eye.radius; ++dy) {
    const int32_t span = spans[dy + eye.radius];
    const uint8_t* line = mSmooth.data() + static_cast<size_t>(eye.y + dy) * kCropSide + eye.x;
    for (int32_t dx = -span; dx <= span; ++dx) {
      if (line[dx] < darkest) {
        darkest = line[dx];
        eye.darkestX = eye.x + dx;
        eye.darkestY = eye.y + dy;
      }
    }
  }
}

float Classifier::DarkRingShare(const EyeFinding& eye) const {
  const int32_t reach = 2 * eye.radius;
  const float threshold = eye.DarkThreshold();
  int32_t ring = 0;
  int32_t dark = 0;
  for (int32_t dy = -reach; dy <= reach; ++dy) {
    const uint8_t* line = mSmooth.data() + static_cast<size_t>(eye.y + dy) * kCropSide + eye.x;
    for (int32_t dx = -reach; dx <= reach; ++dx) {
      if (std::abs(dx) <= eye.radius && std::abs(dy) <= eye.radius) continue;
      ++ring;
      if (static_cast<float>(line[dx]) < threshold) ++dark;
    }
  }
  return static_cast<float>(dark) / static_cast<float>(ring);
}

float EyeFinding::DarkThreshold() const {
  return static_cast<float>(darkLevel) + kDarkShare * (ringLevel - static_cast<float>(darkLevel));
}

int32_t Classifier::DarkRun(const EyeFinding& eye, float dx, float dy, int32_t limit) const {
  const float threshold = eye.DarkThreshold();
  int32_t run = 1;
  for (const float sign : {1.0f, -1.0f}) {
    for (int32_t step = 1; step <= limit; ++step) {
      const int32_t x = static_cast<int32_t>(std::lround(eye.darkestX + sign * step * dx));
      const int32_t y = static_cast<int32_t>(std::lround(eye.darkestY + sign * step * dy));
      if (x < 0 || y < 0 || x >= kCropSide || y >= kCropSide) break;
      if (static_cast<float>(mSmooth[static_cast<size_t>(y * kCropSide + x)]) >= threshold) break;
      ++run;
    }
  }
  return run;
}

float Classifier::Bound(const EyeFinding& eye, float dx, float dy, float reach) const {
  float brightest = 0.0f;
  for (int32_t step = eye.radius + 1; static_cast<float>(step) <= reach; ++step) {
    const int32_t x = static_cast<int32_t>(std::lround(eye.x + step * dx));
    const int32_t y = static_cast<int32_t>(std::lround(eye.y + step * dy));
    if (x < 0 || y < 0 || x >= kCropSide || y >= kCropSide) break;
    brightest =
        std::max(brightest, static_cast<float>(mSmooth[static_cast<size_t>(y * kCropSide + x)]));
  }
  const float dark = static_cast<float>(eye.darkLevel);
  return (brightest - dark) / (eye.ringLevel - dark + 1.0f);
}

const EyeFinding* Classifier::StrongestNear(int32_t side, float x, float y) const {
  const int32_t column = static_cast<int32_t>(std::lround((x - kGridLeft[side]) / kGridStep));
  const int32_t row = static_cast<int32_t>(std::lround((y - kGridTop) / kGridStep));
  constexpr int32_t kCells = kTolerance / kGridStep;
  const EyeFinding* best = nullptr;
  for (int32_t r = std::max(0, row - kCells); r <= std::min(kGridDown - 1, row + kCells); ++r) {
    for (int32_t c = std::max(0, column - kCells); c <= std::min(kGridAcross - 1, column + kCells);
         ++c) {
      const EyeFinding& cell = mGrid[side][static_cast<size_t>(r * kGridAcross + c)];
      if (best == nullptr || cell.Strength() > best->Strength()) best = &cell;
    }
  }
  return best;
}

EyeFindings Classifier::Classify(const uint8_t* crop) {
  Prepare(crop);
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t r = 0; r < kGridDown; ++r) {
      for (int32_t c = 0; c < kGridAcross; ++c) {
        EyeFinding best;
        for (const int32_t radius : kIrisRadii) {
          const EyeFinding finding =
              MeasureAt(kGridLeft[side] + c * kGridStep, kGridTop + r * kGridStep, radius);
          if (finding.Strength() > best.Strength()) best = finding;
        }
        mGrid[side][static_cast<size_t>(r * kGridAcross + c)] = best;
      }
    }
  }
  // The geometry whose weaker eye is the strongest.
  EyeFindings findings;
  float bestWeaker = -1.0f;
  int32_t bestRoll = (kRolls - 1) / 2;
  float bestHalf = kFirstHalfSpacing;
  for (int32_t roll = 0; roll < kRolls; ++roll) {
    for (int32_t s = 0; s < kHalfSpacings; ++s) {
      const float half = kFirstHalfSpacing + s * kHalfSpacingStep;
      for (int32_t l = 0; l < kEyeLines; ++l) {
        const float line = kFirstEyeLine + l * kEyeLineStep;
        const EyeFinding* eyes[2];
        for (int32_t side = 0; side < 2; ++side) {
          const float across = side == 0 ? -half : half;
          const float x = kCentre + mCos[roll] * across - mSin[roll] * line;
          const float y = kCentre + mSin[roll] * across + mCos[roll] * line;
          eyes[side] = StrongestNear(side, x, y);
        }
        if (eyes[0] == nullptr || eyes[1] == nullptr) continue;
        const float weaker = std::min(eyes[0]->Strength(), eyes[1]->Strength());
        if (weaker > bestWeaker) {
          bestWeaker = weaker;
          findings.eyes[0] = *eyes[0];
          findings.eyes[1] = *eyes[1];
          bestRoll = roll;
          bestHalf = half;
        }
      }
    }
  }
  for (EyeFinding& eye : findings.eyes) {
    if (eye.radius == 0) continue;
    LocateDarkest(eye);
    const float c = mCos[bestRoll];
    const float sn = mSin[bestRoll];
    const int32_t reach = static_cast<int32_t>(bestHalf);
    eye.height = static_cast<int32_t>(32.0f * DarkRun(eye, -sn, c, reach) / bestHalf);
    eye.width = static_cast<int32_t>(32.0f * DarkRun(eye, c, sn, reach) / bestHalf);
    const float boundReach = kBoundReach * 2.0f * bestHalf;
    eye.bounded = std::min(Bound(eye, -sn, c, boundReach), Bound(eye, sn, -c, boundReach));
  }
  const bool bounded = std::max(findings.eyes[0].bounded, findings.eyes[1].bounded) >= kLeastBound;
  for (EyeFinding& eye : findings.eyes) {
    eye.open = bounded && eye.fill >= kOpenFill && eye.contrast >= kOpenContrast &&
               eye.height >= kOpenHeight && DarkRingShare(eye) <= kMostDarkRing;
    eye.found = eye.radius > 0 && eye.contrast >= kFoundContrast;
    if (!eye.found) eye = EyeFinding{};
  }
  return findings;
}

}  // namespace findsharp::blink
