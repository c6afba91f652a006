// SPDX-License-Identifier: Apache-2.0
// Which faces are turned into crops for the blink detector.
#pragma once

#include <cstdint>

namespace findsharp {

// The angles, in degrees, of the faces that are screened in.
struct FaceLimits {
  float yawMin = -40.0f;
  float yawMax = 40.0f;
  float pitchMin = -30.0f;
  float pitchMax = 30.0f;
};

// FaceOK: whether a face whose aligned box is rectW x rectH pixels, turned
// by these angles, makes a crop. False (logged at WARN) for a box smaller
// than the crop in either direction, and for an angle outside the limits or
// not a number.
bool FaceOK(const FaceLimits& limits, int32_t rectW, int32_t rectH, float faceYaw, float facePitch);

}  // namespace findsharp
