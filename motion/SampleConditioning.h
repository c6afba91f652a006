// Bringing a frame's gyro and OIS samples onto the row grid.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/SamplePairs.h"

namespace findsharp {

class FrameSelectHandle;

// A cell time in microseconds truncated toward zero to signed 64 bits. Out of
// range values saturate and not-a-number gives 0, as the device's conversion
// instruction does; the plain conversion would be undefined there.
int64_t TruncateTimeUs(double timeUs);

// GyroDataProcess and OisDataProcess, with the same messages and results.
// Both walk every sample anyway and report whether the timestamps are in
// order, so that CalFrameSharpness can spare the sampling that pass.
// OIS samples that a mode leaves untouched are not walked (order unknown).
int32_t IntegrateGyroSamples(GyroInfo* gyroInfo, SampleOrder* order);
int32_t ScaleOisSamples(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY,
                        SampleOrder* order);

// FrameSelectHandle::SampleRowGrid with a choice of pair lookup and, from a
// step that walked the samples, their order; the member uses
// kSearchWhenInOrder and finds the order itself. Writes only cells of the
// grid that MalloAllBuf provided for the same rows and cols.
void SampleRowGridWith(FrameSelectHandle& handle, const ImageInfo* imageInfo,
                       const GyroInfo* gyroInfo, const OisInfo* oisInfo, int32_t bandHeight,
                       int32_t sliceWidth, float oisOffset, float gyroOffset, PairLookup lookup,
                       SampleOrder gyroOrder = SampleOrder::kUnknown,
                       SampleOrder oisOrder = SampleOrder::kUnknown);

}  // namespace findsharp
