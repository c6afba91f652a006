// SPDX-License-Identifier: Apache-2.0
// The input check of every pass.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "diag/ResultCodes.h"

namespace findsharp {

// Whether a frame's records can be scored: both records present, framesNum
// from 1 to 10, a frame of at least 1 x 1 pixels, gyro samples delivered when
// announced and none of them all-zero. oisInfo may be null. Reads the
// records only; returns 0, or the general failure code after logging what
// failed.
int32_t CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                          const OisInfo* oisInfo, int32_t framesNum);

}  // namespace findsharp
