#include "diag/Log.h"
#include "eyeopen/FaceCrop.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {

bool FrameSelectHandle::FaceOK(int32_t rectW, int32_t rectH, float faceYaw, float facePitch) const {
  if (rectW < kCropSide || rectH < kCropSide) {
    FS_LOGW("input faceRect is too small!");
    return false;
  }
  // Written as "inside" tests so that a NaN angle counts as outside.
  const bool yawInside = faceYaw >= mFaceYawMin && faceYaw <= mFaceYawMax;
  const bool pitchInside = facePitch >= mFacePitchMin && facePitch <= mFacePitchMax;
  if (!yawInside || !pitchInside) {
    FS_LOGW("input face yawAngle or pitchAngle is not suitable!");
    return false;
  }
  return true;
}

}  // namespace findsharp
