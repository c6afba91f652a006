// Binds one outside shared library lazily and resolves its symbols through a
// cache.
#pragma once

#include <map>
#include <string>

namespace findsharp {

class LibWrapper {
 public:
  // Keeps the pointer, not a copy: the owner keeps the string alive.
  explicit LibWrapper(const char* libName);
  virtual ~LibWrapper();
  LibWrapper(const LibWrapper&) = delete;
  LibWrapper& operator=(const LibWrapper&) = delete;

 private:
  void* mHandle;
  const char* mLibName;
  std::map<std::string, void*> mSymbolCache;
};

}  // namespace findsharp
