// SPDX-License-Identifier: Apache-2.0
// Opening the files that the tool reads. Every one is outside input: a path
// may name a FIFO, a device or a folder, and reading it must neither block nor
// run away with memory. A file is opened without blocking, checked with
// fstat on the open descriptor (so that nothing can be swapped in between)
// to be a regular file of an accepted size, and only then read.
#pragma once

#include <cstdint>
#include <string>

namespace findsharp::tool {

// An open regular file; the descriptor is closed on destruction.
class RegularFile {
 public:
  // InputError (naming path) when the file is missing, unreadable, not a
  // regular file or larger than maxBytes.
  RegularFile(const std::string& path, uint64_t maxBytes);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  uint64_t size() const { return mSize; }
  // Reads exactly size bytes from the start; InputError when the file
  // changed size or could not be read.
  void ReadAll(void* buffer, uint64_t size) const;
  // Reads exactly size bytes from offset.
  void ReadAt(void* buffer, uint64_t offset, uint64_t size) const;

 private:
  std::string mPath;
  int mFd = -1;
  uint64_t mSize = 0;
};

// Why path cannot be read as a regular file: "missing", "a folder, not a
// regular file", ...; empty when it can (the size is not checked).
std::string RegularFileProblem(const std::string& path);

// Reads a whole regular file of at most maxBytes.
std::string ReadWholeFile(const std::string& path, uint64_t maxBytes);

}  // namespace findsharp::tool
