// SPDX-License-Identifier: Apache-2.0
#include "eyeopen/RawSharpness.h"

#include <algorithm>

#include "diag/ResultCodes.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/PackedRaw.h"

namespace findsharp {
namespace {

// A region in pixels: rows [top, bottom), columns [left, right); top and
// bottom even, left and right multiples of 4.
struct Region {
  int64_t top;
  int64_t bottom;
  int64_t left;
  int64_t right;
};

constexpr int64_t kMinCellRows = 2;
constexpr int64_t kMinCells = 4;
// 2^8: the measure's fixed-point unit.
constexpr int kMeasureFractionBits = 8;

bool Usable(const Region& region) {
  return (region.bottom - region.top) / 2 >= kMinCellRows &&
         (region.right - region.left) / 2 >= kMinCells;
}

// Per group of four pixels the two cells of one cell row: the sums of their
// two green sites and the squares of their differences, for green sites at
// column Upper of the cell's upper row and 1 - Upper of its lower row.
template <int Bits, int Upper>
struct CellGreens {
  static void Read(const uint8_t* upper, const uint8_t* lower, int32_t* first, int32_t* second,
                   int64_t* apart) {
    using Group = PackedGroup<Bits>;
    const int32_t a0 = Group::template Read<Upper>(upper);
    const int32_t b0 = Group::template Read<1 - Upper>(lower);
    const int32_t a1 = Group::template Read<2 + Upper>(upper);
    const int32_t b1 = Group::template Read<3 - Upper>(lower);
    *first = a0 + b0;
    *second = a1 + b1;
    const int64_t d0 = a0 - b0;
    const int64_t d1 = a1 - b1;
    *apart += d0 * d0 + d1 * d1;
  }
};

// The energy and count of one region.
template <int Bits, int Upper>
void MeasureRegion(const uint8_t* raw, int64_t stride, const Region& region, int64_t rowStep,
                   GreenGradient* sum) {
  using Greens = CellGreens<Bits, Upper>;
  constexpr int64_t kGroupBytes = PackedGroup<Bits>::kBytes;
  const int64_t cellRows = (region.bottom - region.top) / 2;
  const int64_t firstGroup = region.left / 4;
  const int64_t groups = (region.right - region.left) / 4;
  uint64_t energy = 0;
  uint64_t differences = 0;
  int64_t within = 0;
  uint64_t cells = 0;
  for (int64_t r = 0; r + 1 < cellRows; r += rowStep) {
    const uint8_t* row = raw + (region.top + 2 * r) * stride + firstGroup * kGroupBytes;
    const uint8_t* rowLower = row + stride;
    const uint8_t* next = row + 2 * stride;
    const uint8_t* nextLower = next + stride;
    int32_t previous = 0;
    for (int64_t g = 0; g < groups; ++g) {
      const int64_t offset = g * kGroupBytes;
      int32_t top0, top1, bottom0, bottom1;
      Greens::Read(row + offset, rowLower + offset, &top0, &top1, &within);
      Greens::Read(next + offset, nextLower + offset, &bottom0, &bottom1, &within);
      const int64_t across = top1 - top0;
      const int64_t down0 = bottom0 - top0;
      const int64_t down1 = bottom1 - top1;
      energy += static_cast<uint64_t>(across * across + down0 * down0 + down1 * down1);
      differences += 3;
      if (g > 0) {
        const int64_t join = top0 - previous;
        energy += static_cast<uint64_t>(join * join);
        differences += 1;
      }
      previous = top1;
    }
    cells += static_cast<uint64_t>(4 * groups);
  }
  sum->energy += energy;
  sum->differences += differences;
  sum->within += static_cast<uint64_t>(within);
  sum->cells += cells;
}

// total / count in 1/256, the quotient's whole part and its remainder apart,
// so that no intermediate can overflow (the remainder is below count, at
// most 2^33).
uint64_t PerItem(uint64_t total, uint64_t count) {
  const uint64_t whole = total / count;
  const uint64_t rest = total % count;
  return (whole << kMeasureFractionBits) + (rest << kMeasureFractionBits) / count;
}

template <int Bits>
void MeasureRegionAs(int32_t bayerPattern, const uint8_t* raw, int64_t stride, const Region& region,
                     int64_t rowStep, GreenGradient* sum) {
  // Green sites on the cell's diagonal for patterns 0 and 3, on its other
  // diagonal for 1 and 2 (the colour orders of the crops' luma weights).
  if (bayerPattern == 0 || bayerPattern == 3) {
    MeasureRegion<Bits, 0>(raw, stride, region, rowStep, sum);
  } else {
    MeasureRegion<Bits, 1>(raw, stride, region, rowStep, sum);
  }
}

int64_t RowStepOf(const Region& region) {
  const int64_t cellRows = (region.bottom - region.top) / 2;
  return std::max<int64_t>(1, cellRows / kGreenGradientRowPairs);
}

}  // namespace

int32_t MeasureGreenGradient(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                             int32_t bayerPattern, const FaceRect* faceRect, int32_t faceNum,
                             uint64_t* measure, GreenGradient* detail) {
  if (raw == nullptr || measure == nullptr || imageW <= 0 || imageH <= 0 || imageW % 4 != 0 ||
      (rawBit != 10 && rawBit != 12) || bayerPattern < 0 || bayerPattern > 3 ||
      (faceNum > 0 && faceRect == nullptr)) {
    return kGeneralFailure;
  }
  const int64_t stride = static_cast<int64_t>(imageW) * rawBit / 8;
  // At most ten boxes: the eye-open pass's face array.
  constexpr int32_t kMaxBoxes = 10;
  Region regions[kMaxBoxes];
  int32_t count = 0;
  for (int32_t i = 0; i < std::min(faceNum, kMaxBoxes); ++i) {
    const CropBox box = AlignCropBox(faceRect[i], imageW, imageH);
    if (box.Width() < kGreenGradientFaceSide || box.Height() < kGreenGradientFaceSide) {
      continue;
    }
    // The box's whole groups of four pixels, its rows as aligned (even to odd).
    // An odd imageH lets the aligned box reach one row past the frame.
    const Region region{box.top, std::min<int64_t>(box.bottom + 1, imageH & ~1),
                        (box.left + 3) / 4 * 4, (box.right + 1) / 4 * 4};
    if (Usable(region)) regions[count++] = region;
  }
  if (count == 0) {
    const int64_t w = imageW;
    const int64_t h = imageH;
    regions[0] = Region{(h / 4) & ~int64_t{1}, (3 * h / 4) & ~int64_t{1}, (w / 4) & ~int64_t{3},
                        (3 * w / 4) & ~int64_t{3}};
    if (!Usable(regions[0])) {
      return kGeneralFailure;
    }
    count = 1;
  }
  GreenGradient sum;
  sum.regions = count;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t rowStep = RowStepOf(regions[i]);
    sum.rowStep = static_cast<int32_t>(std::max<int64_t>(sum.rowStep, rowStep));
    if (rawBit == 10) {
      MeasureRegionAs<10>(bayerPattern, raw, stride, regions[i], rowStep, &sum);
    } else {
      MeasureRegionAs<12>(bayerPattern, raw, stride, regions[i], rowStep, &sum);
    }
  }
  if (sum.differences == 0 || sum.cells == 0) {
    return kGeneralFailure;
  }
  *measure = PerItem(sum.energy, sum.differences);
  sum.noise = PerItem(sum.within, sum.cells);
  if (detail != nullptr) {
    *detail = sum;
  }
  return 0;
}

}  // namespace findsharp
