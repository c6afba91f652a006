// SPDX-License-Identifier: Apache-2.0
#include "motion/RowGrid.h"

#include <android/log.h>

#include <new>

#include "diag/Log.h"
#include "diag/ResultCodes.h"

namespace findsharp {

// The messages report under MalloAllBuf, the grid step of the handle.
int32_t RowGrid::Prepare(int32_t rows, int32_t cols) {
  if (WrappedProduct(rows, cols) <= 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 30, "mRowGridEndOISZZ memset_s error");
    return kGeneralFailure;
  }
  if (rows < 0 && cols < 0) {
    // No band will be written or read.
    return 0;
  }
  if (rows < 0 || cols < 0) {
    // The product wrapped to a positive value but the plane size is negative:
    // no block of that size exists. A block already held is kept and cleared;
    // the later steps touch no cell of a negative count.
    if (!mReady) {
      FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 42, "mRowGridData malloc failed");
      return kGeneralFailure;
    }
  } else {
    const int64_t planeCells = (static_cast<int64_t>(rows) + 1) * (static_cast<int64_t>(cols) + 1);
    if (planeCells > kMaxRowGridPlaneCells) {
      // The clear of such a block is refused by the bounds-checked fill, so
      // the block is not allocated in the first place.
      FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 50, "mRowGridEndOISZZ memset_s error");
      return kGeneralFailure;
    }
    const size_t cells = static_cast<size_t>(planeCells);
    if (!mReady || cells > mPlaneCells) {
      std::unique_ptr<double[]> block(new (std::nothrow) double[kRowGridPlanes * cells]());
      if (!block) {
        FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 59, "mRowGridData malloc failed");
        return kGeneralFailure;
      }
      Adopt(std::move(block), cells);
      // A new block is cleared already.
      return 0;
    }
    // One frame far larger than the rest must not tax every later frame:
    // after a run of frames that need much less, the block shrinks to the
    // need. When the smaller block cannot be had, the large one stays.
    mOversizedFrames = mPlaneCells > kShrinkFactor * cells ? mOversizedFrames + 1 : 0;
    if (mOversizedFrames >= kShrinkAfterFrames) {
      std::unique_ptr<double[]> block(new (std::nothrow) double[kRowGridPlanes * cells]());
      if (block) {
        Adopt(std::move(block), cells);
        return 0;
      }
    }
    // Only the cells that the frame uses are cleared: the sampling writes
    // and the score reads no other cell.
    const size_t bytes = cells * sizeof(double);
    for (int p = 0; p < kRowGridPlanes; ++p) {
      if (memset_s(mPlanes[p], bytes, 0, bytes) != kEok) {
        FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 70, "mRowGridEndOISZZ memset_s error");
        return kGeneralFailure;
      }
    }
    return 0;
  }
  const size_t bytes = kRowGridPlanes * mPlaneCells * sizeof(double);
  if (memset_s(mData.get(), bytes, 0, bytes) != kEok) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "MalloAllBuf", 70, "mRowGridEndOISZZ memset_s error");
    return kGeneralFailure;
  }
  return 0;
}

void RowGrid::Adopt(std::unique_ptr<double[]> block, size_t cells) {
  mData = std::move(block);
  mPlaneCells = cells;
  for (int p = 0; p < kRowGridPlanes; ++p) {
    mPlanes[p] = mData.get() + static_cast<size_t>(p) * cells;
  }
  mReady = true;
  mOversizedFrames = 0;
}

bool RowGrid::Holds(int32_t rows, int32_t cols) const {
  if (rows < 0 || cols < 0 || !mReady) {
    return false;
  }
  const int64_t planeCells = (static_cast<int64_t>(rows) + 1) * (static_cast<int64_t>(cols) + 1);
  return static_cast<uint64_t>(planeCells) <= mPlaneCells;
}

}  // namespace findsharp
