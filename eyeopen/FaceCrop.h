// SPDX-License-Identifier: Apache-2.0
// Geometry of the grey face crops: the fixed crop size and the caller's face
// box aligned to the 2 x 2 colour cell and clipped to the frame.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "eyeopen/BlinkDetector.h"

namespace findsharp {

// The detector's crop size (BlinkDetector.h states it).
inline constexpr int32_t kCropSide = kBlinkCropSide;
inline constexpr int32_t kCropBytes = kBlinkCropBytes;  // one slot of the grey buffer

// Inclusive bounds of a crop in frame pixels. 64 bits wide: the caller's box
// may sit at the limits of int32, where rounding a bound up would overflow.
struct CropBox {
  int64_t left;
  int64_t top;
  int64_t right;
  int64_t bottom;

  int64_t Width() const { return right - left + 1; }
  int64_t Height() const { return bottom - top + 1; }
};

// Left and top: max(bound, 0) rounded up to even. Right and bottom: the last
// odd column (row) at or before min(bound, imageW) (min(bound, imageH)), so
// the crop starts and ends on whole colour cells.
CropBox AlignCropBox(const FaceRect& face, int32_t imageW, int32_t imageH);

// A 64-bit size as the int32 that the screening and the log take; values
// beyond the range saturate, which keeps their sign and their verdict.
int32_t SaturateToInt32(int64_t value);

// roundf(value) (halves away from zero) as an integer, without the library
// call: a crop rounds 448 positions, about 5 % of a small face's time. For
// any finite value of magnitude below 2^62. value - whole is exact: below
// 2^23 it is the fraction of a float, and from there up every float is a
// whole number.
inline int64_t RoundToNearest(float value) {
  const int64_t whole = static_cast<int64_t>(value);  // towards zero
  const float fraction = value - static_cast<float>(whole);
  if (fraction >= 0.5f) return whole + 1;
  if (fraction <= -0.5f) return whole - 1;
  return whole;
}

}  // namespace findsharp
