// SPDX-License-Identifier: Apache-2.0
#include "burst/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "burst/InputError.h"

namespace findsharp::tool {
namespace {

// Gives the tool bounded reads of regular files. RegularFileProblem only returns a text, empty
// when nothing is wrong, while RegularFile throws an InputError carrying the path. Its constructor
// settles type and size before any byte is read; ReadWholeFile allocates from that recorded size,
// and both read methods end in the loop of ReadAt, which fills the whole request or throws.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

std::string OpenProblem(int error) {
  if (error == ENOENT) return "cannot open: missing (no such file)";
  return std::string("cannot open: ") + std::strerror(error);
}

}  // namespace

std::string RegularFileProblem(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes and a dangling one is reported
  // as missing.
  if (stat(path.c_str(), &info) != 0) return OpenProblem(errno);
  if (!S_ISREG(info.st_mode)) return KindOf(info.st_mode) + ", not a regular file";
  return "";
}

RegularFile::RegularFile(const std::string& path, uint64_t maxBytes) : mPath(path) {
  // stat first: opening some devices has effects of its own.
  const std::string problem = RegularFileProblem(path);
  if (!problem.empty()) throw InputError(path, 0, "", problem);
  // O_NONBLOCK: should a FIFO take the file's place after the check, the
  // open returns at once and fstat refuses it.
  mFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (mFd < 0) throw InputError(path, 0, "", OpenProblem(errno));
  struct stat info {};
  if (fstat(mFd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string kind = fstat(mFd, &info) == 0 ? KindOf(info.st_mode) : "unknown";
    // A constructor that throws never gets its destructor run, so the descriptor has to be closed
    // here and in the size check below.
    close(mFd);
    mFd = -1;
    throw InputError(path, 0, "", kind + ", not a regular file");
  }
  mSize = static_cast<uint64_t>(info.st_size);
  if (mSize > maxBytes) {
    close(mFd);
    mFd = -1;
    throw InputError(path, 0, "",
                     "file of " + std::to_string(mSize) + " bytes is larger than the " +
                         std::to_string(maxBytes) + " bytes accepted");
  }
}

RegularFile::~RegularFile() {
  if (mFd >= 0) close(mFd);
}

void RegularFile::ReadAll(void* buffer, uint64_t size) const { ReadAt(buffer, 0, size); }

void RegularFile::ReadAt(void* buffer, uint64_t offset, uint64_t size) const {
  char* at = static_cast<char*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    // pread may deliver less than asked, so each pass requests only the rest: of 1000 bytes at
    // offset 0, a first result of 600 leaves 400 at offset 600.
    const ssize_t got =
        pread(mFd, at + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw InputError(mPath, 0, "", std::string("cannot read: ") + std::strerror(errno));
    }
    // Zero means end of file with bytes still owed; without the throw the loop would never end.
    // With offset 100, size 50 and a file cut to 120 bytes, the message says 120 of 150.
    if (got == 0) {
      throw InputError(mPath, 0, "",
                       "ended after " + std::to_string(offset + done) + " of its " +
                           std::to_string(offset + size) + " bytes (changed while being read?)");
    }
    done += static_cast<uint64_t>(got);
  }
}

std::string ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  const RegularFile file(path, maxBytes);
  std::string text(static_cast<size_t>(file.size()), '\0');
  file.ReadAll(text.data(), text.size());
  return text;
}

}  // namespace findsharp::tool
