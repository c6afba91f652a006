// SPDX-License-Identifier: Apache-2.0
#include "motion/SampleConditioning.h"

#include <android/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "diag/DebugSwitches.h"
#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "motion/RowGrid.h"
#include "numeric/CpuClones.h"
#include "numeric/PortableNan.h"

namespace findsharp {

namespace {

struct PlaneSet {
  double* x;
  double* y;
  double* z;
};

// Samples one cell's slice start and end from one sample array.
class CellSampler {
 public:
  CellSampler(const SensorSample* samples, int32_t num, PairLookup lookup, SampleOrder order,
              const PairRunIndex* runs, double baseTimeUs, PlaneSet start, PlaneSet end)
      : mSamples(samples),
        mPairs(samples, num, lookup, order, runs),
        mBaseTimeUs(baseTimeUs),
        mStart(start),
        mEnd(end) {}

  bool HasPairs() const { return mPairs.HasPairs(); }

  FINDSHARP_INLINE_INTO_CLONES void Sample(size_t cell, float sliceOffset, float rowOffset,
                                           float sliceLength) const {
    const CellWindow window = GridTiming::Window(mBaseTimeUs, sliceOffset, rowOffset, sliceLength);
    // A negative time reads as a huge unsigned one.
    Write(mStart, cell, static_cast<uint64_t>(TruncateTimeUs(window.startUs)));
    Write(mEnd, cell, static_cast<uint64_t>(TruncateTimeUs(window.endUs)));
  }

 private:
  FINDSHARP_INLINE_INTO_CLONES void Write(const PlaneSet& planes, size_t cell,
                                          uint64_t time) const {
    const int32_t k = mPairs.Find(time);
    if (k < 0) {
      return;
    }
    const SampledValue value = InterpolateSample(mSamples, k, time);
    planes.x[cell] = value.x;
    planes.y[cell] = value.y;
    planes.z[cell] = value.z;
  }

  const SensorSample* mSamples;
  SamplePairLocator mPairs;
  double mBaseTimeUs;
  PlaneSet mStart;
  PlaneSet mEnd;
};

// Rewrites the rates as running angles: angle[i] = angle[i-1] + rate[i-1] x
// dt, one fused multiply-add per axis, dt in seconds from the unsigned
// timestamp difference. Sample 0 keeps its values: its previous rates count
// as 0. Notes on the way whether the timestamps are in order.
FINDSHARP_FMA_CLONES SampleOrder IntegrateRates(SensorSample* samples, int32_t num) {
  uint32_t unordered = 0;
  uint64_t previousTime = samples[0].timestampUs;
  float rateX = samples[0].x;
  float rateY = samples[0].y;
  float rateZ = samples[0].z;
  float angleX = rateX;
  float angleY = rateY;
  float angleZ = rateZ;
  for (int32_t i = 1; i < num; ++i) {
    SensorSample& sample = samples[i];
    const uint64_t time = sample.timestampUs;
    // A timestamp below its predecessor wraps to a huge step; that is the
    // caller's data and is integrated as it is.
    unordered |= static_cast<uint32_t>(time < previousTime);
    const float dt =
        static_cast<float>(static_cast<double>(static_cast<float>(time - previousTime)) * 1e-6);
    const float incomingX = sample.x;
    const float incomingY = sample.y;
    const float incomingZ = sample.z;
    angleX = std::fma(rateX, dt, angleX);
    angleY = std::fma(rateY, dt, angleY);
    angleZ = std::fma(rateZ, dt, angleZ);
    sample.x = angleX;
    sample.y = angleY;
    sample.z = angleZ;
    rateX = incomingX;
    rateY = incomingY;
    rateZ = incomingZ;
    previousTime = time;
  }
  // An angle that became NaN stays NaN, so the last one tells whether any
  // written sample holds a NaN: only then is the array walked again.
  if (std::isnan(angleX) || std::isnan(angleY) || std::isnan(angleZ)) {
    for (int32_t i = 1; i < num; ++i) {
      samples[i].x = PortableNan(samples[i].x);
      samples[i].y = PortableNan(samples[i].y);
      samples[i].z = PortableNan(samples[i].z);
    }
  }
  return unordered == 0 ? SampleOrder::kInOrder : SampleOrder::kOutOfOrder;
}

bool GainMakesNans(float gain) { return !std::isfinite(gain) || gain == 0.0f; }

// Every cell of the grid, band by band (GridTiming has the times).
FINDSHARP_FMA_CLONES void FillCells(const CellSampler& gyro, const CellSampler& ois, int32_t rows,
                                    int32_t cols, float readoutTimeUs, float exposureTimeUs) {
  const GridTiming timing(rows, cols, readoutTimeUs, exposureTimeUs);
  const float sliceLength = timing.SliceLength();
  size_t cell = 0;
  for (int64_t i = 0; i <= rows; ++i) {
    const float rowOffset = timing.RowOffset(i);
    for (int64_t j = 0; j <= cols; ++j, ++cell) {
      const float sliceOffset = timing.SliceOffset(j);
      if (gyro.HasPairs()) {
        gyro.Sample(cell, sliceOffset, rowOffset, sliceLength);
      }
      if (ois.HasPairs()) {
        ois.Sample(cell, sliceOffset, rowOffset, sliceLength);
      }
    }
  }
}

// The earliest and the latest time that the sampling of the cells asks one
// sample array for, as unsigned values (a negative time reads as a huge
// one).
struct AskedTimes {
  uint64_t first;
  uint64_t last;
};

AskedTimes CellTimeRange(int32_t rows, int32_t cols, float readoutTimeUs, float exposureTimeUs,
                         double baseTimeUs) {
  const GridTiming timing(rows, cols, readoutTimeUs, exposureTimeUs);
  const float sliceLength = timing.SliceLength();
  AskedTimes asked{UINT64_MAX, 0};
  for (int64_t i = 0; i <= rows; ++i) {
    const float rowOffset = timing.RowOffset(i);
    for (int64_t j = 0; j <= cols; ++j) {
      const CellWindow window =
          GridTiming::Window(baseTimeUs, timing.SliceOffset(j), rowOffset, sliceLength);
      for (const double time : {window.startUs, window.endUs}) {
        const uint64_t asks = static_cast<uint64_t>(TruncateTimeUs(time));
        asked.first = std::min(asked.first, asks);
        asked.last = std::max(asked.last, asks);
      }
    }
  }
  return asked;
}

// The order of one array's timestamps, found now when no step walked them;
// for timestamps out of order under the searching lookup, the run index of
// the array is built for the times the cells will ask for.
SampleOrder PrepareLookup(const SensorSample* samples, int32_t num, PairLookup lookup,
                          SampleOrder order, PairRunIndex& runs, int32_t rows, int32_t cols,
                          const ImageInfo& image, double baseTimeUs) {
  if (lookup != PairLookup::kSearchWhenInOrder || samples == nullptr || num < 2) {
    return order;
  }
  if (order == SampleOrder::kUnknown) {
    order = SamplePairLocator::TimesInOrder(samples, num) ? SampleOrder::kInOrder
                                                          : SampleOrder::kOutOfOrder;
  }
  if (order == SampleOrder::kOutOfOrder) {
    const AskedTimes asked = CellTimeRange(rows, cols, image.readoutTimeUs,
                                           static_cast<float>(image.exposureTimeUs), baseTimeUs);
    runs.Build(samples, num, asked.first, asked.last);
  }
  return order;
}

}  // namespace

int64_t TruncateTimeUs(double timeUs) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(timeUs)) {
    return 0;
  }
  if (timeUs >= kTwoTo63) {
    return std::numeric_limits<int64_t>::max();
  }
  if (timeUs < -kTwoTo63) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(timeUs);
}

int32_t IntegrateGyroSamples(GyroInfo* gyroInfo, SampleOrder* order) {
  *order = SampleOrder::kUnknown;
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "GyroDataProcess", 158, "gyroInfo->num=%d", gyroInfo->num);
  }
  if (gyroInfo->num <= 0 || gyroInfo->data == nullptr) {
    return 0;
  }
  *order = IntegrateRates(gyroInfo->data, gyroInfo->num);
  return 0;
}

int32_t ScaleOisSamples(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY,
                        SampleOrder* order) {
  *order = SampleOrder::kUnknown;
  if (oisMode > 2) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "OisDataProcess", 171, "oisflag = %d is error ", oisMode);
    return kGeneralFailure;
  }
  // A missing record is a frame without OIS samples.
  if (oisInfo == nullptr || oisInfo->data == nullptr || oisInfo->num <= 0) {
    return 0;
  }
  SensorSample* samples = oisInfo->data;
  const int32_t num = oisInfo->num;
  uint32_t unordered = 0;
  uint64_t previousTime = samples[0].timestampUs;
  if (oisMode == 2) {
    for (int32_t i = 0; i < num; ++i) {
      SensorSample& sample = samples[i];
      const uint64_t time = sample.timestampUs;
      unordered |= static_cast<uint32_t>(time < previousTime);
      previousTime = time;
      sample.x = sample.x * gainX;
      sample.y = sample.y * gainY;
    }
  } else if (oisMode == 1) {
    // Single-axis data: both shifts come from x.
    for (int32_t i = 0; i < num; ++i) {
      SensorSample& sample = samples[i];
      const uint64_t time = sample.timestampUs;
      unordered |= static_cast<uint32_t>(time < previousTime);
      previousTime = time;
      const float position = sample.x;
      sample.x = position * gainX;
      sample.y = position * gainY;
      sample.z = -(position * gainX);
    }
  } else {
    // Left as they are; the sampling checks the order itself.
    return 0;
  }
  // With finite non-zero gains a product is NaN only by passing on the
  // caller's NaN, which every processor does alike. A zero or non-finite gain
  // makes NaNs (or picks between two), whose bits differ between processors.
  if (GainMakesNans(gainX) || GainMakesNans(gainY)) {
    const bool writesZ = oisMode == 1;
    for (int32_t i = 0; i < num; ++i) {
      samples[i].x = PortableNan(samples[i].x);
      samples[i].y = PortableNan(samples[i].y);
      if (writesZ) samples[i].z = PortableNan(samples[i].z);
    }
  }
  *order = unordered == 0 ? SampleOrder::kInOrder : SampleOrder::kOutOfOrder;
  return 0;
}

void SampleRowGrid(RowGrid& grid, const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                   const OisInfo* oisInfo, int32_t bandHeight, int32_t sliceWidth, float oisOffset,
                   float gyroOffset, PairLookup lookup, SampleOrder gyroOrder,
                   SampleOrder oisOrder) {
  const int32_t rows = GridCount(imageInfo->imageH, bandHeight);
  const int32_t cols = GridCount(imageInfo->imageW, sliceWidth);
  if (!grid.Holds(rows, cols)) {
    return;
  }

  const double frameTimeUs = static_cast<double>(imageInfo->frameTimeUs);
  const double gyroBaseUs = frameTimeUs + static_cast<double>(gyroOffset);
  const double oisBaseUs = frameTimeUs + static_cast<double>(oisOffset);
  const SensorSample* gyroSamples = gyroInfo != nullptr ? gyroInfo->data : nullptr;
  const int32_t gyroNum = gyroInfo != nullptr ? gyroInfo->num : 0;
  const SensorSample* oisSamples = oisInfo != nullptr ? oisInfo->data : nullptr;
  const int32_t oisNum = oisInfo != nullptr ? oisInfo->num : 0;
  gyroOrder = PrepareLookup(gyroSamples, gyroNum, lookup, gyroOrder, grid.GyroRuns(), rows, cols,
                            *imageInfo, gyroBaseUs);
  oisOrder = PrepareLookup(oisSamples, oisNum, lookup, oisOrder, grid.OisRuns(), rows, cols,
                           *imageInfo, oisBaseUs);
  const CellSampler gyro(
      gyroSamples, gyroNum, lookup, gyroOrder, &grid.GyroRuns(), gyroBaseUs,
      {grid.Plane(kGyroStartX), grid.Plane(kGyroStartY), grid.Plane(kGyroStartZ)},
      {grid.Plane(kGyroEndX), grid.Plane(kGyroEndY), grid.Plane(kGyroEndZ)});
  const CellSampler ois(oisSamples, oisNum, lookup, oisOrder, &grid.OisRuns(), oisBaseUs,
                        {grid.Plane(kOisStartX), grid.Plane(kOisStartY), grid.Plane(kOisStartZ)},
                        {grid.Plane(kOisEndX), grid.Plane(kOisEndY), grid.Plane(kOisEndZ)});
  if (!gyro.HasPairs() && !ois.HasPairs()) {
    return;
  }

  // Both counts are at least 1 here: Prepare refuses a zero product.
  FillCells(gyro, ois, rows, cols, imageInfo->readoutTimeUs,
            static_cast<float>(imageInfo->exposureTimeUs));
}

}  // namespace findsharp
