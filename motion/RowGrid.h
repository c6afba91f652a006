// SPDX-License-Identifier: Apache-2.0
// The row grid of one frame: rows x cols cells of band and slice, both ends
// included, twelve planes of doubles (gyro and OIS samples at each cell's
// slice start and end) in one block that the grid owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "boundscheck/BoundsChecked.h"
#include "motion/PairRunIndex.h"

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

// The planes in the order of the block.
enum GridPlane : int {
  kGyroStartX = 0,
  kGyroStartY,
  kGyroStartZ,
  kGyroEndX,
  kGyroEndY,
  kGyroEndZ,
  kOisStartX,
  kOisStartY,
  kOisStartZ,
  kOisEndX,
  kOisEndY,
  kOisEndZ,
};

class RowGrid {
 public:
  static constexpr size_t kShrinkFactor = 4;
  static constexpr int32_t kShrinkAfterFrames = 8;

  RowGrid() = default;
  RowGrid(const RowGrid&) = delete;
  RowGrid& operator=(const RowGrid&) = delete;

  // Makes the grid ready for rows x cols bands and slices: every cell that
  // the frame uses is 0. The block of the first frame is kept; a frame that
  // needs more cells replaces it with a larger one, and after
  // kShrinkAfterFrames frames in a row that each need less than
  // 1 / kShrinkFactor of it, it is replaced with one of the need. Returns 0, or the general failure
  // code (logged) when the product of the counts is not positive, the block would be larger than
  // one bounds-checked clear takes, or it cannot be allocated. Counts that are both negative change
  // nothing and return 0; one negative count clears a block already held (no cell of it is touched
  // later).
  int32_t Prepare(int32_t rows, int32_t cols);

  // Whether a block is held.
  bool Ready() const { return mReady; }
  // Cells per plane of the block held; 0 without one.
  size_t PlaneCells() const { return mPlaneCells; }
  // Whether the block holds (rows + 1) x (cols + 1) cells per plane, counts
  // not negative: the only grids the sampling writes and the score reads.
  bool Holds(int32_t rows, int32_t cols) const;

  // Plane p, PlaneCells() cells in row-major order; null without a block.
  double* Plane(GridPlane p) { return mPlanes[p]; }
  const double* Plane(GridPlane p) const { return mPlanes[p]; }

  // The lookup indexes of the frame's gyro and OIS samples when their
  // timestamps are out of order. Kept with the grid so that every frame
  // reuses their buffers.
  PairRunIndex& GyroRuns() { return mGyroRuns; }
  PairRunIndex& OisRuns() { return mOisRuns; }

 private:
  void Adopt(std::unique_ptr<double[]> block, size_t cells);

  std::unique_ptr<double[]> mData;
  double* mPlanes[kRowGridPlanes] = {};
  size_t mPlaneCells = 0;
  bool mReady = false;
  int32_t mOversizedFrames = 0;  // frames in a row that needed far less than the block
  PairRunIndex mGyroRuns;
  PairRunIndex mOisRuns;
};

}  // namespace findsharp
