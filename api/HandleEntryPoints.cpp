// FindsharpframeInit and FindsharpframeDeinit: creating and releasing a handle.
#include <new>

#include <findsharpframe/findsharpframe.h>

#include "diag/DebugSwitches.h"
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

constexpr uint64_t kInitParamsSize = sizeof(FindshrpeframeInitParams);

// Validates a creation record. A null record is allowed: the handle then
// works without the blink detector.
bool CheckInitParam(const FindshrpeframeInitParams* param) {
  if (param == nullptr) {
    FS_LOGD("NOT support eyeopen select, quit");
    return true;
  }
  const FindSharpAllocator* allocator = param->pAllocator;
  if (allocator == nullptr) {
    FS_LOGE("pAllocator = %p", static_cast<const void*>(allocator));
    return false;
  }
  if (allocator->malloc == nullptr || allocator->free == nullptr ||
      allocator->get_ibuf == nullptr) {
    FS_LOGE(" malloc = %p, free = %p, get_ibuf = %p", reinterpret_cast<void*>(allocator->malloc),
            reinterpret_cast<void*>(allocator->free), reinterpret_cast<void*>(allocator->get_ibuf));
    return false;
  }
  return true;
}

}  // namespace
}  // namespace findsharp

using findsharp::FrameSelectHandle;

extern "C" int FindsharpframeInit(void** handle, const FindshrpeframeInitParams* param,
                                  uint64_t sizeofParam) {
  findsharp::PrintLog(ANDROID_LOG_WARN, findsharp::kLogTag,
                      "SelectFrame without eye detect on QVL, Compiled at %s %s\n", __TIME__,
                      __DATE__);
  if (findsharp::GetDebugSwitches().bypass) {
    FS_LOGW("has set property: bypass!");
    return 1;
  }
  if (handle == nullptr) {
    FS_LOGE("handle = %p", static_cast<void*>(handle));
    return 0;
  }
  if (param != nullptr && sizeofParam != findsharp::kInitParamsSize) {
    FS_LOGE("param = %p, sizeofParam = %lu, sizeof(FindshrpeframeInitParams) = %lu",
            static_cast<const void*>(param), static_cast<unsigned long>(sizeofParam),
            static_cast<unsigned long>(findsharp::kInitParamsSize));
    return 0;
  }
  *handle = nullptr;
  if (!findsharp::CheckInitParam(param)) {
    FS_LOGE("CheckInitParam failed, ret = %s", "RC_NullPointer");
    return 0;
  }
  // Construction allocates the detector path too; no exception may leave here.
  FrameSelectHandle* created = nullptr;
  try {
    created = new FrameSelectHandle();
  } catch (const std::bad_alloc&) {
    created = nullptr;
  }
  if (created == nullptr) {
    FS_LOGE("new failed!");
    return 0;
  }
  // The detector binding allocates (its symbol cache); an allocation that
  // fails there fails the creation rather than escaping to the caller.
  int32_t initResult = 0;
  try {
    initResult = created->Init(param);
  } catch (const std::bad_alloc&) {
    initResult = -1;
  }
  if (initResult != 0) {
    FS_LOGE("FrameSelectHandle::Init failed!");
    delete created;
    return 0;
  }
  *handle = created;
  return 1;
}

extern "C" int FindsharpframeDeinit(void** handle) {
  if (findsharp::GetDebugSwitches().bypass) {
    FS_LOGW("has set property: bypass!");
    return 1;
  }
  FS_LOGD("Entering.");
  if (handle == nullptr) {
    FS_LOGE("handle = %p", static_cast<void*>(handle));
    return 0;
  }
  if (*handle == nullptr) {
    FS_LOGE("*handle = %p", *handle);
    return 0;
  }
  auto* frameSelect = static_cast<FrameSelectHandle*>(*handle);
  try {
    frameSelect->DeInit();
  } catch (const std::bad_alloc&) {
    // The detector's release could not be looked up; the handle goes anyway.
    FS_LOGE("DeInit failed: out of memory");
  }
  delete frameSelect;
  *handle = nullptr;
  FS_LOGD("Leaving .");
  return 1;
}
