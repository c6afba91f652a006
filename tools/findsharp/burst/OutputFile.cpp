// SPDX-License-Identifier: Apache-2.0
#include "burst/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace findsharp::tool {
namespace {

// The cause is unknown when code that writes to stdout directly has set the stream's error flag
// without recording errno here.
std::string CauseOf(int error) {
  return error != 0 ? std::strerror(error) : "a write failed earlier (cause not kept)";
}

// An unused name beside path, hidden and unlikely to collide:
// ".NAME.PID-N-RANDOM.tmp".
int OpenTemporary(const std::string& path, std::string* temporary) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  const std::filesystem::path final(path);
  // The temporary must share the final file's folder, since rename() cannot cross file systems; a
  // bare file name gives ".".
  const std::filesystem::path folder = final.has_parent_path() ? final.parent_path() : ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + final.filename().string() + "." + std::to_string(getpid()) +
                             "-" + std::to_string(counter++) + "-" + std::to_string(random()) +
                             ".tmp";
    *temporary = (folder / name).string();
    // 0666 under the umask, as a file opened for writing gets.
    const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name that exists, and just that case is worth another name; other causes go
    // back to the caller in errno.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int gStandardOutputError = 0;
bool gStandardOutputReported = false;

}  // namespace

const char kStandardOutputName[] = "standard output";

OutputError::OutputError(std::string path, std::string cause)
    : std::runtime_error("cannot write " + path + ": " + cause),
      mPath(std::move(path)),
      mCause(std::move(cause)) {}

OutputFile::OutputFile(std::string path) : mPath(std::move(path)) {
  struct stat info {};
  const bool special = stat(mPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  if (special && S_ISDIR(info.st_mode)) throw OutputError(mPath, std::strerror(EISDIR));
  int fd = -1;
  if (special) {
    // Neither created nor truncated; on a FIFO this waits until a reader opens it.
    fd = open(mPath.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    // Through a symbolic link the file it names is replaced, not the link.
    std::error_code ignored;
    const std::filesystem::path target = std::filesystem::canonical(mPath, ignored);
    // canonical() fails for a path that does not exist yet; mFinal then stays empty and mPath is
    // the rename target.
    if (!ignored) mFinal = target.string();
    fd = OpenTemporary(mFinal.empty() ? mPath : mFinal, &mTemporary);
  }
  if (fd < 0) {
    const int error = errno;
    mTemporary.clear();
    throw OutputError(mPath, std::strerror(error));
  }
  mFile = fdopen(fd, "w");
  if (mFile == nullptr) {
    const int error = errno;
    // The destructor does not run for a constructor that throws, so the descriptor and the
    // temporary are released by hand.
    close(fd);
    if (!mTemporary.empty()) unlink(mTemporary.c_str());
    throw OutputError(mPath, std::strerror(error));
  }
}

OutputFile::~OutputFile() {
  if (!mCommitted) Discard();
}

bool OutputFile::TryWrite(std::string_view bytes) {
  // After one failure nothing more is appended, so the file cannot get a gap. True means that the
  // stream took the bytes; a full disk may show up at the flush in Close().
  if (mFile == nullptr || mClosed || mFirstError != 0) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), mFile) == bytes.size()) return true;
  mFirstError = errno != 0 ? errno : EIO;
  return false;
}

void OutputFile::NoteLostLine() noexcept {
  if (mFirstError == 0) mFirstError = ENOMEM;
}

void OutputFile::Write(std::string_view bytes) {
  // With no first error kept, the file was already closed or discarded, hence EBADF.
  if (!TryWrite(bytes)) Fail(mFirstError != 0 ? mFirstError : EBADF);
}

void OutputFile::Close() {
  if (mClosed) return;
  if (mFile == nullptr) Fail(EBADF);
  if (mFirstError != 0) Fail(mFirstError);
  errno = 0;
  if (std::fflush(mFile) != 0 || std::ferror(mFile)) Fail(errno != 0 ? errno : EIO);
  std::FILE* file = mFile;
  // fclose() ends the stream even when it fails; clearing mFile first keeps Discard(), called by
  // Fail(), from closing it twice.
  mFile = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) Fail(errno != 0 ? errno : EIO);
  mClosed = true;
}

void OutputFile::Commit() {
  if (mCommitted) return;
  Close();
  if (!mTemporary.empty() &&
      std::rename(mTemporary.c_str(), (mFinal.empty() ? mPath : mFinal).c_str()) != 0)
    Fail(errno);
  mCommitted = true;
}

void OutputFile::Discard() {
  if (mFile != nullptr) {
    std::fclose(mFile);
    mFile = nullptr;
  }
  // A file written directly has no temporary: it is closed, and what was already written to it
  // stays.
  if (!mTemporary.empty()) {
    unlink(mTemporary.c_str());
    mTemporary.clear();
  }
}

void OutputFile::Fail(int error) {
  Discard();
  throw OutputError(mPath, std::strerror(error));
}

void OutputFile::WriteWhole(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteStandardOutput(std::string_view bytes) {
  errno = 0;
  // A short write is not thrown here: it sets the stream's error flag, which makes
  // FlushStandardOutput() throw with the cause kept.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() &&
      gStandardOutputError == 0) {
    gStandardOutputError = errno != 0 ? errno : EIO;
  }
  FlushStandardOutput();
}

void FlushStandardOutput() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return;
  if (!flushed && gStandardOutputError == 0) gStandardOutputError = errno;
  throw OutputError(kStandardOutputName, CauseOf(gStandardOutputError));
}

ResultStream::ResultStream() {
  // Text still in the buffer would make the offset read below too small.
  std::fflush(stdout);
  struct stat info {};
  if (fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    mEnd = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  }
}

bool ResultStream::Write(std::string_view text) {
  if (mFailure) return false;
  try {
    WriteStandardOutput(text);
  } catch (const OutputError& error) {
    mFailure = error;
    // If two results end at offset 200 and the third stops at 250, the file is cut back to 200.
    // The seek is needed because ftruncate() leaves the offset at 250, and a later write would
    // leave a hole of zeros.
    if (mEnd >= 0 && ftruncate(STDOUT_FILENO, mEnd) == 0) {
      lseek(STDOUT_FILENO, mEnd, SEEK_SET);
    }
    StandardOutputFailureReported();
    return false;
  }
  ++mWritten;
  if (mEnd >= 0) mEnd = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  return true;
}

std::string ResultStream::FailureText(size_t total) const {
  if (!mFailure) return "";
  return std::string("findsharp: ") + mFailure->what() + " (" + std::to_string(mWritten) + " of " +
         std::to_string(total) + " results written)\n";
}

void StandardOutputFailureReported() {
  gStandardOutputReported = true;
  // Without this, a later FlushStandardOutput() would throw again for the failure already
  // reported.
  std::clearerr(stdout);
}

std::string CloseStandardOutput() {
  if (gStandardOutputReported) {
    std::fclose(stdout);
    return "";
  }
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed && gStandardOutputError == 0) gStandardOutputError = errno;
  // Taken before fclose(), which runs even after a failed flush; stdout may not be used
  // afterwards.
  const bool failed = !flushed || std::ferror(stdout);
  errno = 0;
  // A stdout that was closed before the tool started (EBADF) lost nothing.
  if (std::fclose(stdout) != 0 && errno != EBADF && !failed) {
    gStandardOutputError = errno;
    return std::string("findsharp: cannot write ") + kStandardOutputName + ": " +
           CauseOf(gStandardOutputError) + "\n";
  }
  if (!failed) return "";
  return std::string("findsharp: cannot write ") + kStandardOutputName + ": " +
         CauseOf(gStandardOutputError) + "\n";
}

}  // namespace findsharp::tool
