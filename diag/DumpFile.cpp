// SPDX-License-Identifier: Apache-2.0
// The lines print the "[Function.line]" prefixes they always have printed
// (FS_LOG_AT): device-side log readers key on them. Lines added later take
// numbers beside the step they report.
#include "diag/DumpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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

// Dumps hold camera frames: readable by their owner only.
constexpr mode_t kDumpFileMode = 0600;

// Temporary names taken by someone else before the writer gives up.
constexpr int kTemporaryNameAttempts = 16;

// What the log shows for a null path (what the platform's printf would print,
// without handing it a null).
const char* Printable(const char* path) { return path != nullptr ? path : "(null)"; }

// Closes a descriptor when the scope ends, unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return mFd; }
  // Closes now and reports the result: the last chance to hear of a failed write.
  int Close() {
    const int result = ::close(mFd);
    mFd = -1;
    return result;
  }

 private:
  int mFd;
};

// The directory part and the name of a dump path. A path without a slash
// names a file in the working directory. Fixed buffers: a dump never
// allocates, so that it cannot fail the processing under memory pressure.
struct SplitPath {
  char directory[PATH_MAX];
  const char* name;
};

bool Split(const char* path, SplitPath* split) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(split->directory, ".");
    split->name = path;
  } else if (slash == path) {
    std::strcpy(split->directory, "/");
    split->name = slash + 1;
  } else {
    const size_t length = static_cast<size_t>(slash - path);
    if (length >= sizeof(split->directory)) return false;
    std::memcpy(split->directory, path, length);
    split->directory[length] = '\0';
    split->name = slash + 1;
  }
  return split->name[0] != '\0';
}

// Opens the dump directory without following a link in its last component
// and checks that it is a directory that only its owner (and group) can write
// to: anybody else could plant links or swap files under the dump names.
// Returns the descriptor, or -1 after logging why.
int OpenDumpDirectory(const char* path, const char* directory) {
  const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 54, "open file[%s] Error:%s!", path,
              std::strerror(error));
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IWOTH) != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 50,
              "file %s refused: its directory is not a directory only its owner can write to",
              path);
    ::close(fd);
    return -1;
  }
  return fd;
}

// A hidden name in the dump directory that nothing else uses, created
// exclusively: ".<name>.<pid>.<sequence>.part", at most NAME_MAX bytes.
using TemporaryName = char[NAME_MAX + 1];

int CreateTemporary(int directory, const char* name, TemporaryName temporary) {
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const int length = std::snprintf(temporary, sizeof(TemporaryName), ".%s.%ld.%u.part", name,
                                     static_cast<long>(::getpid()),
                                     sequence.fetch_add(1, std::memory_order_relaxed));
    if (length < 0 || static_cast<size_t>(length) >= sizeof(TemporaryName)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = ::openat(directory, temporary,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDumpFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes all bytes, going on after partial writes and interruptions.
// Returns the count written.
size_t WriteAll(int fd, const char* data, size_t size) {
  size_t written = 0;
  while (written < size) {
    const ssize_t step = ::write(fd, data + written, size - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (step == 0) {
      errno = ENOSPC;
      break;
    }
    written += static_cast<size_t>(step);
  }
  return written;
}

}  // namespace

bool IsRelativePath(const char* path) {
  if (path == nullptr || std::strstr(path, "../") != nullptr ||
      std::strstr(path, "./") != nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "IsRelativePath", 30, "it is not absulate path");
    return true;
  }
  return false;
}

// The bytes go to a fresh file of a temporary name in the dump directory,
// created exclusively, never through a link, and with kDumpFileMode; only a
// file whose every byte was written and that closed cleanly is renamed to
// the final name. A link, a directory or any other non-regular file at the
// final name is refused and left as it is; a regular file there is replaced.
// A failed dump leaves no file of its own behind.
int32_t WriteFile(const char* path, const void* data, int32_t size) {
  if (!GetDebugSwitches().dumpfileEnable) {
    FS_LOG_AT(ANDROID_LOG_WARN, "WriteFile", 38, "dump file disable");
    return 0;
  }
  if (IsRelativePath(path)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 42, "file %s is Relative path", Printable(path));
    return kDumpOpenFailed;
  }
  // Checked before opening, so that a refused request leaves any existing
  // file as it was.
  if (size < 0 || (data == nullptr && size > 0)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 48, "file %s refused, size = %d, data[%p]", path,
              size, data);
    return kDumpOpenFailed;
  }
  SplitPath split;
  if (!Split(path, &split)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 49,
              "file %s refused: the path names no file or is too long", path);
    return kDumpOpenFailed;
  }
  Descriptor directory(OpenDumpDirectory(path, split.directory));
  if (directory.Get() < 0) {
    return kDumpOpenFailed;
  }
  struct stat existing;
  if (::fstatat(directory.Get(), split.name, &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(existing.st_mode)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 51,
              "file %s refused: it exists and is not a regular file", path);
    return kDumpOpenFailed;
  }
  TemporaryName temporary;
  Descriptor file(CreateTemporary(directory.Get(), split.name, temporary));
  if (file.Get() < 0) {
    const int error = errno;
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 54, "open file[%s] Error:%s!", path,
              std::strerror(error));
    return kDumpOpenFailed;
  }
  auto discard = [&]() {
    if (::unlinkat(directory.Get(), temporary, 0) != 0) {
      const int error = errno;
      FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 65, "remove file[%s/%s] Error:%s!", split.directory,
                temporary, std::strerror(error));
    }
  };
  const size_t written =
      WriteAll(file.Get(), static_cast<const char*>(data), static_cast<size_t>(size));
  const int32_t writtenCount = static_cast<int32_t>(written);
  if (writtenCount != size) {
    const int error = errno;
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 61, "write file Error:%s! size = %d, write = %d",
              path, size, writtenCount);
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 62, "write file[%s] Error:%s!", path,
              std::strerror(error));
    file.Close();
    discard();
    return kDumpShortWrite;
  }
  if (file.Close() != 0) {
    const int error = errno;
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 63, "close file[%s] Error:%s!", path,
              std::strerror(error));
    discard();
    return kDumpShortWrite;
  }
  if (::renameat(directory.Get(), temporary, directory.Get(), split.name) != 0) {
    const int error = errno;
    FS_LOG_AT(ANDROID_LOG_ERROR, "WriteFile", 64, "rename file[%s] Error:%s!", path,
              std::strerror(error));
    discard();
    return kDumpOpenFailed;
  }
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "WriteFile", 66, "wirte %s success.", path);
  }
  return 0;
}

}  // namespace findsharp
