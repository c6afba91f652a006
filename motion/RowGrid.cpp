#include "motion/RowGrid.h"

#include <new>

#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {

namespace {

void PointPlanes(FrameSelectHandle& handle, size_t planeCells) {
  double* plane = handle.mRowGridData.get();
  double** const planes[kRowGridPlanes] = {
      &handle.mRowLineStartGyroXX, &handle.mRowLineStartGyroYY, &handle.mRowLineStartGyroZZ,
      &handle.mRowLineEndGyroXX,   &handle.mRowLineEndGyroYY,   &handle.mRowLineEndGyroZZ,
      &handle.mRowLineStartOISXX,  &handle.mRowLineStartOISYY,  &handle.mRowLineStartOISZZ,
      &handle.mRowGridEndOISXX,    &handle.mRowGridEndOISYY,    &handle.mRowGridEndOISZZ,
  };
  for (double** pointer : planes) {
    *pointer = plane;
    plane += planeCells;
  }
}

}  // namespace

int32_t FrameSelectHandle::MalloAllBuf(int32_t rows, int32_t cols) {
  if (WrappedProduct(rows, cols) <= 0) {
    FS_LOGE("mRowGridEndOISZZ memset_s error");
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
    if (!mRowGridReady) {
      FS_LOGE("mRowGridData malloc failed");
      return kGeneralFailure;
    }
  } else {
    const int64_t planeCells = (static_cast<int64_t>(rows) + 1) * (static_cast<int64_t>(cols) + 1);
    if (planeCells > kMaxRowGridPlaneCells) {
      // The clear of such a block is refused by the bounds-checked fill, so
      // the block is not allocated in the first place.
      FS_LOGE("mRowGridEndOISZZ memset_s error");
      return kGeneralFailure;
    }
    // The block of the first frame is kept; a frame that needs more cells
    // replaces it with a larger one.
    if (!mRowGridReady || static_cast<size_t>(planeCells) > mRowGridPlaneCells) {
      const size_t cells = static_cast<size_t>(planeCells);
      std::unique_ptr<double[]> block(new (std::nothrow) double[kRowGridPlanes * cells]());
      if (!block) {
        FS_LOGE("mRowGridData malloc failed");
        return kGeneralFailure;
      }
      mRowGridData = std::move(block);
      mRowGridPlaneCells = cells;
      PointPlanes(*this, cells);
      mRowGridReady = true;
    }
  }
  const size_t bytes = kRowGridPlanes * mRowGridPlaneCells * sizeof(double);
  if (memset_s(mRowGridData.get(), bytes, 0, bytes) != kEok) {
    FS_LOGE("mRowGridEndOISZZ memset_s error");
    return kGeneralFailure;
  }
  return 0;
}

}  // namespace findsharp
