// SPDX-License-Identifier: Apache-2.0
#include "replay/LibraryApi.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

// The detector may ask for image buffers through the table; the tool has none.
void NoImageBuffer() {}

FindSharpAllocator gAllocator = {&std::malloc, nullptr, &std::free, &NoImageBuffer};

template <typename Function>
Function Lookup(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

LibraryEntryPoints Resolve() {
  LibraryEntryPoints functions;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FindsharpframeInit), &info) == 0 ||
      info.dli_fname == nullptr) {
    return functions;
  }
  functions.libraryPath = info.dli_fname;
  // Already loaded as the tool's dependency: this only gives its handle.
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return functions;
  functions.process = Lookup<decltype(functions.process)>(library, "FindsharpframeProcess");
  functions.processSecond =
      Lookup<decltype(functions.processSecond)>(library, "FindsharpframeProcessSencond");
  functions.processWithEyeOpen =
      Lookup<decltype(functions.processWithEyeOpen)>(library, "FindsharpframeProcessWithEyeOpen");
  // The library stays loaded for the life of the process; the reference that
  // dlopen added is dropped at once.
  dlclose(library);
  return functions;
}

}  // namespace

const LibraryEntryPoints& LibraryFunctions() {
  static const LibraryEntryPoints functions = Resolve();
  return functions;
}

LibraryHandle::LibraryHandle(bool withDetector) {
  BeginCall();
  if (withDetector) {
    FindshrpeframeInitParams params{};
    params.pAllocator = &gAllocator;
    mInitResult = FindsharpframeInit(&mHandle, &params, sizeof(params));
  } else {
    mInitResult = FindsharpframeInit(&mHandle, nullptr, 0);
  }
  if (mHandle != nullptr) return;
  // FindsharpframeInit returns 1 without a handle only under the bypass
  // switch; 0 when the creation failed, the cause in its ERROR lines.
  const std::vector<std::string>& errors = Collected().errors;
  if (mInitResult == 1) {
    mNoHandleReason = "the library's bypass switch is on: it creates no handle";
  } else if (errors.empty()) {
    mNoHandleReason =
        "FindsharpframeInit failed (returned " + std::to_string(mInitResult) + ", nothing logged)";
  } else {
    std::string joined;
    for (const std::string& error : errors) joined += (joined.empty() ? "" : "; ") + error;
    mNoHandleReason = "FindsharpframeInit failed: " + joined;
  }
}

LibraryHandle::~LibraryHandle() {
  if (mHandle != nullptr) FindsharpframeDeinit(&mHandle);
}

}  // namespace findsharp::tool
