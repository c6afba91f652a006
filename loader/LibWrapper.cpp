// SPDX-License-Identifier: Apache-2.0
#include "loader/LibWrapper.h"

#include <dlfcn.h>

namespace findsharp {
// Opens the library on demand: a symbol lookup first asks the cache, then getHandle, which calls
// dlopen until it succeeds once and returns the kept handle from then on. The destructor pairs
// that one open with one dlclose.
LibWrapper::LibWrapper(const char* libName) : mHandle(nullptr), mLibName(libName) {}

LibWrapper::~LibWrapper() {
  if (mHandle != nullptr) dlclose(mHandle);
}

void* LibWrapper::getHandle() {
  if (mHandle != nullptr) return mHandle;
  // A stale error from someone else's call must not be reported as ours.
  (void)dlerror();
  // dlopen accepts null and returns the main program's handle, so a missing name has to be caught
  // before it.
  if (mLibName == nullptr) {
    FS_LOGE("%s(), mLibName is nullptr", __func__);
    return nullptr;
  }
  mHandle = dlopen(mLibName, RTLD_NOW);
  if (mHandle != nullptr) {
    FS_LOGI("%s(), success to load lib %s", __func__, mLibName);
  } else {
    FS_LOGE("%s(), failed to load lib %s : %s", __func__, mLibName, LoaderErrorText());
  }
  return mHandle;
}

void* LibWrapper::getSymbol(const char* name) {
  auto cached = mSymbolCache.find(name);
  if (cached != mSymbolCache.end()) return cached->second;
  void* library = getHandle();
  if (library == nullptr) return nullptr;
  void* address = dlsym(library, name);
  mSymbolCache.emplace(name, address);
  return address;
}

void LibWrapper::setLibName(const char* libName) { mLibName = libName; }

const char* LibWrapper::LoaderErrorText() {
  // Reading dlerror also clears it, so the text is fetched once and kept.
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace findsharp
