#include "diag/DumpFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diag/DebugSwitches.h"
#include "diag/Log.h"

#ifndef FINDSHARP_DUMP_DIR
#define FINDSHARP_DUMP_DIR "/data/vendor/camera/img/"
#endif

namespace findsharp {

// A constant array: nothing is constructed at library load.
const char kDumpDirectory[] = FINDSHARP_DUMP_DIR;

namespace {

// What the log shows for a null path (what the platform's printf would print,
// without handing it a null).
const char* Printable(const char* path) { return path != nullptr ? path : "(null)"; }

}  // namespace

bool IsRelativePath(const char* path) {
  if (path == nullptr || std::strstr(path, "../") != nullptr ||
      std::strstr(path, "./") != nullptr) {
    FS_LOGE("it is not absulate path");
    return true;
  }
  return false;
}

int32_t WriteFile(const char* path, const void* data, int32_t size) {
  if (!GetDebugSwitches().dumpfileEnable) {
    FS_LOGW("dump file disable");
    return 0;
  }
  if (IsRelativePath(path)) {
    FS_LOGE("file %s is Relative path", Printable(path));
    return kDumpOpenFailed;
  }
  // Checked before opening, so that a refused request leaves any existing
  // file as it was.
  if (size < 0 || (data == nullptr && size > 0)) {
    FS_LOGE("file %s refused, size = %d, data[%p]", path, size, data);
    return kDumpOpenFailed;
  }
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    const int error = errno;
    FS_LOGE("open file[%s] Error:%s!", path, std::strerror(error));
    return kDumpOpenFailed;
  }
  const size_t written =
      size > 0 ? std::fwrite(data, 1, static_cast<size_t>(size), file) : static_cast<size_t>(0);
  const int32_t writtenCount = static_cast<int32_t>(written);
  if (writtenCount != size) {
    FS_LOGE("write file Error:%s! size = %d, write = %d", path, size, writtenCount);
    std::fclose(file);
    return kDumpShortWrite;
  }
  std::fclose(file);
  FS_LOGD("wirte %s success.", path);
  return 0;
}

}  // namespace findsharp
