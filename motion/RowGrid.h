// Size arithmetic of the row grid: rows x cols cells of band and slice, both
// ends included, twelve planes of doubles in one block held by the handle.
#pragma once

#include <cstdint>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {

// Bands (or slices) of a frame: 32-bit division truncating toward zero, as
// the device's divide instruction computes it. A zero divisor gives 0 and
// INT32_MIN / -1 wraps to INT32_MIN instead of trapping.
inline int32_t GridCount(int32_t size, int32_t cellSize) {
  if (cellSize == 0) {
    return 0;
  }
  if (cellSize == -1) {
    // Negation in unsigned arithmetic: INT32_MIN stays INT32_MIN.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(size));
  }
  return size / cellSize;
}

// rows x cols as a 32-bit machine product: wraps modulo 2^32 instead of
// overflowing.
inline int32_t WrappedProduct(int32_t rows, int32_t cols) {
  return static_cast<int32_t>(static_cast<uint32_t>(rows) * static_cast<uint32_t>(cols));
}

inline constexpr int kRowGridPlanes = 12;

// Largest plane (in cells) whose twelve planes the bounds-checked fill can
// clear in one call.
inline constexpr int64_t kMaxRowGridPlaneCells =
    static_cast<int64_t>(kSecureMaxSize) / (kRowGridPlanes * static_cast<int64_t>(sizeof(double)));

}  // namespace findsharp
