#include <unistd.h>

#include <new>

#include "diag/Log.h"
#include "eyeopen/BlinkDetector.h"
#include "eyeopen/LibWrapper.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {

// Both steps report under the lifecycle step they belong to.
FrameSelectHandle::DetectorSetUp FrameSelectHandle::SetUpDetector(
    const FindshrpeframeInitParams* param) {
  // Without init parameters the handle works without the detector; the entry
  // point has already said so.
  if (param == nullptr) return DetectorSetUp::kNotTried;
  // A device without the detector file is normal: nothing to report.
  if (access(mLibPath.c_str(), F_OK) != 0) return DetectorSetUp::kNotTried;

  // The earlier wrapper goes first; the new one opens the library lazily.
  mLibWrapper.reset();
  mLibWrapper.reset(new (std::nothrow) LibWrapper(mLibPath.c_str()));

  BlinkInitParam initParam{};
  initParam.pAllocator = param->pAllocator;
  const int32_t rc = mLibWrapper == nullptr
                         ? LibWrapper::kMissingSymbolResult
                         : mLibWrapper->invoke<int32_t, void**, BlinkInitParam*, int32_t>(
                               kBlinkInitSymbol, &faceAttrHandle, &initParam,
                               static_cast<int32_t>(sizeof(initParam)));
  if (rc != 0) {
    FS_LOG_AS(ANDROID_LOG_WARN, "Init",
              "FaceAttributeBlinkInit failed, param:%p, param->pAllocator:%p",
              static_cast<const void*>(param), static_cast<const void*>(param->pAllocator));
    return DetectorSetUp::kFailed;
  }
  FS_LOG_AS(ANDROID_LOG_INFO, "Init", "faceAttrHandle handle init success, handle:%p",
            faceAttrHandle);
  mFaceAttrReady = true;
  return DetectorSetUp::kReady;
}

void FrameSelectHandle::ReleaseDetector() {
  if (faceAttrHandle == nullptr) return;
  // The slot is only ever filled through the wrapper; a slot set by other
  // means has nothing to call.
  if (mLibWrapper != nullptr) {
    (void)mLibWrapper->invoke<int32_t, void**>(kBlinkDeInitSymbol, &faceAttrHandle);
  }
  // Reported, not repaired: the instance belongs to the detector.
  if (faceAttrHandle != nullptr) {
    FS_LOG_AS(ANDROID_LOG_ERROR, "DeInit",
              "error! AlgoHandle is not null after FaceAttributeBlinkDeInit.");
  }
}

}  // namespace findsharp
