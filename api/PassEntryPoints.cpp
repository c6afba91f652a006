// FindsharpframeProcess and FindsharpframeProcessSencond: the first and the
// second pass as the caller sees them.
#include <sys/time.h>

#include <new>

#include <findsharpframe/findsharpframe.h>

#include "diag/Log.h"
#include "diag/Timing.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

// Runs a pass so that nothing thrown inside it (an allocation of the tuning
// document or of the burst's records) reaches the caller: such a pass has
// failed and answers like any other failure.
template <typename Pass>
int32_t RunPass(const char* reporter, const char* passName, Pass&& pass) noexcept {
  try {
    return pass();
  } catch (const std::bad_alloc&) {
    FS_LOG_AS(ANDROID_LOG_ERROR, reporter, "%s failed: out of memory", passName);
  } catch (...) {
    FS_LOG_AS(ANDROID_LOG_ERROR, reporter, "%s failed: unexpected exception", passName);
  }
  return kNoFrame;
}

}  // namespace
}  // namespace findsharp

using findsharp::FrameSelectHandle;

extern "C" int FindsharpframeProcess(void* handle, const char* xmlPath, ImageInfo* imageInfo,
                                     GyroInfo* gyroInfo, OisInfo* oisInfo, int framesNum,
                                     FindSharpAlgoInfo* pFindSharpAlgoInfo) {
  if (oisInfo == nullptr || handle == nullptr || imageInfo == nullptr || gyroInfo == nullptr ||
      xmlPath == nullptr || framesNum < 2) {
    FS_LOGE(
        "handle = %p , imageInfo[%p] , gyroInfo[%p] , framesNum = %d, pOisInfo = %p, xmlPath = "
        "%p,pFindSharpAlgoInfo =%p",
        handle, static_cast<void*>(imageInfo), static_cast<void*>(gyroInfo), framesNum,
        static_cast<void*>(oisInfo), static_cast<const void*>(xmlPath),
        static_cast<void*>(pFindSharpAlgoInfo));
    FS_LOGE("oisInfo[%p] error,need to judge if  there are ois driver",
            static_cast<void*>(oisInfo));
    return 0;
  }
  auto* frameSelect = static_cast<FrameSelectHandle*>(handle);
  timeval start;
  timeval end;
  gettimeofday(&start, nullptr);
  const int32_t result = findsharp::RunPass(__func__, "Findsharpframe", [&]() {
    return frameSelect->Findsharpframe(xmlPath, imageInfo, gyroInfo, oisInfo, framesNum,
                                       pFindSharpAlgoInfo);
  });
  gettimeofday(&end, nullptr);
  if (result == findsharp::kNoFrame) {
    FS_LOGW("frame select fail");
  }
  FS_LOG_ALGOTIME("Findsharpframe", findsharp::ElapsedMilliseconds(start, end));
  return result;
}

extern "C" int FindsharpframeProcessSencond(void* handle, FindSharpProcessParam* pProcessParam) {
  if (handle == nullptr || pProcessParam == nullptr || pProcessParam->processInput == nullptr ||
      pProcessParam->processOutput == nullptr || pProcessParam->processInput->xmlPath == nullptr) {
    FS_LOGE("handle = %p , pProcessParam= %p", handle, static_cast<void*>(pProcessParam));
    return 0;
  }
  auto* frameSelect = static_cast<FrameSelectHandle*>(handle);
  timeval start;
  timeval end;
  gettimeofday(&start, nullptr);
  const int32_t result = findsharp::RunPass(__func__, "FindsharpframeCal", [&]() {
    return frameSelect->FindsharpframeCal(pProcessParam);
  });
  gettimeofday(&end, nullptr);
  if (result == findsharp::kNoFrame) {
    FS_LOGW("frame select sencond fail");
  }
  FS_LOG_ALGOTIME("FindsharpframeCal", findsharp::ElapsedMilliseconds(start, end));
  return result;
}
