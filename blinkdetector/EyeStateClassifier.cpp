// SPDX-License-Identifier: Apache-2.0
#include "EyeStateClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EyeStateWeights.h"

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

// An eye is seen (open or shut) when its disc has at least this contrast.
constexpr float kFoundContrast = 0.20f;
// How far the lids are looked for across the eye line, in shares of the
// eyes' distance from the disc's centre.
constexpr float kBoundReach = 0.22f;

constexpr float kCentre = 0.5f * kCropSide;

// The eye's description: the patch reaches this share of half the eyes'
// distance along the eye line and across it each side of the disc's
// centre, the profiles this share (at most kProfileReach pixels); the lids'
// brightness counts up to kMostBound.
constexpr float kPatchAlong = 0.5f;
constexpr float kPatchAcross = 0.35f;
constexpr float kProfileShare = 0.6f;
constexpr int32_t kProfileReach = 25;
constexpr float kMostBound = 3.0f;

// The open-eye score of one eye: a weighted sum of its description.
float EyeScore(const float* features) {
  float score = kEyeScoreBias;
  for (int32_t i = 0; i < kEyeFeatureCount; ++i) score += kEyeScoreWeights[i] * features[i];
  return score;
}

// The face's eyes are open when both are seen, the weaker score reaches
// kWeakerEyeLeast and the stronger kStrongerEyeLeast.
bool FaceOpen(const EyeFinding& a, const EyeFinding& b) {
  if (!a.found || !b.found) return false;
  return std::min(a.score, b.score) >= kWeakerEyeLeast &&
         std::max(a.score, b.score) >= kStrongerEyeLeast;
}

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

int32_t Classifier::At(float x, float y) const {
  // The nearest pixel, the crop's edges repeated.
  const float limit = static_cast<float>(kCropSide - 1);
  const int32_t column = static_cast<int32_t>(std::clamp(x, 0.0f, limit) + 0.5f);
  const int32_t row = static_cast<int32_t>(std::clamp(y, 0.0f, limit) + 0.5f);
  return mSmooth[static_cast<size_t>(row * kCropSide + column)];
}

void Classifier::Describe(const EyeFinding& eye, float c, float s, float half, float* f) const {
  f[kFill] = eye.fill;
  f[kContrast] = eye.contrast;
  f[kReachAcross] = static_cast<float>(eye.height) / 32.0f;
  f[kReachAlong] = static_cast<float>(eye.width) / 32.0f;
  f[kBounded] = std::min(eye.bounded, kMostBound);
  f[kDarkRing] = DarkRingShare(eye);
  f[kRadius] = static_cast<float>(eye.radius) / half;
  const float x0 = static_cast<float>(eye.x);
  const float y0 = static_cast<float>(eye.y);

  // Profiles through the disc's centre, each point the mean of a short
  // segment the other way (the disc's diameter): across the eye line (the
  // iris is a band as tall as it is, the lashes a thin line) and along it
  // (the white each side of an open eye's iris).
  const int32_t r = eye.radius;
  float profile[2][2 * kProfileReach + 1];
  const int32_t reach = std::min(kProfileReach, static_cast<int32_t>(kProfileShare * half));
  for (int32_t way = 0; way < 2; ++way) {
    // way 0: across the line (v), averaged along it; way 1 the other way.
    for (int32_t t = -reach; t <= reach; ++t) {
      int32_t sum = 0;
      for (int32_t w = -r / 2; w <= r / 2; ++w) {
        const float u = way == 0 ? static_cast<float>(w) : static_cast<float>(t);
        const float v = way == 0 ? static_cast<float>(t) : static_cast<float>(w);
        sum += At(x0 + c * u - s * v, y0 + s * u + c * v);
      }
      profile[way][t + reach] = static_cast<float>(sum) / static_cast<float>(2 * (r / 2) + 1);
    }
  }
  float bandLength[2] = {0.0f, 0.0f};
  for (int32_t way = 0; way < 2; ++way) {
    const float* p = profile[way];
    const int32_t n = 2 * reach + 1;
    // The darkest point near the centre, the brightest each side of it.
    int32_t low = reach;
    for (int32_t i = reach - r; i <= reach + r; ++i) {
      if (p[i] < p[low]) low = i;
    }
    float before = p[low];
    float after = p[low];
    for (int32_t i = 0; i < low; ++i) before = std::max(before, p[i]);
    for (int32_t i = low + 1; i < n; ++i) after = std::max(after, p[i]);
    const float edge = std::min(before, after);
    const float cut = p[low] + 0.5f * (edge - p[low]);
    int32_t first = low;
    int32_t last = low;
    while (first > 0 && p[first - 1] < cut) --first;
    while (last + 1 < n && p[last + 1] < cut) ++last;
    bandLength[way] = static_cast<float>(last - first + 1) / half;
    if (way == 0) {
      f[kBandDepth] = (edge - p[low]) / (edge + kDarkFloor);
    } else {
      f[kWhiteBeside] = (edge - p[low]) / (eye.ringLevel - p[low] + kDarkFloor);
    }
  }
  f[kBandThickness] = bandLength[0];
  f[kBandLength] = bandLength[1];

  // The patch, sampled in the eye line's frame.
  float patch[kPatchRows][kPatchColumns];
  float patchSum = 0.0f;
  const float stepU = 2.0f * kPatchAlong * half / static_cast<float>(kPatchColumns - 1);
  const float stepV = 2.0f * kPatchAcross * half / static_cast<float>(kPatchRows - 1);
  for (int32_t row = 0; row < kPatchRows; ++row) {
    const float v = -kPatchAcross * half + stepV * static_cast<float>(row);
    for (int32_t column = 0; column < kPatchColumns; ++column) {
      const float u = -kPatchAlong * half + stepU * static_cast<float>(column);
      patch[row][column] = static_cast<float>(At(x0 + c * u - s * v, y0 + s * u + c * v));
      patchSum += patch[row][column];
    }
  }
  const float patchMean = patchSum / static_cast<float>(kPatchRows * kPatchColumns) + kDarkFloor;
  float* grey = f + kPatchGrey;
  for (int32_t i = 0; i < 24; ++i) grey[i] = 0.0f;
  for (int32_t row = 0; row < kPatchRows; ++row) {
    for (int32_t column = 0; column < kPatchColumns; ++column) {
      grey[(row / kGreyCell) * 6 + column / kGreyCell] += patch[row][column];
    }
  }
  for (int32_t i = 0; i < 24; ++i) grey[i] = grey[i] / (kGreyCell * kGreyCell * patchMean) - 1.0f;
  float deviation = 0.0f;
  for (int32_t row = 0; row < kPatchRows; ++row) {
    for (int32_t column = 0; column < kPatchColumns; ++column) {
      deviation += std::fabs(patch[row][column] + kDarkFloor - patchMean);
    }
  }
  f[kSpread] = deviation / static_cast<float>(kPatchRows * kPatchColumns) / patchMean;
  // Gradients in 4 directions (along the line, across it, the diagonals),
  // each to the nearest, in cells of 6 x 6 samples.
  float* gradients = f + kPatchGradients;
  for (int32_t i = 0; i < 24; ++i) gradients[i] = 0.0f;
  float energy = 1.0f;
  float alongEnergy = 0.0f;
  float acrossEnergy = 0.0f;
  for (int32_t row = 1; row + 1 < kPatchRows; ++row) {
    for (int32_t column = 1; column + 1 < kPatchColumns; ++column) {
      const float gu = patch[row][column + 1] - patch[row][column - 1];
      const float gv = patch[row + 1][column] - patch[row - 1][column];
      const float au = std::fabs(gu);
      const float av = std::fabs(gv);
      const float magnitude = au + av;
      // Unsigned direction: along (|gu| dominant), across, or a diagonal.
      int32_t bin;
      if (au > 2.4142f * av) {
        bin = 0;
      } else if (av > 2.4142f * au) {
        bin = 1;
      } else {
        bin = (gu > 0.0f) == (gv > 0.0f) ? 2 : 3;
      }
      gradients[((row / kGradientCell) * 3 + column / kGradientCell) * 4 + bin] += magnitude;
      energy += magnitude;
      alongEnergy += au;
      acrossEnergy += av;
    }
  }
  // An open eye has the iris' edges across the line, a shut one the lid
  // along it.
  f[kAlongEdges] = alongEnergy / (alongEnergy + acrossEnergy + 1.0f);
  for (int32_t i = 0; i < 24; ++i) gradients[i] /= energy;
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
  // The geometries whose weaker eye is the strongest, each pair of eyes
  // once, strongest first.
  struct Geometry {
    const EyeFinding* eyes[2];
    int32_t roll;
    float half;
    float weaker;
  };
  Geometry best[kCandidates];
  int32_t kept = 0;
  for (int32_t roll = 0; roll < kRolls; ++roll) {
    for (int32_t s = 0; s < kHalfSpacings; ++s) {
      const float half = kFirstHalfSpacing + s * kHalfSpacingStep;
      for (int32_t l = 0; l < kEyeLines; ++l) {
        const float line = kFirstEyeLine + l * kEyeLineStep;
        Geometry geometry{{nullptr, nullptr}, roll, half, 0.0f};
        for (int32_t side = 0; side < 2; ++side) {
          const float across = side == 0 ? -half : half;
          const float x = kCentre + mCos[roll] * across - mSin[roll] * line;
          const float y = kCentre + mSin[roll] * across + mCos[roll] * line;
          geometry.eyes[side] = StrongestNear(side, x, y);
        }
        if (geometry.eyes[0] == nullptr || geometry.eyes[1] == nullptr) continue;
        geometry.weaker = std::min(geometry.eyes[0]->Strength(), geometry.eyes[1]->Strength());
        int32_t same = -1;
        for (int32_t i = 0; i < kept; ++i) {
          if (best[i].eyes[0] == geometry.eyes[0] && best[i].eyes[1] == geometry.eyes[1]) same = i;
        }
        // The same eyes found by another geometry are one candidate (the
        // first geometry that found them stays); a new pair takes the last
        // place when it is stronger.
        if (same >= 0) continue;
        int32_t at = kept;
        if (kept < kCandidates) {
          ++kept;
        } else if (geometry.weaker > best[kept - 1].weaker) {
          at = kept - 1;
        } else {
          continue;
        }
        best[at] = geometry;
        // Keep them in order, strongest first.
        for (int32_t i = at; i > 0 && best[i].weaker > best[i - 1].weaker; --i) {
          std::swap(best[i], best[i - 1]);
        }
      }
    }
  }
  // Each candidate described and scored; the one whose weaker eye scores
  // highest stands for the face.
  mCandidateCount = kept;
  int32_t chosen = 0;
  for (int32_t i = 0; i < kept; ++i) {
    EyeFindings& findings = mCandidates[i];
    findings = EyeFindings{};
    findings.eyes[0] = *best[i].eyes[0];
    findings.eyes[1] = *best[i].eyes[1];
    Finish(findings, best[i].roll, best[i].half);
    if (WeakerScore(findings) > WeakerScore(mCandidates[chosen])) chosen = i;
  }
  if (kept == 0) {
    mCandidateCount = 1;
    mCandidates[0] = EyeFindings{};
  }
  return mCandidates[chosen];
}

float Classifier::WeakerScore(const EyeFindings& findings) {
  if (!findings.eyes[0].found || !findings.eyes[1].found) return -1e30f;
  return std::min(findings.eyes[0].score, findings.eyes[1].score);
}

void Classifier::Finish(EyeFindings& findings, int32_t roll, float half) const {
  const float c = mCos[roll];
  const float sn = mSin[roll];
  for (EyeFinding& eye : findings.eyes) {
    if (eye.radius == 0) continue;
    LocateDarkest(eye);
    const int32_t reach = static_cast<int32_t>(half);
    eye.height = static_cast<int32_t>(32.0f * DarkRun(eye, -sn, c, reach) / half);
    eye.width = static_cast<int32_t>(32.0f * DarkRun(eye, c, sn, reach) / half);
    const float boundReach = kBoundReach * 2.0f * half;
    eye.bounded = std::min(Bound(eye, -sn, c, boundReach), Bound(eye, sn, -c, boundReach));
  }
  findings.rollDegrees = static_cast<float>(roll - (kRolls - 1) / 2) * kRollStepDegrees;
  findings.halfSpacing = half;
  for (int32_t i = 0; i < 2; ++i) {
    EyeFinding& eye = findings.eyes[i];
    eye.found = eye.radius > 0 && eye.contrast >= kFoundContrast;
    if (!eye.found) {
      eye = EyeFinding{};
      continue;
    }
    Describe(eye, c, sn, half, findings.features[i]);
    eye.score = EyeScore(findings.features[i]);
    eye.open = eye.score > 0.0f;
  }
  findings.faceOpen = FaceOpen(findings.eyes[0], findings.eyes[1]);
}

}  // namespace findsharp::blink
