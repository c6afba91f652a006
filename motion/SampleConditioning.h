// SPDX-License-Identifier: Apache-2.0
// Bringing a frame's gyro and OIS samples onto the row grid.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/RowGrid.h"
#include "motion/SamplePairs.h"

namespace findsharp {

// A cell time in microseconds truncated toward zero to signed 64 bits. Out of
// range values saturate and not-a-number gives 0, as the device's conversion
// instruction does; the plain conversion would be undefined there.
int64_t TruncateTimeUs(double timeUs);

// GyroDataProcess and OisDataProcess, with the same messages and results:
// rewrite the caller's samples in place (gyro rates into running angles, OIS
// positions scaled by the gains) and return 0, or the general failure code
// for an OIS mode above 2. Both walk every sample anyway and report whether
// the timestamps are in order, so that the score can spare the sampling that
// pass. OIS samples that a mode leaves untouched are not walked (order
// unknown).
int32_t IntegrateGyroSamples(GyroInfo* gyroInfo, SampleOrder* order);
int32_t ScaleOisSamples(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY,
                        SampleOrder* order);

// The sensor-clock times of one cell's slice, as the sampling computes them
// before it truncates them to whole microseconds.
struct CellWindow {
  double startUs;
  double endUs;
};

// The timing of a frame's cells. Band i's row time is readout x i / rows
// after the frame time; slice j of the band starts exposure x j / cols
// before it and lasts exposure / cols. baseTimeUs is the frame time plus the
// gyro or the OIS offset.
class GridTiming {
 public:
  GridTiming(int32_t rows, int32_t cols, float readoutTimeUs, float exposureTimeUs)
      : mReadoutTimeUs(readoutTimeUs),
        mExposureTimeUs(exposureTimeUs),
        mInverseRows(1.0f / static_cast<float>(rows)),
        mInverseCols(1.0f / static_cast<float>(cols)),
        mSliceLength(exposureTimeUs * mInverseCols) {}

  float RowOffset(int64_t band) const {
    return (mReadoutTimeUs * static_cast<float>(band)) * mInverseRows;
  }
  float SliceOffset(int64_t slice) const {
    return (mExposureTimeUs * static_cast<float>(slice)) * mInverseCols;
  }
  float SliceLength() const { return mSliceLength; }

  static CellWindow Window(double baseTimeUs, float sliceOffset, float rowOffset,
                           float sliceLength) {
    const double start =
        (baseTimeUs - static_cast<double>(sliceOffset)) + static_cast<double>(rowOffset);
    return {start, start + static_cast<double>(sliceLength)};
  }
  CellWindow Window(double baseTimeUs, int64_t band, int64_t slice) const {
    return Window(baseTimeUs, SliceOffset(slice), RowOffset(band), mSliceLength);
  }

 private:
  float mReadoutTimeUs;
  float mExposureTimeUs;
  float mInverseRows;
  float mInverseCols;
  float mSliceLength;
};

// SampleRowGrid: writes each cell's gyro and OIS values at its slice start
// and end, interpolated between the samples around each time, into the
// grid. Cells whose time no sample pair spans keep their 0. Writes nothing
// unless the grid holds rows x cols (Prepare for the same counts). The pair
// lookup and, from a step that walked the samples, their order are the
// caller's choice: kSearchWhenInOrder with an unknown order finds the order
// itself. Reads the samples only.
void SampleRowGrid(RowGrid& grid, const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                   const OisInfo* oisInfo, int32_t bandHeight, int32_t sliceWidth, float oisOffset,
                   float gyroOffset, PairLookup lookup,
                   SampleOrder gyroOrder = SampleOrder::kUnknown,
                   SampleOrder oisOrder = SampleOrder::kUnknown);

}  // namespace findsharp
