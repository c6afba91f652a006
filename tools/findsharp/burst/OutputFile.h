// SPDX-License-Identifier: Apache-2.0
// The files and the stream that the tool writes, checked to the end. A file
// is written under a temporary name beside its final one and renamed only
// when every write, the flush and the close succeeded, so that a full disk
// or a file size limit never leaves a short file under the final name.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace findsharp::tool {

// A file or stream that could not be written completely: the path (or
// "standard output") and the system's cause ("No space left on device").
class OutputError : public std::runtime_error {
 public:
  OutputError(std::string path, std::string cause);

  const std::string& path() const { return mPath; }
  const std::string& cause() const { return mCause; }

 private:
  std::string mPath;
  std::string mCause;
};

// One file being written. Until Commit() succeeds, the final path is left as
// it was; the destructor removes the temporary of a file never committed.
// A final path that exists and is not a regular file (/dev/null, a FIFO, a
// terminal) is written directly: there is nothing to rename over.
class OutputFile {
 public:
  // Opens the temporary; OutputError when the folder cannot take it.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes; OutputError at the first that cannot be written.
  void Write(std::string_view bytes);
  // Appends bytes, keeping the first failure for Commit() instead of
  // throwing: for writers that must not throw (a logger).
  bool TryWrite(std::string_view bytes);
  // Records that a line could not even be made (no memory): Commit() then
  // fails as for a failed write.
  void NoteLostLine() noexcept;
  // Flushes and closes the file, keeping the temporary for Commit();
  // OutputError (the temporary removed) on any failure.
  void Close();
  // Flushes, closes and renames the temporary to the final path;
  // OutputError (the temporary removed) on any failure, including an
  // earlier one of TryWrite.
  void Commit();
  // Closes and removes the temporary; the final path stays as it was.
  void Discard();

  const std::string& path() const { return mPath; }
  bool committed() const { return mCommitted; }

  // The whole of bytes as the file path.
  static void WriteWhole(const std::string& path, std::string_view bytes);

 private:
  [[noreturn]] void Fail(int error);

  std::string mPath;
  std::string mFinal;      // the file that a symbolic link at mPath names
  std::string mTemporary;  // empty: written directly
  std::FILE* mFile = nullptr;
  int mFirstError = 0;
  bool mClosed = false;
  bool mCommitted = false;
};

// The results of a batch run written to stdout one at a time, each flushed
// as it is written. At the first failure stdout is cut back to the end of
// the last whole result (when it is a regular file) and nothing more is
// written to it, so that a reader never meets a cut line.
class ResultStream {
 public:
  ResultStream();

  // Writes one result; false (and nothing written) once stdout failed.
  bool Write(std::string_view text);
  size_t written() const { return mWritten; }
  // The failure, or null while everything was written.
  const OutputError* failure() const { return mFailure ? &*mFailure : nullptr; }
  // "findsharp: cannot write standard output: CAUSE (N of M results written)\n".
  std::string FailureText(size_t total) const;

 private:
  long long mEnd = -1;  // the offset after the last whole result, -1: not a file
  size_t mWritten = 0;
  std::optional<OutputError> mFailure;
};

// The name that standard output is reported under.
extern const char kStandardOutputName[];

// Writes bytes to stdout and flushes it; OutputError with the cause when
// anything could not be written.
void WriteStandardOutput(std::string_view bytes);

// Flushes stdout; OutputError with the cause when the flush, or any earlier
// write since the stream's error flag was last clear, failed.
void FlushStandardOutput();

// Says that a failure of stdout has been reported (with what was written
// before it): CloseStandardOutput() stays silent about it.
void StandardOutputFailureReported();

// Flushes and closes stdout at the end of the process, as coreutils'
// close_stdout does: an error text ("findsharp: cannot write standard
// output: No space left on device\n") when anything written to it was lost,
// empty when it all went out.
std::string CloseStandardOutput();

}  // namespace findsharp::tool
