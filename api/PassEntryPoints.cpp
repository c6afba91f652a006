// SPDX-License-Identifier: Apache-2.0
// FindsharpframeProcess and FindsharpframeProcessSencond: the first and the
// second pass as the caller sees them. The messages keep the names and lines
// they have always printed (FS_LOG_AT).
#include <android/log.h>

#include <findsharpframe/findsharpframe.h>

#include "api/CallBoundary.h"
#include "api/FramePasses.h"
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

// Guards the C interface of the first and second pass: it refuses unusable arguments, casts the
// opaque handle back to FrameSelectHandle and runs the pass inside GuardedCall. An exception in a
// pass therefore reaches the caller as 255, while refused arguments give 0. The handle must be one
// that FindsharpframeInit produced, as the cast cannot check it.
constexpr EntrySite kFirstPass = {
    "FindsharpframeProcess", "Findsharpframe", 24, 26, "frame select fail", 61, 63};
// The second pass returns 0 when it completes, so its warning for 255 marks a failed check or an
// exception, not a burst still waiting for frames.
constexpr EntrySite kSecondPass = {"FindsharpframeProcessSencond",
                                   "FindsharpframeCal",
                                   24,
                                   26,
                                   "frame select sencond fail",
                                   82,
                                   84};

}  // namespace
}  // namespace findsharp

using findsharp::FrameSelectHandle;

extern "C" int FindsharpframeProcess(void* handle, const char* xmlPath, ImageInfo* imageInfo,
                                     GyroInfo* gyroInfo, OisInfo* oisInfo, int framesNum,
                                     FindSharpAlgoInfo* pFindSharpAlgoInfo) {
  // A burst needs at least two frames, so framesNum 1 is refused and 2 is accepted.
  // pFindSharpAlgoInfo is logged but not tested, because null only means that the calibration is
  // not wanted.
  if (oisInfo == nullptr || handle == nullptr || imageInfo == nullptr || gyroInfo == nullptr ||
      xmlPath == nullptr || framesNum < 2) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeProcess", 41,
              "handle = %p , imageInfo[%p] , gyroInfo[%p] , framesNum = %d, pOisInfo = %p, "
              "xmlPath = %p,pFindSharpAlgoInfo =%p",
              handle, static_cast<void*>(imageInfo), static_cast<void*>(gyroInfo), framesNum,
              static_cast<void*>(oisInfo), static_cast<const void*>(xmlPath),
              static_cast<void*>(pFindSharpAlgoInfo));
    // Printed on every refusal, whichever argument caused it.
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeProcess", 47,
              "oisInfo[%p] error,need to judge if  there are ois driver",
              static_cast<void*>(oisInfo));
    return 0;
  }
  auto* frameSelect = static_cast<FrameSelectHandle*>(handle);
  return findsharp::GuardedCall(findsharp::kFirstPass, findsharp::kNoFrame, [&]() {
    return findsharp::Findsharpframe(*frameSelect, xmlPath, imageInfo, gyroInfo, oisInfo, framesNum,
                                     pFindSharpAlgoInfo);
  });
}

extern "C" int FindsharpframeProcessSencond(void* handle, FindSharpProcessParam* pProcessParam) {
  // The order of the tests matters: xmlPath is read through processInput, which is read through
  // pProcessParam, so each pointer is tested before it is followed.
  if (handle == nullptr || pProcessParam == nullptr || pProcessParam->processInput == nullptr ||
      pProcessParam->processOutput == nullptr || pProcessParam->processInput->xmlPath == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeProcessSencond", 70,
              "handle = %p , pProcessParam= %p", handle, static_cast<void*>(pProcessParam));
    return 0;
  }
  auto* frameSelect = static_cast<FrameSelectHandle*>(handle);
  return findsharp::GuardedCall(findsharp::kSecondPass, findsharp::kNoFrame, [&]() {
    return findsharp::FindsharpframeCal(*frameSelect, pProcessParam);
  });
}
