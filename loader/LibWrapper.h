// SPDX-License-Identifier: Apache-2.0
// The shared-library loader: binds one library lazily, symbols via a cache.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "diag/Log.h"
#include "diag/ResultCodes.h"

namespace findsharp {
class LibWrapper {
 public:
  // What invoke returns for an int-like call whose symbol cannot be had; every
  // caller treats it like a nonzero return code of the outside library.
  static constexpr int32_t kMissingSymbolResult = kDetectorFailure;

  // Keeps the pointer, not a copy: the owner keeps the string alive; nothing
  // is opened until the first symbol lookup.
  explicit LibWrapper(const char* libName);
  // Closes the library if it was ever opened; logs nothing.
  virtual ~LibWrapper();
  LibWrapper(const LibWrapper&) = delete;
  LibWrapper& operator=(const LibWrapper&) = delete;

  // The open library, opened on first use; null while it cannot be opened, and
  // every later call tries again.
  void* getHandle();

  // The named symbol's address, null when unavailable. An address once
  // resolved, null included, is answered from the cache without dlsym; a
  // library that cannot be opened caches nothing.
  void* getSymbol(const char* name);

  // Calls the named function with the call site's result and argument types.
  // A missing symbol is logged and gives the failure value of Result.
  template <typename Result, typename... Args>
  Result invoke(const char* name, Args... args);

  // Replaces the path pointer only: an open library stays open.
  void setLibName(const char* libName);

 private:
  // dlerror() may have nothing to say; never hand null to a %s.
  static const char* LoaderErrorText();

  template <typename Result>
  static Result MissingSymbolResult();

  void* mHandle;
  const char* mLibName;
  std::map<std::string, void*, std::less<>> mSymbolCache;
};

template <typename Result>
Result LibWrapper::MissingSymbolResult() {
  if constexpr (std::is_void_v<Result>) {
    return;
  } else if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else {
    static_assert(std::is_integral_v<Result> && !std::is_same_v<Result, bool> &&
                      sizeof(Result) >= sizeof(int32_t),
                  "invoke needs a failure value for this result type");
    return static_cast<Result>(kMissingSymbolResult);
  }
}

template <typename Result, typename... Args>
Result LibWrapper::invoke(const char* name, Args... args) {
  void* address = getSymbol(name);
  if (address == nullptr) {
    FS_LOGE("%s(), failed to load sym %s : %s", __func__, name, LoaderErrorText());
    return MissingSymbolResult<Result>();
  }
  using Function = Result (*)(Args...);
  return reinterpret_cast<Function>(address)(args...);
}

// LibWrapper::invoke with the result and parameter types of a function
// pointer type, so that the compiler checks each call against the library's
// interface: CallAs<BlinkInitFunction>(library, kBlinkInitSymbol, ...).
template <typename Function>
struct CallTypes;

template <typename Result, typename... Params>
struct CallTypes<Result (*)(Params...)> {
  static Result Call(LibWrapper& library, const char* name, Params... args) {
    return library.invoke<Result, Params...>(name, args...);
  }
};

template <typename Function, typename... Args>
auto CallAs(LibWrapper& library, const char* name, Args&&... args) {
  return CallTypes<Function>::Call(library, name, std::forward<Args>(args)...);
}

}  // namespace findsharp
