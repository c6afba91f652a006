// SPDX-License-Identifier: Apache-2.0
#include "motion/InputValidation.h"

#include <cmath>

#include "diag/Log.h"
#include "numeric/FloatLimits.h"

namespace findsharp {
namespace {

// A rate of not-a-number is no reading at all, like one below the epsilon.
bool Moving(float rate) { return std::fabs(rate) >= kFloatEpsilon; }

}  // namespace

int32_t CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                          const OisInfo* oisInfo, int32_t framesNum) {
  // framesNum - 1 as unsigned: 0 and every negative count fail with 11 and up.
  if (imageInfo == nullptr || gyroInfo == nullptr || static_cast<uint32_t>(framesNum) - 1u >= 10u) {
    FS_LOGE("imageInfo para check :imageInfo[%p] , gyroInfo[%p] , framesNum = %d is  null",
            static_cast<const void*>(imageInfo), static_cast<const void*>(gyroInfo), framesNum);
    return kGeneralFailure;
  }
  if (imageInfo->imageH < 1 || imageInfo->imageW <= 0) {
    FS_LOGE("image info error w h (%d %d)", imageInfo->imageW, imageInfo->imageH);
    return kGeneralFailure;
  }
  const SensorSample* gyroSamples = gyroInfo->data;
  if (gyroSamples == nullptr) {
    FS_LOGE("pGyroInfo->data is null");
    // Samples announced but not delivered: the frame cannot be scored.
    if (gyroInfo->num > 0) {
      return kGeneralFailure;
    }
  }
  for (int32_t i = 0; i < gyroInfo->num; ++i) {
    const SensorSample& sample = gyroSamples[i];
    if (!Moving(sample.x) && !Moving(sample.y) && !Moving(sample.z)) {
      FS_LOGE(
          "imageInfo para check gyroInfo->data[i].x=%f,gyroInfo->data[i].y=%f,"
          "gyroInfo->data[i].z =%f is zero",
          static_cast<double>(sample.x), static_cast<double>(sample.y),
          static_cast<double>(sample.z));
      return kGeneralFailure;
    }
  }
  if (oisInfo == nullptr) {
    // The pass goes on as a frame without OIS samples.
    FS_LOGD("imageInfo para check :oisInfo[%p] is null,need to judge if there are ois driver",
            static_cast<const void*>(oisInfo));
  } else if (oisInfo->data != nullptr && oisInfo->num >= 1) {
    // Sample 0 exists only when the record announces at least one.
    FS_LOGD(
        "imageInfo para check : oisInfo->data->x[0]= %f,oisInfo->data->y[0]=%f,"
        "oisInfo->data->z[0]=%f",
        static_cast<double>(oisInfo->data[0].x), static_cast<double>(oisInfo->data[0].y),
        static_cast<double>(oisInfo->data[0].z));
  }
  return 0;
}

}  // namespace findsharp
