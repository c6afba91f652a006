#include "EyeStateClassifier.h"

#include <algorithm>
#include <cstdlib>

namespace findsharp::blink {
namespace {

using Classifier = EyeStateClassifier;

// Where a face box puts the eyes, in pixels of the half-size crop (112 x
// 112): the centres of the face's two eyes lie between 16 % and 48 % of the
// width from either side, and between 24 % and 59 % of the height from the
// top. That allows for loose and tight boxes, for a face that still leans by
// 30 degrees after the library's quarter turns and for one that looks a
// little down.
constexpr int32_t kWindowNear = 20;
constexpr int32_t kWindowTop = 33;

// Sides of the iris square tried, half-size pixels: an iris is about a fifth
// of the eyes' distance, 5 to 9 pixels here for the boxes a face detector
// draws.
constexpr int32_t kIrisSides[] = {6, 9};

// Added to the grey level (half-size sums of four crop pixels) of the
// surroundings before dividing, so that noise in a nearly black crop gives
// no contrast.
constexpr float kDarkFloor = 4.0f * 6.0f;

// The iris contrast of an open eye, and the weaker one-sided contrast that
// still counts as an eye seen (shut or open).
constexpr float kOpenContrast = 0.20f;
constexpr float kFoundContrast = 0.10f;

// The pair's geometry, half-size pixels: the eyes 24 to 56 apart (a
// fifth to a half of the box), their middle within 12 of the box's, and
// the line between them leaning by at most 0.6 (31 degrees).
constexpr int32_t kMinApart = 24;
constexpr int32_t kMaxApart = 56;
constexpr int32_t kMaxOffCentre = 2 * 12;
constexpr int32_t kMaxRiseTenths = 6;

}  // namespace

int64_t Classifier::BoxSum(int32_t left, int32_t top, int32_t width, int32_t height) const {
  const int32_t right = left + width;
  const int32_t bottom = top + height;
  return static_cast<int64_t>(mSum[bottom * kSumSide + right]) - mSum[top * kSumSide + right] -
         mSum[bottom * kSumSide + left] + mSum[top * kSumSide + left];
}

float Classifier::FindCandidates(int32_t windowLeft, Candidates& candidates) const {
  candidates.fill(EyeFinding{});
  float bestSeen = 0.0f;
  const int32_t windowRight = windowLeft + kCellsAcross * kCell - 1;
  for (const int32_t side : kIrisSides) {
    const int32_t below = (side + 1) / 2;
    const float area = static_cast<float>(side * side);
    const float belowArea = static_cast<float>(side * below);
    const int32_t half = side / 2;
    const int32_t third = side / 3;
    const float thirdArea = static_cast<float>(side * third);
    // Every box must lie inside the half-size crop.
    const int32_t xFirst = std::max(windowLeft, half + side);
    const int32_t xLast = std::min(windowRight, kHalfSide - 1 - half - side);
    const int32_t yFirst = kWindowTop;
    const int32_t yLast = std::min(kWindowTop + kCellsDown * kCell - 1,
                                   kHalfSide - 1 - half - below);
    for (int32_t y = yFirst; y <= yLast; ++y) {
      const int32_t top = y - half;
      for (int32_t x = xFirst; x <= xLast; ++x) {
        const int32_t left = x - half;
        // The iris is dark throughout: its brightest third, across or
        // down, stands for it. A line of lashes or a rim leaves two thirds
        // bright.
        int64_t brightestThird = 0;
        for (int32_t k = 0; k < 3; ++k) {
          brightestThird = std::max({brightestThird, BoxSum(left, top + k * third, side, third),
                                     BoxSum(left + k * third, top, third, side)});
        }
        const float centre = static_cast<float>(brightestThird) / thirdArea;
        const float leftSide = static_cast<float>(BoxSum(left - side, top, side, side)) / area;
        const float rightSide = static_cast<float>(BoxSum(left + side, top, side, side)) / area;
        const float lowerLid =
            static_cast<float>(BoxSum(left, top + side, side, below)) / belowArea;
        const float surround = std::min({leftSide, rightSide, lowerLid});
        const float brightest = std::max({leftSide, rightSide, lowerLid});
        const float openness = (surround - centre) / (surround + kDarkFloor);
        const float seen = (brightest - centre) / (brightest + kDarkFloor);
        bestSeen = std::max(bestSeen, seen);
        EyeFinding& cell = candidates[((y - kWindowTop) / kCell) * kCellsAcross +
                                      (x - windowLeft) / kCell];
        if (openness > cell.openness) {
          cell.openness = openness;
          cell.centreX = x;
          cell.centreY = y;
          cell.x = left * 2;
          cell.y = top * 2;
          cell.side = side * 2;
        }
      }
    }
  }
  return bestSeen;
}

EyeFindings Classifier::Classify(const uint8_t* crop) {
  // Half size: each pixel the sum of a 2 x 2 block, which also evens out
  // the library's coarse sampling of small face boxes.
  for (int32_t y = 0; y < kHalfSide; ++y) {
    const uint8_t* upper = crop + static_cast<size_t>(2 * y) * kCropSide;
    const uint8_t* lower = upper + kCropSide;
    uint16_t* out = mHalf.data() + static_cast<size_t>(y) * kHalfSide;
    for (int32_t x = 0; x < kHalfSide; ++x) {
      out[x] = static_cast<uint16_t>(upper[2 * x] + upper[2 * x + 1] + lower[2 * x] +
                                     lower[2 * x + 1]);
    }
  }
  // The summed-area table: row 0 and column 0 are zero.
  for (int32_t y = 0; y < kHalfSide; ++y) {
    int32_t row = 0;
    const uint16_t* in = mHalf.data() + static_cast<size_t>(y) * kHalfSide;
    int32_t* above = mSum.data() + static_cast<size_t>(y) * kSumSide;
    int32_t* out = above + kSumSide;
    for (int32_t x = 0; x < kHalfSide; ++x) {
      row += in[x];
      out[x + 1] = above[x + 1] + row;
    }
  }
  const float seen[2] = {FindCandidates(kWindowNear, mCandidates[0]),
                         FindCandidates(kHalfSide - kWindowNear - kCellsAcross * kCell,
                                        mCandidates[1])};
  // The two eyes: the pair of candidates, one each side, that the face's
  // geometry allows (mirrored about the middle of the box within a margin,
  // as far apart as a face box's eyes are, and leaning by at most the
  // residual roll) whose weaker eye is the most open.
  EyeFindings findings;
  float bestPair = -1.0f;
  for (const EyeFinding& a : mCandidates[0]) {
    if (a.side == 0) continue;
    for (const EyeFinding& b : mCandidates[1]) {
      if (b.side == 0) continue;
      const int32_t apart = b.centreX - a.centreX;
      const int32_t offCentre = a.centreX + b.centreX - (kHalfSide - 1);
      const int32_t rise = b.centreY - a.centreY;
      if (apart < kMinApart || apart > kMaxApart) continue;
      if (offCentre < -kMaxOffCentre || offCentre > kMaxOffCentre) continue;
      if (10 * std::abs(rise) > kMaxRiseTenths * apart) continue;
      const float weaker = std::min(a.openness, b.openness);
      if (weaker > bestPair) {
        bestPair = weaker;
        findings.eyes[0] = a;
        findings.eyes[1] = b;
      }
    }
  }
  for (int32_t i = 0; i < 2; ++i) {
    EyeFinding& eye = findings.eyes[i];
    eye.open = eye.side > 0 && eye.openness >= kOpenContrast;
    eye.found = eye.open || seen[i] >= kFoundContrast;
    if (!eye.found) eye = EyeFinding{};
  }
  return findings;
}

}  // namespace findsharp::blink
