// SPDX-License-Identifier: Apache-2.0
#include "motion/MotionScore.h"

#include <android/log.h>

#include <cmath>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "motion/BandWalk.h"
#include "motion/RowGrid.h"
#include "motion/SampleConditioning.h"
#include "motion/T2bMatrix.h"

namespace findsharp {

namespace {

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
    float nextX;
    float nextY;
    MovePoint(m, x, y, &nextX, &nextY);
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

// The score of the bands, with or without their diagnostics; the plain
// instantiation is the loop of old, with nothing of the diagnostics in it.
// The messages report under CalGyroOisAvg.
template <bool kDiagnose>
int32_t AverageBands(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                     int32_t oisMode, double focal, double* avgm, ScoreDiagnostics* diagnostics) {
  int32_t count = 0;
  int32_t gyroGridInvalid = 0;
  int32_t oisGridInvalid = 0;
  double summ = 0.0;
  T2bMatrix t2bMatrix;

  if (rows < 0) {
    *avgm = 0.0;
    FS_LOG_AT(ANDROID_LOG_ERROR, "CalGyroOisAvg", 110,
              "Error caiyang is fail count = %d, summ=%f , imageInfo->frameNo=%d, "
              "avgm=summ/count=%f",
              0, 0.0, image.frameNo, 0.0);
  } else {
    // A negative slice count leaves every band without cells (extent 0), and
    // a grid smaller than rows x cols is never read.
    const bool readable = grid.Holds(rows, cols);
    const BandWalk walk(image, grid, rows, focal);
    size_t cell = 0;
    for (int64_t i = 0; readable && i <= rows; ++i) {
      BandTrack track(walk.StartX(), walk.StartY(i));
      BandDiagnostics band;
      if constexpr (kDiagnose) {
        const int32_t imageH = image.imageH;
        band.band = static_cast<int32_t>(i);
        band.firstRow = i * imageH / rows;
        band.lastRow = (i + 1) * imageH / rows - 1;
        band.startX = track.x;
        band.startY = track.y;
      }
      for (int64_t j = 0; j <= cols; ++j, ++cell) {
        const CellCoverage coverage = walk.Coverage(cell, oisMode);
        if (coverage == CellCoverage::kGyroUncovered) {
          ++gyroGridInvalid;
          if constexpr (kDiagnose) ++band.gyroUncovered;
          continue;
        }
        if constexpr (kDiagnose) ++band.gyroCovered;
        if (coverage == CellCoverage::kOisUncovered) {
          ++oisGridInvalid;
          if constexpr (kDiagnose) ++band.oisUncovered;
          continue;
        }
        if constexpr (kDiagnose) {
          if (oisMode == 2) ++band.oisCovered;
        }
        walk.Maps(cell, oisMode, t2bMatrix);
        if (t2bMatrix.empty()) {
          FS_LOG_AT(ANDROID_LOG_ERROR, "CalGyroOisAvg", 164, "T2bMatrix size =0!!!");
          t2bMatrix.clear();
          return kGeneralFailure;
        }
        track.MoveWith(t2bMatrix.front());
      }
      const double extent = track.Extent();
      summ += extent;
      if constexpr (kDiagnose) {
        band.extent = extent;
        band.xMin = track.xMin;
        band.xMax = track.xMax;
        band.yMin = track.yMin;
        band.yMax = track.yMax;
        diagnostics->bands.push_back(band);
      }
    }
    // rows + 1 without overflow; it does not fit 32 bits only for a rows
    // count that no grid can hold.
    const int64_t bands = static_cast<int64_t>(rows) + 1;
    count = static_cast<int32_t>(static_cast<uint32_t>(bands));
    *avgm = summ / static_cast<double>(bands);
  }

  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "CalGyroOisAvg", 179,
              "count = %d, gyro_grid_invalid=%d , ois_grid_invalid=%d", count, gyroGridInvalid,
              oisGridInvalid);
  }
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "CalGyroOisAvg", 181,
              "count = %d, summ=%f , imageInfo->frameNo=%d, avgm=summ/count=%f", count, summ,
              image.frameNo, *avgm);
  }
  t2bMatrix.clear();
  return 0;
}

// The exposure windows of the bands, as the sampling computes the cell times.
void FillWindows(const ImageInfo& image, const CalibrationValues& calibration, int32_t rows,
                 int32_t cols, ScoreDiagnostics* diagnostics) {
  if (rows < 1 || cols < 1) return;
  const GridTiming timing(rows, cols, image.readoutTimeUs,
                          static_cast<float>(image.exposureTimeUs));
  const double frameTimeUs = static_cast<double>(image.frameTimeUs);
  const double gyroBase = frameTimeUs + static_cast<double>(calibration.gyroOffsetUs);
  const double oisBase = frameTimeUs + static_cast<double>(calibration.oisOffsetUs);
  for (BandDiagnostics& band : diagnostics->bands) {
    // Slice cols starts earliest, slice 0 ends latest.
    band.gyroStartUs = TruncateTimeUs(timing.Window(gyroBase, band.band, cols).startUs);
    band.gyroEndUs = TruncateTimeUs(timing.Window(gyroBase, band.band, 0).endUs);
    band.oisStartUs = TruncateTimeUs(timing.Window(oisBase, band.band, cols).startUs);
    band.oisEndUs = TruncateTimeUs(timing.Window(oisBase, band.band, 0).endUs);
  }
}

}  // namespace

int32_t AverageBandMotion(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* score,
                          ScoreDiagnostics* diagnostics) {
  if (diagnostics == nullptr) {
    return AverageBands<false>(image, grid, rows, cols, oisMode, focal, score, nullptr);
  }
  diagnostics->bands.clear();
  return AverageBands<true>(image, grid, rows, cols, oisMode, focal, score, diagnostics);
}

// The messages report under CalFrameSharpness, the step's name in the log.
int32_t ScoreFrameMotion(const ImageInfo& image, GyroInfo& gyro, OisInfo* ois,
                         const CalibrationValues& calibration, RowGrid& grid, double* score,
                         ScoreDiagnostics* diagnostics) {
  if (diagnostics != nullptr) {
    *diagnostics = ScoreDiagnostics{};
  }
  const int32_t rows = GridCount(image.imageH, calibration.offsetH);
  const int32_t cols = GridCount(image.imageW, calibration.offsetW);
  if (grid.Prepare(rows, cols) != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CalFrameSharpness", 78,
              "CalFrameSharpness mRowLineStartGyroXX or StartGyroYY or StartGyroZZ is faild");
    return kNoFrame;
  }
  // GyroDataProcess, OisDataProcess and SampleRowGrid, passing on what the
  // first two saw of the timestamp order. The caller's gyro samples are
  // integrated even when the OIS mode then turns out to be invalid.
  SampleOrder gyroOrder = SampleOrder::kUnknown;
  SampleOrder oisOrder = SampleOrder::kUnknown;
  IntegrateGyroSamples(&gyro, &gyroOrder);
  if (ScaleOisSamples(ois, calibration.oisflag, calibration.mGainX, calibration.mGainY,
                      &oisOrder) != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CalFrameSharpness", 88,
              "CalFrameSharpnessn OisDataProcess error");
    return kNoFrame;
  }
  SampleRowGrid(grid, &image, &gyro, ois, calibration.offsetH, calibration.offsetW,
                calibration.oisOffsetUs, calibration.gyroOffsetUs, PairLookup::kSearchWhenInOrder,
                gyroOrder, oisOrder);
  if (AverageBandMotion(image, grid, rows, cols, calibration.oisflag,
                        static_cast<double>(calibration.focalLength), score, diagnostics) != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CalFrameSharpness", 94,
              "CalFrameSharpness CalGyroOisAvg is faild");
    return kNoFrame;
  }
  if (diagnostics != nullptr) {
    diagnostics->rows = rows;
    diagnostics->cols = cols;
    diagnostics->score = *score;
    FillWindows(image, calibration, rows, cols, diagnostics);
  }
  return 0;
}

}  // namespace findsharp
