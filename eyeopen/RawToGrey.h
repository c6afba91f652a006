// SPDX-License-Identifier: Apache-2.0
// Grey face crops for the blink detector, straight from a packed RAW frame.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "eyeopen/FaceScreening.h"

namespace findsharp {

// RawDataPreProcess: converts the faces that FaceOK accepts into kCropSide
// x kCropSide grey crops, one after another in grey (room for faceNum
// crops), and returns how many it wrote. bayerPattern 0..3 is a Bayer frame
// (10 or 12 bits), 5..8 a quad-Bayer one; any other pattern makes no crops
// (logged). raw holds imageH rows of imageW x rawBit / 8 bytes; faceRect
// and faceAngle hold faceNum entries, and the first face's faceRoll (0..3)
// turns every crop. Reads the frame and the faces only.
int32_t RawDataPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                          int32_t imageH, int32_t rawBit, int32_t bayerPattern, int32_t faceNum,
                          const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey);

// The three conversions RawDataPreProcess chooses from, with the same rules.
int32_t BinRawPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                         int32_t imageH, int32_t rawBit, int32_t bayerPattern, int32_t faceNum,
                         const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey);
int32_t QuaRaw12BitPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                              int32_t imageH, int32_t bayerPattern, int32_t faceNum,
                              const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey);
int32_t QuaRaw10BitPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                              int32_t imageH, int32_t bayerPattern, int32_t faceNum,
                              const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey);

}  // namespace findsharp
