// SPDX-License-Identifier: Apache-2.0
#include <android/log.h>
#include <unistd.h>

#include <new>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "eyeopen/BlinkDetector.h"
#include "eyeopen/Detector.h"

namespace findsharp {

// Set-up and release report under the lifecycle step they belong to.
DetectorSession::SetUp DetectorSession::SetUpDetector(const FindshrpeframeInitParams* param) {
  // Without init parameters the handle works without the detector; the entry
  // point has already said so.
  if (param == nullptr) return SetUp::kNotTried;
  // A device without the detector file is normal: nothing to report.
  if (access(mLibPath.c_str(), F_OK) != 0) return SetUp::kNotTried;

  // The earlier binding goes first; the new one opens the library lazily.
  mDetector.reset();
  mDetector.reset(new (std::nothrow) Detector(mLibPath.c_str()));

  BlinkInitParam initParam{};
  initParam.pAllocator = param->pAllocator;
  const int32_t rc =
      mDetector == nullptr
          ? kDetectorFailure
          : mDetector->Init(&mInstance, &initParam, static_cast<int32_t>(sizeof(initParam)));
  if (rc != 0) {
    FS_LOG_AT(ANDROID_LOG_WARN, "Init", 33,
              "FaceAttributeBlinkInit failed, param:%p, param->pAllocator:%p",
              static_cast<const void*>(param), static_cast<const void*>(param->pAllocator));
    return SetUp::kFailed;
  }
  FS_LOG_AT(ANDROID_LOG_INFO, "Init", 38, "faceAttrHandle handle init success, handle:%p",
            mInstance);
  mReady = true;
  return SetUp::kReady;
}

void DetectorSession::ReleaseDetector() {
  if (mInstance == nullptr) return;
  // The slot is only ever filled through the binding; a slot set by other
  // means has nothing to call.
  if (mDetector != nullptr) {
    (void)mDetector->DeInit(&mInstance);
  }
  // Reported, not repaired: the instance belongs to the detector.
  if (mInstance != nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "DeInit", 53,
              "error! AlgoHandle is not null after FaceAttributeBlinkDeInit.");
  }
}

int32_t DetectorSession::DoEyeOpenDetect(uint8_t* grey, int32_t width, int32_t height,
                                         int32_t cropCount, int32_t frameNo) {
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "DoEyeOpenDetect", 157, "start process of open eye detect So");
  }

  // Everything the detector may look at starts zeroed, so that nothing of the
  // stack leaks to it and no result slot it leaves alone counts as open.
  BlinkResult results[kBlinkMaxResults] = {};
  uint8_t workBlock[kBlinkWorkBlockBytes] = {};
  BlinkImage image = {};
  image.crops = grey;
  image.cropBytes = static_cast<int64_t>(width) * height * cropCount;
  image.width = width;
  image.height = height;
  image.strideWidth = width;
  image.strideHeight = height;
  image.channels = kBlinkImageChannels;
  image.format = kBlinkImageFormat;
  BlinkProcessParam process = {};
  process.results = results;
  process.workBlock = workBlock;
  process.image = &image;
  process.cropCount = cropCount;
  process.frameNo = frameNo;

  const int32_t rc =
      mDetector == nullptr
          ? kDetectorFailure
          : mDetector->Process(mInstance, &process, static_cast<int32_t>(sizeof(process)));
  if (rc != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "DoEyeOpenDetect", 185, "FaceAttributeProcess Fail");
    return 0;
  }

  // Never more entries than the array holds, whatever the crop count says.
  const int32_t readable = cropCount < kBlinkMaxResults ? cropCount : kBlinkMaxResults;
  int32_t eyeOpenNum = 0;
  for (int32_t i = 0; i < readable; ++i) {
    if (results[i].eyeState == kBlinkEyesOpen) {
      ++eyeOpenNum;
    }
  }
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "DoEyeOpenDetect", 197,
              "end DoEyeOpenDetect and success, faceNum = %d, EyeOpenNum = %d", cropCount,
              eyeOpenNum);
  }
  return eyeOpenNum;
}

}  // namespace findsharp
