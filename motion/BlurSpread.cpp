#include "motion/BlurSpread.h"

#include <cmath>

#include "diag/ResultCodes.h"
#include "motion/T2bMatrix.h"

namespace findsharp {
namespace {

constexpr double kDoubleEpsilon = 2.220446049250313e-16;  // 2^-52

// Coverage as the score tests it.
bool Sampled(double value) { return std::fabs(value) > kDoubleEpsilon; }

// The moments of a track drawn at uniform speed, segment by segment, each
// segment one equal slice of time. Positions are taken from the band's
// start point, where they are small, so that the variance keeps its digits.
class TrackMoments {
 public:
  void AddSegment(double ux, double uy, double vx, double vy) {
    // Along a segment from u to v the mean is (u + v) / 2 and the mean
    // square (u^2 + uv + v^2) / 3.
    mSumX += 0.5 * (ux + vx);
    mSumY += 0.5 * (uy + vy);
    mSumXX += (ux * ux + ux * vx + vx * vx) / 3.0;
    mSumYY += (uy * uy + uy * vy + vy * vy) / 3.0;
    ++mSegments;
  }

  int32_t Segments() const { return mSegments; }

  // Never negative: rounding could make E[x^2] - E[x]^2 dip below 0.
  double VarianceX() const { return Variance(mSumX, mSumXX); }
  double VarianceY() const { return Variance(mSumY, mSumYY); }

 private:
  double Variance(double sum, double sumSquares) const {
    if (mSegments == 0) return 0.0;
    const double n = static_cast<double>(mSegments);
    const double mean = sum / n;
    const double variance = sumSquares / n - mean * mean;
    return variance > 0.0 ? variance : 0.0;
  }

  double mSumX = 0.0, mSumY = 0.0, mSumXX = 0.0, mSumYY = 0.0;
  int32_t mSegments = 0;
};

}  // namespace

int32_t MeasureBlurSpread(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* spread, BandSpread* bands) {
  if (rows < 0 || cols < 0 || !grid.Holds(rows, cols)) {
    return kGeneralFailure;
  }
  const int32_t imageW = image.imageW;
  const int32_t imageH = image.imageH;
  const float width = static_cast<float>(imageW);
  const float height = static_cast<float>(imageH);
  const float focalLengthPx = static_cast<float>(focal);
  // The band start points of the score.
  const float startX = width * 0.5f;
  const float inverseBands = 1.0f / (2.0f * static_cast<float>(rows));
  const double* const gyroStartX = grid.Plane(kGyroStartX);
  const double* const gyroStartY = grid.Plane(kGyroStartY);
  const double* const gyroStartZ = grid.Plane(kGyroStartZ);
  const double* const gyroEndX = grid.Plane(kGyroEndX);
  const double* const gyroEndY = grid.Plane(kGyroEndY);
  const double* const gyroEndZ = grid.Plane(kGyroEndZ);
  const double* const oisStartX = grid.Plane(kOisStartX);
  const double* const oisStartY = grid.Plane(kOisStartY);
  const double* const oisEndX = grid.Plane(kOisEndX);
  const double* const oisEndY = grid.Plane(kOisEndY);

  T2bMatrix maps;
  double varianceSum = 0.0;
  size_t cell = 0;
  for (int64_t i = 0; i <= rows; ++i) {
    const uint32_t oddBand = 2u * static_cast<uint32_t>(i) + 1u;
    const int32_t bandCentre = static_cast<int32_t>(static_cast<uint32_t>(imageH) * oddBand);
    const float originX = startX;
    const float originY = static_cast<float>(bandCentre) * inverseBands;
    float x = originX;
    float y = originY;
    TrackMoments moments;
    for (int64_t j = 0; j <= cols; ++j, ++cell) {
      if (!Sampled(gyroStartX[cell]) || !Sampled(gyroEndX[cell])) continue;
      float ox0 = 0.0f, oy0 = 0.0f, ox1 = 0.0f, oy1 = 0.0f;
      if (oisMode == 2) {
        if (!Sampled(oisStartX[cell]) || !Sampled(oisEndX[cell])) continue;
        ox0 = static_cast<float>(oisStartX[cell]);
        oy0 = static_cast<float>(oisStartY[cell]);
        ox1 = static_cast<float>(oisEndX[cell]);
        oy1 = static_cast<float>(oisEndY[cell]);
      } else if (oisMode != 0) {
        continue;
      }
      const float a = static_cast<float>(gyroEndX[cell] - gyroStartX[cell]);
      const float b = static_cast<float>(gyroEndY[cell] - gyroStartY[cell]);
      const float c = static_cast<float>(gyroEndZ[cell] - gyroStartZ[cell]);
      maps.clear();
      BuildT2bMatrix(maps, a, b, c, ox0, oy0, ox1, oy1, width, height, focalLengthPx);
      if (maps.empty()) {
        return kGeneralFailure;
      }
      const Matrix3x3& m = maps.front();
      const double px = static_cast<double>(x);
      const double py = static_cast<double>(y);
      const float w = static_cast<float>(m[6] * px + m[7] * py + m[8]);
      const double divisor = static_cast<double>(w);
      const float nextX = static_cast<float>((m[0] * px + m[1] * py + m[2]) / divisor);
      const float nextY = static_cast<float>((m[3] * px + m[4] * py + m[5]) / divisor);
      if (!std::isfinite(nextX) || !std::isfinite(nextY)) {
        return kGeneralFailure;
      }
      moments.AddSegment(static_cast<double>(x) - static_cast<double>(originX),
                         static_cast<double>(y) - static_cast<double>(originY),
                         static_cast<double>(nextX) - static_cast<double>(originX),
                         static_cast<double>(nextY) - static_cast<double>(originY));
      x = nextX;
      y = nextY;
    }
    const double varianceX = moments.VarianceX();
    const double varianceY = moments.VarianceY();
    varianceSum += varianceX + varianceY;
    if (bands != nullptr) {
      bands[i] = BandSpread{varianceX, varianceY, moments.Segments()};
    }
  }
  const double bandCount = static_cast<double>(static_cast<int64_t>(rows) + 1);
  const double result = std::sqrt(12.0 * (varianceSum / bandCount));
  if (!std::isfinite(result)) {
    return kGeneralFailure;
  }
  *spread = result;
  return 0;
}

}  // namespace findsharp
