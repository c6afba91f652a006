#include <cmath>

#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"
#include "motion/RowGrid.h"
#include "motion/SampleConditioning.h"
#include "motion/T2bMatrix.h"

namespace findsharp {

namespace {

constexpr double kDoubleEpsilon = 2.220446049250313e-16;  // 2^-52

// A cell counts as sampled when the value is clearly away from the cleared 0;
// not-a-number does not count.
bool Sampled(double value) { return std::fabs(value) > kDoubleEpsilon; }

// The smaller and larger of two values where not-a-number loses against a
// number; written out so that signed zeros behave the same everywhere.
float NumberMin(float current, float candidate) {
  if (std::isnan(current)) {
    return candidate;
  }
  if (std::isnan(candidate)) {
    return current;
  }
  return candidate < current ? candidate : current;
}

float NumberMax(float current, float candidate) {
  if (std::isnan(current)) {
    return candidate;
  }
  if (std::isnan(candidate)) {
    return current;
  }
  return candidate > current ? candidate : current;
}

// The track of one band's point and the box that it covers.
struct BandTrack {
  float x, y;
  float xMin, xMax, yMin, yMax;

  BandTrack(float startX, float startY)
      : x(startX), y(startY), xMin(startX), xMax(startX), yMin(startY), yMax(startY) {}

  void MoveWith(const Matrix3x3& m) {
    const double px = static_cast<double>(x);
    const double py = static_cast<double>(y);
    const float w = static_cast<float>(m[6] * px + m[7] * py + m[8]);
    const double divisor = static_cast<double>(w);
    const float nextX = static_cast<float>((m[0] * px + m[1] * py + m[2]) / divisor);
    const float nextY = static_cast<float>((m[3] * px + m[4] * py + m[5]) / divisor);
    xMin = NumberMin(xMin, nextX);
    xMax = NumberMax(xMax, nextX);
    yMin = NumberMin(yMin, nextY);
    yMax = NumberMax(yMax, nextY);
    x = nextX;
    y = nextY;
  }

  double Extent() const {
    const double width = static_cast<double>(xMax) - static_cast<double>(xMin);
    const double height = static_cast<double>(yMax) - static_cast<double>(yMin);
    return std::sqrt(width * width + height * height);
  }
};

}  // namespace

int32_t FrameSelectHandle::CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo,
                                             OisInfo* oisInfo, double* avgm) {
  const int32_t rows = GridCount(imageInfo->imageH, offsetH);
  const int32_t cols = GridCount(imageInfo->imageW, offsetW);
  if (MalloAllBuf(rows, cols) != 0) {
    FS_LOGE("CalFrameSharpness mRowLineStartGyroXX or StartGyroYY or StartGyroZZ is faild");
    return kNoFrame;
  }
  // GyroDataProcess, OisDataProcess and SampleRowGrid, passing on what the
  // first two saw of the timestamp order. The caller's gyro samples are
  // integrated even when the OIS mode then turns out to be invalid.
  SampleOrder gyroOrder = SampleOrder::kUnknown;
  SampleOrder oisOrder = SampleOrder::kUnknown;
  IntegrateGyroSamples(gyroInfo, &gyroOrder);
  if (ScaleOisSamples(oisInfo, oisflag, mGainX, mGainY, &oisOrder) != 0) {
    FS_LOGE("CalFrameSharpnessn OisDataProcess error");
    return kNoFrame;
  }
  SampleRowGridWith(*this, imageInfo, gyroInfo, oisInfo, offsetH, offsetW, oisOffsetUs,
                    gyroOffsetUs, PairLookup::kSearchWhenInOrder, gyroOrder, oisOrder);
  if (CalGyroOisAvg(imageInfo, avgm, rows, cols, oisflag, static_cast<double>(focalLength)) != 0) {
    FS_LOGE("CalFrameSharpness CalGyroOisAvg is faild");
    return kNoFrame;
  }
  return 0;
}

int32_t FrameSelectHandle::CalGyroOisAvg(const ImageInfo* imageInfo, double* avgm, int32_t rows,
                                         int32_t cols, int32_t oisMode, double focal) {
  int32_t count = 0;
  int32_t gyroGridInvalid = 0;
  int32_t oisGridInvalid = 0;
  double summ = 0.0;
  T2bMatrix t2bMatrix;

  if (rows < 0) {
    *avgm = 0.0;
    FS_LOGE(
        "Error caiyang is fail count = %d, summ=%f , imageInfo->frameNo=%d, "
        "avgm=summ/count=%f",
        0, 0.0, imageInfo->frameNo, 0.0);
  } else {
    const int32_t imageW = imageInfo->imageW;
    const int32_t imageH = imageInfo->imageH;
    const float width = static_cast<float>(imageW);
    const float height = static_cast<float>(imageH);
    const float focalLengthPx = static_cast<float>(focal);
    const float startX = width * 0.5f;
    // 1 / (2 rows); doubling a float is exact, so this equals the reciprocal
    // of the integer 2 rows without its overflow.
    const float inverseBands = 1.0f / (2.0f * static_cast<float>(rows));
    // A negative slice count leaves every band without cells (extent 0), and
    // a grid smaller than rows x cols is never read.
    const int64_t planeCells = (static_cast<int64_t>(rows) + 1) * (static_cast<int64_t>(cols) + 1);
    const bool readable =
        cols >= 0 && mRowGridReady && static_cast<uint64_t>(planeCells) <= mRowGridPlaneCells;
    size_t cell = 0;
    for (int64_t i = 0; readable && i <= rows; ++i) {
      // imageH x (2i + 1) as a 32-bit machine product.
      const uint32_t oddBand = 2u * static_cast<uint32_t>(i) + 1u;
      const int32_t bandCentre = static_cast<int32_t>(static_cast<uint32_t>(imageH) * oddBand);
      BandTrack track(startX, static_cast<float>(bandCentre) * inverseBands);
      for (int64_t j = 0; j <= cols; ++j, ++cell) {
        if (!Sampled(mRowLineStartGyroXX[cell]) || !Sampled(mRowLineEndGyroXX[cell])) {
          ++gyroGridInvalid;
          continue;
        }
        float ox0 = 0.0f;
        float oy0 = 0.0f;
        float ox1 = 0.0f;
        float oy1 = 0.0f;
        if (oisMode == 2) {
          if (!Sampled(mRowLineStartOISXX[cell]) || !Sampled(mRowGridEndOISXX[cell])) {
            ++oisGridInvalid;
            continue;
          }
          ox0 = static_cast<float>(mRowLineStartOISXX[cell]);
          oy0 = static_cast<float>(mRowLineStartOISYY[cell]);
          ox1 = static_cast<float>(mRowGridEndOISXX[cell]);
          oy1 = static_cast<float>(mRowGridEndOISYY[cell]);
        } else if (oisMode != 0) {
          // Single-axis OIS data cannot place the principal point.
          ++oisGridInvalid;
          continue;
        }
        const float a = static_cast<float>(mRowLineEndGyroXX[cell] - mRowLineStartGyroXX[cell]);
        const float b = static_cast<float>(mRowLineEndGyroYY[cell] - mRowLineStartGyroYY[cell]);
        const float c = static_cast<float>(mRowLineEndGyroZZ[cell] - mRowLineStartGyroZZ[cell]);
        t2bMatrix.clear();
        BuildT2bMatrix(t2bMatrix, a, b, c, ox0, oy0, ox1, oy1, width, height, focalLengthPx);
        if (t2bMatrix.empty()) {
          FS_LOGE("T2bMatrix size =0!!!");
          t2bMatrix.clear();
          return kGeneralFailure;
        }
        track.MoveWith(t2bMatrix.front());
      }
      summ += track.Extent();
    }
    // rows + 1 without overflow; it does not fit 32 bits only for a rows
    // count that no grid can hold.
    const int64_t bands = static_cast<int64_t>(rows) + 1;
    count = static_cast<int32_t>(static_cast<uint32_t>(bands));
    *avgm = summ / static_cast<double>(bands);
  }

  FS_LOGD("count = %d, gyro_grid_invalid=%d , ois_grid_invalid=%d", count, gyroGridInvalid,
          oisGridInvalid);
  FS_LOGD("count = %d, summ=%f , imageInfo->frameNo=%d, avgm=summ/count=%f", count, summ,
          imageInfo->frameNo, *avgm);
  t2bMatrix.clear();
  return 0;
}

}  // namespace findsharp
