// SPDX-License-Identifier: Apache-2.0
#include "motion/BlurSpread.h"

#include <array>
#include <cmath>

#include "diag/ResultCodes.h"
#include "motion/BandWalk.h"
#include "motion/T2bMatrix.h"

namespace findsharp {
namespace {

// Bins of the point-spread function along each axis; a track spans at most
// kSpanBins of them, from bin 1 on, so that every deposit stays inside.
constexpr int kBins = 64;
constexpr double kSpanBins = 60.0;
// Sub-samples of a segment at most every half bin, at most this many.
constexpr int kMaxSubsamples = 32;
// The collision sums of a still point in the middle of a bin, once smoothed.
constexpr double kStillAxis = 0.375;
constexpr double kStillPlane = 0.375 * 0.375;

struct Vertex {
  double x, y;  // from the band's start point, pixels
};

// The collision sums of one band's track (BandSpread).
class SpreadBins {
 public:
  void Measure(const Vertex* vertices, int32_t segments, BandSpread* band) {
    band->segments = segments;
    band->planeCollision = 1.0;
    band->axisCollision = 1.0;
    if (segments == 0) return;
    double xMin = vertices[0].x, xMax = xMin, yMin = vertices[0].y, yMax = yMin;
    for (int32_t k = 1; k <= segments; ++k) {
      xMin = vertices[k].x < xMin ? vertices[k].x : xMin;
      xMax = vertices[k].x > xMax ? vertices[k].x : xMax;
      yMin = vertices[k].y < yMin ? vertices[k].y : yMin;
      yMax = vertices[k].y > yMax ? vertices[k].y : yMax;
    }
    const double span = (xMax - xMin) > (yMax - yMin) ? (xMax - xMin) : (yMax - yMin);
    const double bin = span > kSpanBins ? span / kSpanBins : 1.0;
    // Deposits land on bins 1 .. span / bin + 2; the smoothing widens that
    // by a bin on either side.
    const int used = static_cast<int>(span / bin) + 4;
    for (int i = 0; i < used; ++i) {
      mX[i] = 0.0;
      mY[i] = 0.0;
      for (int j = 0; j < used; ++j) mPlane[i][j] = 0.0;
    }
    for (int32_t k = 0; k < segments; ++k) {
      // Bin coordinates, the track's box starting at 1.
      const double ux = (vertices[k].x - xMin) / bin + 1.0;
      const double uy = (vertices[k].y - yMin) / bin + 1.0;
      const double vx = (vertices[k + 1].x - xMin) / bin + 1.0;
      const double vy = (vertices[k + 1].y - yMin) / bin + 1.0;
      const double length = std::sqrt((vx - ux) * (vx - ux) + (vy - uy) * (vy - uy));
      const double halves = length * 2.0;
      const int subsamples = halves >= static_cast<double>(kMaxSubsamples)
                                 ? kMaxSubsamples
                                 : static_cast<int>(halves) + 1;
      const double weight = 1.0 / (static_cast<double>(segments) * subsamples);
      for (int s = 0; s < subsamples; ++s) {
        const double t = (static_cast<double>(s) + 0.5) / static_cast<double>(subsamples);
        Deposit(ux + t * (vx - ux), uy + t * (vy - uy), weight);
      }
    }
    // The pixels and the lens blur a point over about a pixel of their own:
    // a [1 2 1] / 4 kernel along each axis, which also makes the sums depend
    // little on where within a bin the track lies.
    Smooth(mX, used);
    Smooth(mY, used);
    for (int i = 0; i < used; ++i) Smooth(mPlane[i], used);
    for (int j = 0; j < used; ++j) SmoothColumn(j, used);
    double plane = 0.0, alongX = 0.0, alongY = 0.0;
    for (int i = 0; i < used; ++i) {
      alongX += mX[i] * mX[i];
      alongY += mY[i] * mY[i];
      for (int j = 0; j < used; ++j) plane += mPlane[i][j] * mPlane[i][j];
    }
    // On bins of one pixel: a track is a curve, so a bin b pixels wide holds
    // about b times what a pixel would. Relative to a point that stays put
    // in the middle of a bin (3/8 along an axis, (3/8)^2 over the plane).
    band->planeCollision = plane / (bin * kStillPlane);
    band->axisCollision = 0.5 * (alongX + alongY) / (bin * kStillAxis);
  }

 private:
  // values[0 .. count - 1] convolved with [1 2 1] / 4, in place; values
  // beyond both ends are 0.
  static void Smooth(double* values, int count) {
    double previous = 0.0;
    for (int i = 0; i < count; ++i) {
      const double current = values[i];
      const double next = i + 1 < count ? values[i + 1] : 0.0;
      values[i] = 0.25 * previous + 0.5 * current + 0.25 * next;
      previous = current;
    }
  }

  // The same down column j of the plane.
  void SmoothColumn(int j, int count) {
    double previous = 0.0;
    for (int i = 0; i < count; ++i) {
      const double current = mPlane[i][j];
      const double next = i + 1 < count ? mPlane[i + 1][j] : 0.0;
      mPlane[i][j] = 0.25 * previous + 0.5 * current + 0.25 * next;
      previous = current;
    }
  }

  // Bilinear: the sub-sample's weight shared by the four bins around it.
  void Deposit(double x, double y, double weight) {
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const double fx = x - static_cast<double>(ix);
    const double fy = y - static_cast<double>(iy);
    const double wx0 = weight * (1.0 - fx), wx1 = weight * fx;
    mX[ix] += wx0;
    mX[ix + 1] += wx1;
    mY[iy] += weight * (1.0 - fy);
    mY[iy + 1] += weight * fy;
    mPlane[iy][ix] += wx0 * (1.0 - fy);
    mPlane[iy][ix + 1] += wx1 * (1.0 - fy);
    mPlane[iy + 1][ix] += wx0 * fy;
    mPlane[iy + 1][ix + 1] += wx1 * fy;
  }

  double mX[kBins];
  double mY[kBins];
  double mPlane[kBins][kBins];
};

}  // namespace

int32_t MeasureBlurSpread(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* spread, BandSpread* bands) {
  if (rows < 0 || cols < 0 || cols >= kMaxSpreadSegments || !grid.Holds(rows, cols)) {
    return kGeneralFailure;
  }
  // The band start points and steps of the score.
  const BandWalk walk(image, grid, rows, focal);
  T2bMatrix maps;
  SpreadBins bins;
  std::array<Vertex, kMaxSpreadSegments + 1> vertices;
  double planeSum = 0.0;
  double axisSum = 0.0;
  size_t cell = 0;
  for (int64_t i = 0; i <= rows; ++i) {
    const float originX = walk.StartX();
    const float originY = walk.StartY(i);
    float x = originX;
    float y = originY;
    int32_t segments = 0;
    vertices[0] = Vertex{0.0, 0.0};
    for (int64_t j = 0; j <= cols; ++j, ++cell) {
      if (walk.Coverage(cell, oisMode) != CellCoverage::kMoves) continue;
      walk.Maps(cell, oisMode, maps);
      if (maps.empty()) {
        return kGeneralFailure;
      }
      float nextX;
      float nextY;
      MovePoint(maps.front(), x, y, &nextX, &nextY);
      if (!std::isfinite(nextX) || !std::isfinite(nextY)) {
        return kGeneralFailure;
      }
      x = nextX;
      y = nextY;
      ++segments;
      vertices[segments] = Vertex{static_cast<double>(x) - static_cast<double>(originX),
                                  static_cast<double>(y) - static_cast<double>(originY)};
    }
    BandSpread band;
    bins.Measure(vertices.data(), segments, &band);
    planeSum += band.planeCollision;
    axisSum += band.axisCollision;
    if (bands != nullptr) {
      bands[i] = band;
    }
  }
  const double bandCount = static_cast<double>(static_cast<int64_t>(rows) + 1);
  const double plane = bandCount / planeSum;  // P
  const double axes = bandCount / axisSum;    // A
  // A^(1/4) P^(3/4), with square roots alone: they round alike everywhere.
  const double rootAxes = std::sqrt(std::sqrt(axes));
  const double rootPlane = std::sqrt(std::sqrt(plane));
  const double result = kSpreadScale * (rootAxes * (plane / rootPlane) - 1.0);
  if (!std::isfinite(result)) {
    return kGeneralFailure;
  }
  *spread = result > 0.0 ? result : 0.0;
  return 0;
}

}  // namespace findsharp
