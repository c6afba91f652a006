// SPDX-License-Identifier: Apache-2.0
// FindsharpframeInit and FindsharpframeDeinit: creating and releasing a handle.
// The messages keep the names and lines they have always printed (FS_LOG_AT).
#include <android/log.h>

#include <memory>
#include <new>

#include <findsharpframe/findsharpframe.h>

#include "api/CallBoundary.h"
#include "diag/DebugSwitches.h"
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {
constexpr uint64_t kInitParamsSize = sizeof(FindshrpeframeInitParams);
constexpr int32_t kInitFailed = -1;

// The handle's Init: a failed allocation reports through the result ("Init
// failed!"), any other exception (the detector's) is logged first.
constexpr EntrySite kInitStep = {
    "FindsharpframeInit", "FrameSelectHandle::Init", 0, __LINE__, nullptr, 0, 0};
// The handle's DeInit: the handle is released whatever it throws.
constexpr EntrySite kDeInitStep = {"FindsharpframeDeinit", "DeInit", 112, __LINE__, nullptr, 0, 0};

// Validates a creation record. A null record is allowed: the handle then
// works without the blink detector.
bool CheckInitParam(const FindshrpeframeInitParams* param) {
  if (param == nullptr) {
    if (GetDebugSwitches().debuglogEnable) {
      FS_LOG_AT(ANDROID_LOG_DEBUG, "CheckInitParam", 19, "NOT support eyeopen select, quit");
    }
    return true;
  }
  const FindSharpAllocator* allocator = param->pAllocator;
  if (allocator == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CheckInitParam", 24, "pAllocator = %p",
              static_cast<const void*>(allocator));
    return false;
  }
  if (allocator->malloc == nullptr || allocator->free == nullptr ||
      allocator->get_ibuf == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CheckInitParam", 29, " malloc = %p, free = %p, get_ibuf = %p",
              reinterpret_cast<void*>(allocator->malloc), reinterpret_cast<void*>(allocator->free),
              reinterpret_cast<void*>(allocator->get_ibuf));
    return false;
  }
  return true;
}

// A handle, or null when its allocation (or its construction's) fails.
FrameSelectHandle* NewHandle() {
  try {
    return new FrameSelectHandle();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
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
    FS_LOG_AT(ANDROID_LOG_WARN, "FindsharpframeInit", 47, "has set property: bypass!");
    return 1;
  }
  if (handle == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeInit", 51, "handle = %p",
              static_cast<void*>(handle));
    return 0;
  }
  if (param != nullptr && sizeofParam != findsharp::kInitParamsSize) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeInit", 55,
              "param = %p, sizeofParam = %lu, sizeof(FindshrpeframeInitParams) = %lu",
              static_cast<const void*>(param), static_cast<unsigned long>(sizeofParam),
              static_cast<unsigned long>(findsharp::kInitParamsSize));
    return 0;
  }
  *handle = nullptr;
  if (!findsharp::CheckInitParam(param)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeInit", 62, "CheckInitParam failed, ret = %s",
              "RC_NullPointer");
    return 0;
  }
  std::unique_ptr<FrameSelectHandle> created(findsharp::NewHandle());
  if (created == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeInit", 73, "new failed!");
    return 0;
  }
  // The detector's set-up allocates (its symbol cache) and runs the
  // detector's own code; whatever fails there fails the creation.
  const int32_t initResult = findsharp::GuardedCall(findsharp::kInitStep, findsharp::kInitFailed,
                                                    [&]() { return created->Init(param); });
  if (initResult != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeInit", 85, "FrameSelectHandle::Init failed!");
    return 0;  // the half-built handle goes with `created`
  }
  *handle = created.release();
  return 1;
}

extern "C" int FindsharpframeDeinit(void** handle) {
  if (findsharp::GetDebugSwitches().bypass) {
    FS_LOG_AT(ANDROID_LOG_WARN, "FindsharpframeDeinit", 95, "has set property: bypass!");
    return 1;
  }
  if (findsharp::GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "FindsharpframeDeinit", 98, "Entering.");
  }
  if (handle == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeDeinit", 100, "handle = %p",
              static_cast<void*>(handle));
    return 0;
  }
  if (*handle == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeDeinit", 104, "*handle = %p", *handle);
    return 0;
  }
  std::unique_ptr<FrameSelectHandle> released(static_cast<FrameSelectHandle*>(*handle));
  // A release that fails (the detector's release could not be looked up, or
  // it threw) is logged; the handle goes anyway.
  (void)findsharp::GuardedCall(findsharp::kDeInitStep, 0, [&]() {
    released->DeInit();
    return 0;
  });
  released.reset();
  *handle = nullptr;
  if (findsharp::GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "FindsharpframeDeinit", 116, "Leaving .");
  }
  return 1;
}
