#include "replay/LibraryApi.h"

#include <dlfcn.h>

#include <cstdlib>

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
  if (withDetector) {
    FindshrpeframeInitParams params{};
    params.pAllocator = &gAllocator;
    mInitResult = FindsharpframeInit(&mHandle, &params, sizeof(params));
  } else {
    mInitResult = FindsharpframeInit(&mHandle, nullptr, 0);
  }
}

LibraryHandle::~LibraryHandle() {
  if (mHandle != nullptr) FindsharpframeDeinit(&mHandle);
}

}  // namespace findsharp::tool
