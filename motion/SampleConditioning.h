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

// FrameSelectHandle::SampleRowGrid with a choice of pair lookup; the member
// uses kSearchWhenIncreasing. Writes only cells of the grid that MalloAllBuf
// provided for the same rows and cols.
void SampleRowGridWith(FrameSelectHandle& handle, const ImageInfo* imageInfo,
                       const GyroInfo* gyroInfo, const OisInfo* oisInfo, int32_t bandHeight,
                       int32_t sliceWidth, float oisOffset, float gyroOffset, PairLookup lookup);

}  // namespace findsharp
