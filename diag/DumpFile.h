// Dump files: intermediate data written to the dump directory for tuning and
// fault finding, only with the dump switch on.
#pragma once

#include <cstdint>

namespace findsharp {

// Where dumps go, with the closing slash. The directory is never created by
// the library; it must exist and be writable for dumps to appear. Defined in
// one place so that every user sees the value the library was built with.
extern const char kDumpDirectory[];

// The path was refused or the file could not be opened.
inline constexpr int32_t kDumpOpenFailed = static_cast<int32_t>(0x8000000cu);
// Fewer bytes were written than asked for; the partial file stays.
inline constexpr int32_t kDumpShortWrite = static_cast<int32_t>(0x8000000du);

// True (and logged) when the path is null or contains "../" or "./": dumps
// are written only to paths without relative components.
bool IsRelativePath(const char* path);

// Writes `size` bytes of `data` to `path`, replacing any file of that name.
// Returns 0 when written or when dumping is off, kDumpOpenFailed when the path
// or the request is refused or the file cannot be opened, kDumpShortWrite when
// the write falls short. A negative size, or a null `data` with bytes to
// write, is refused without touching the file system.
int32_t WriteFile(const char* path, const void* data, int32_t size);

}  // namespace findsharp
