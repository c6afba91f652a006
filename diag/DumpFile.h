// SPDX-License-Identifier: Apache-2.0
// Dump files: intermediate data written to the dump directory for tuning and
// fault finding, only with the dump switch on.
#pragma once

#include <cstdint>

namespace findsharp {

// Where dumps go, with the closing slash. The directory is never created by
// the library; it must exist, be a real directory (not a link) that others
// cannot write to, and be writable for dumps to appear. Defined in one place
// so that every user sees the value the library was built with.
extern const char kDumpDirectory[];

// The path was refused or the file could not be created.
inline constexpr int32_t kDumpOpenFailed = static_cast<int32_t>(0x8000000cu);
// Not every byte reached the file (a short write or a failed close); the
// unfinished file is removed.
inline constexpr int32_t kDumpShortWrite = static_cast<int32_t>(0x8000000du);

// True (and logged) when the path is null or contains "../" or "./": dumps
// are written only to paths without relative components.
bool IsRelativePath(const char* path);

// Writes `size` bytes of `data` to `path`, replacing a regular file of that
// name; the new file has mode 0600 and appears only once complete. Returns 0
// when written or when dumping is off, kDumpOpenFailed when the path or the
// request is refused (a link, directory or other non-regular file at the
// path, a directory that is a link or writable by others) or the file cannot
// be created, kDumpShortWrite when not every byte reached the file. A failure
// leaves no file of its own and never follows a link. A negative size, or a
// null `data` with bytes to write, is refused without touching the file
// system. Allocates nothing.
int32_t WriteFile(const char* path, const void* data, int32_t size);

}  // namespace findsharp
