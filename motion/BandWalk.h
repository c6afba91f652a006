// SPDX-License-Identifier: Apache-2.0
// The walk of a band's centre point through the cells of the row grid: where
// each band starts, whether a cell can move it, and the map that the cell's
// rotation and lens shift make of it. The motion score and the blur spread
// follow the same walk, so that both measure the same track.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/RowGrid.h"
#include "motion/T2bMatrix.h"

namespace findsharp {

// A cell counts as sampled when the value is clearly away from the cleared 0;
// not-a-number does not count.
inline bool Sampled(double value) {
  constexpr double kDoubleEpsilon = 2.220446049250313e-16;  // 2^-52
  return std::fabs(value) > kDoubleEpsilon;
}

// What a cell does to the walk.
enum class CellCoverage {
  kGyroUncovered,  // the gyro did not sample the cell's window: skipped
  kOisUncovered,   // the lens shift is needed and was not sampled: skipped
  kMoves,          // the cell's map moves the point
};

class BandWalk {
 public:
  // The grid must hold the rows and columns walked (RowGrid::Holds).
  BandWalk(const ImageInfo& image, const RowGrid& grid, int32_t rows, double focal)
      : mWidth(static_cast<float>(image.imageW)),
        mHeight(static_cast<float>(image.imageH)),
        mFocal(static_cast<float>(focal)),
        mImageH(image.imageH),
        // 1 / (2 rows); doubling a float is exact, so this equals the
        // reciprocal of the integer 2 rows without its overflow.
        mInverseBands(1.0f / (2.0f * static_cast<float>(rows))),
        mGyroStartX(grid.Plane(kGyroStartX)),
        mGyroStartY(grid.Plane(kGyroStartY)),
        mGyroStartZ(grid.Plane(kGyroStartZ)),
        mGyroEndX(grid.Plane(kGyroEndX)),
        mGyroEndY(grid.Plane(kGyroEndY)),
        mGyroEndZ(grid.Plane(kGyroEndZ)),
        mOisStartX(grid.Plane(kOisStartX)),
        mOisStartY(grid.Plane(kOisStartY)),
        mOisEndX(grid.Plane(kOisEndX)),
        mOisEndY(grid.Plane(kOisEndY)) {}

  // Band i's centre point: the middle column, row imageH (2i + 1) / (2 rows)
  // with imageH (2i + 1) as a 32-bit machine product.
  float StartX() const { return mWidth * 0.5f; }
  float StartY(int64_t band) const {
    const uint32_t oddBand = 2u * static_cast<uint32_t>(band) + 1u;
    const int32_t centre = static_cast<int32_t>(static_cast<uint32_t>(mImageH) * oddBand);
    return static_cast<float>(centre) * mInverseBands;
  }

  // oisMode 2 needs both lens positions of the cell; any other mode but 0
  // (single-axis data) cannot place the principal point.
  CellCoverage Coverage(size_t cell, int32_t oisMode) const {
    if (!Sampled(mGyroStartX[cell]) || !Sampled(mGyroEndX[cell])) {
      return CellCoverage::kGyroUncovered;
    }
    if (oisMode == 2) {
      if (!Sampled(mOisStartX[cell]) || !Sampled(mOisEndX[cell])) {
        return CellCoverage::kOisUncovered;
      }
    } else if (oisMode != 0) {
      return CellCoverage::kOisUncovered;
    }
    return CellCoverage::kMoves;
  }

  // The maps of a cell that moves the point (Coverage kMoves); empty when
  // they cannot be built.
  void Maps(size_t cell, int32_t oisMode, T2bMatrix& maps) const {
    float ox0 = 0.0f;
    float oy0 = 0.0f;
    float ox1 = 0.0f;
    float oy1 = 0.0f;
    if (oisMode == 2) {
      ox0 = static_cast<float>(mOisStartX[cell]);
      oy0 = static_cast<float>(mOisStartY[cell]);
      ox1 = static_cast<float>(mOisEndX[cell]);
      oy1 = static_cast<float>(mOisEndY[cell]);
    }
    const float a = static_cast<float>(mGyroEndX[cell] - mGyroStartX[cell]);
    const float b = static_cast<float>(mGyroEndY[cell] - mGyroStartY[cell]);
    const float c = static_cast<float>(mGyroEndZ[cell] - mGyroStartZ[cell]);
    maps.clear();
    BuildT2bMatrix(maps, a, b, c, ox0, oy0, ox1, oy1, mWidth, mHeight, mFocal);
  }

 private:
  const float mWidth;
  const float mHeight;
  const float mFocal;
  const int32_t mImageH;
  const float mInverseBands;
  const double* const mGyroStartX;
  const double* const mGyroStartY;
  const double* const mGyroStartZ;
  const double* const mGyroEndX;
  const double* const mGyroEndY;
  const double* const mGyroEndZ;
  const double* const mOisStartX;
  const double* const mOisStartY;
  const double* const mOisEndX;
  const double* const mOisEndY;
};

// A point through a cell's map, in the float steps of the track.
inline void MovePoint(const Matrix3x3& m, float x, float y, float* nextX, float* nextY) {
  const double px = static_cast<double>(x);
  const double py = static_cast<double>(y);
  const float w = static_cast<float>(m[6] * px + m[7] * py + m[8]);
  const double divisor = static_cast<double>(w);
  *nextX = static_cast<float>((m[0] * px + m[1] * py + m[2]) / divisor);
  *nextY = static_cast<float>((m[3] * px + m[4] * py + m[5]) / divisor);
}

}  // namespace findsharp
