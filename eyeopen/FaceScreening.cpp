// SPDX-License-Identifier: Apache-2.0
#include "eyeopen/FaceScreening.h"

#include <android/log.h>

#include "diag/Log.h"
#include "eyeopen/FaceCrop.h"

namespace findsharp {

bool FaceOK(const FaceLimits& limits, int32_t rectW, int32_t rectH, float faceYaw,
            float facePitch) {
  // Also catches boxes clipped away to a zero or negative size; 224 itself passes.
  if (rectW < kCropSide || rectH < kCropSide) {
    FS_LOG_AT(ANDROID_LOG_WARN, "FaceOK", 9, "input faceRect is too small!");
    return false;
  }
  // Written as "inside" tests so that a NaN angle counts as outside.
  const bool yawInside = faceYaw >= limits.yawMin && faceYaw <= limits.yawMax;
  // Both ends count as inside.
  const bool pitchInside = facePitch >= limits.pitchMin && facePitch <= limits.pitchMax;
  if (!yawInside || !pitchInside) {
    FS_LOG_AT(ANDROID_LOG_WARN, "FaceOK", 16, "input face yawAngle or pitchAngle is not suitable!");
    return false;
  }
  return true;
}

}  // namespace findsharp
