/*
 * Starts without a handle and closes, on destruction, whichever one is held.
 */
#include "eyeopen/LibWrapper.h"

#include <dlfcn.h>

namespace findsharp {

LibWrapper::LibWrapper(const char* libName) : mHandle(nullptr), mLibName(libName) {}

LibWrapper::~LibWrapper() {
  if (mHandle != nullptr) dlclose(mHandle);
}

}  // namespace findsharp
