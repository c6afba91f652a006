// SPDX-License-Identifier: Apache-2.0
// The eye-open step of a frame: face crops from its RAW data, handed to the
// blink detector.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "eyeopen/Detector.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/GreyCrops.h"

namespace findsharp {

// One frame as the eye-open step reads it (all of it the caller's, read
// only): the frame description, faceNum faces with their angles, the packed
// RAW buffer (imageH rows of imageW x rawBit / 8 bytes) and its layout.
struct EyeOpenFrame {
  const ImageInfo* imageInfo;
  int32_t faceNum;
  const FaceRect* faceRect;
  const FaceAngle* faceAngle;
  const uint8_t* buffer;
  int32_t rawBit;
  int32_t bayerPattern;
  int32_t frameCounter;                  // frames received so far: dump names, debug line
  const CalibrationValues* calibration;  // shown in the debug line
};

// CalcFrameEyeOpen: crops the faces that the limits accept into `crops`
// (faceNum zero-filled slots) and returns how many of them the detector finds
// with open eyes (0 without a crop, or when the detector's call fails), or
// kNoFrame when the crop buffer cannot be had and the detection cannot run.
// With the dump switch on, writes the RAW frame and the crop buffer to dump
// files. May throw std::bad_alloc (the detector's symbol lookup).
int32_t CalcFrameEyeOpen(DetectorSession& detector, const FaceLimits& limits, GreyCrops& crops,
                         const EyeOpenFrame& frame);

}  // namespace findsharp
