// SPDX-License-Identifier: Apache-2.0
#include "eyeopen/FaceCrop.h"

#include <algorithm>
#include <limits>

namespace findsharp {
namespace {

int64_t RoundUpToEven(int64_t value) { return (value + 1) & ~int64_t{1}; }

// Rounds up to even, then steps back one: 7 and 8 both give 7, 0 gives -1.
int64_t LastOddAtOrBefore(int64_t value) { return ((value + 1) & ~int64_t{1}) - 1; }

}  // namespace

CropBox AlignCropBox(const FaceRect& face, int32_t imageW, int32_t imageH) {
  CropBox box;
  box.left = RoundUpToEven(std::max<int64_t>(face.left, 0));
  box.top = RoundUpToEven(std::max<int64_t>(face.top, 0));
  // With an even imageW this ends at imageW - 1: in a 4000-wide frame, -3 to 5000 becomes 0 to
  // 3999. A face wholly outside gives a width of zero or less.
  box.right = LastOddAtOrBefore(std::min<int64_t>(face.right, imageW));
  box.bottom = LastOddAtOrBefore(std::min<int64_t>(face.bottom, imageH));
  return box;
}

int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace findsharp
