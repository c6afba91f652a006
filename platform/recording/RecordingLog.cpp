// SPDX-License-Identifier: Apache-2.0
#include "recording/RecordingLog.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace findsharp::test {
namespace {

// Stands in for the platform's log printing: __android_log_vprint formats a line, echoes it or
// appends it to a transcript on request, then stores it in gLines, where RecordedLog reads it
// back. The LogLine accessors split a stored text on demand. gMutex guards gLines and the
// transcript file, while gRecording is atomic because the print function reads it without the
// lock.
std::mutex gMutex;
std::vector<LogLine> gLines;
std::atomic<bool> gRecording{true};

// Splits "[Function.line] message" at the first "] ".
bool SplitPrefix(const std::string& text, std::string* function, std::string* line,
                 std::string* message) {
  if (text.empty() || text[0] != '[') return false;
  size_t close = text.find("] ");
  if (close == std::string::npos) return false;
  std::string inside = text.substr(1, close - 1);
  // The last dot separates the line field, so the function part may hold dots itself: "[A.b.12] x"
  // gives "A.b", "12" and "x". The outputs are written only once the checks have passed.
  size_t dot = inside.rfind('.');
  if (dot == std::string::npos) return false;
  *function = inside.substr(0, dot);
  *line = inside.substr(dot + 1);
  *message = text.substr(close + 2);
  return true;
}

}  // namespace

std::string LogLine::Function() const {
  std::string function, line, message;
  return SplitPrefix(text, &function, &line, &message) ? function : std::string();
}

std::string LogLine::LineField() const {
  std::string function, line, message;
  return SplitPrefix(text, &function, &line, &message) ? line : std::string();
}

std::string LogLine::Message() const {
  std::string function, line, message;
  return SplitPrefix(text, &function, &line, &message) ? message : std::string();
}

std::vector<LogLine> RecordedLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLines;
}

void SetLogRecording(bool on) { gRecording = on; }

void ClearLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  gLines.clear();
}

}  // namespace findsharp::test

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  va_list copy;
  // Formatting takes two passes and each uses up its argument list, so the measuring pass gets the
  // copy and ap stays intact for the second.
  va_copy(copy, ap);
  int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (!findsharp::test::gRecording) {
    return length;
  }
  // Like the platform log, the recorder never throws: a line it cannot
  // store for want of memory is dropped.
  try {
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The length leaves out the terminator, hence the + 1: "%d" with 42 gives a text of 2
    // characters and a limit of 3.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, ap);

    const char* echo = std::getenv("FINDSHARP_TEST_ECHO_LOG");
    if (echo != nullptr && echo[0] == '1') {
      std::fprintf(stderr, "%d %s: %s\n", prio, tag ? tag : "(null)", text.c_str());
    }
    // A transcript of every line, appended to the named file: for comparing
    // the log of whole test runs before and after a change.
    const char* transcript = std::getenv("FINDSHARP_TEST_LOG_TRANSCRIPT");
    if (transcript != nullptr && transcript[0] != '\0') {
      // Released at the end of this block, before the lock for gLines is taken below: the mutex is
      // not recursive.
      std::lock_guard<std::mutex> lock(findsharp::test::gMutex);
      if (std::FILE* file = std::fopen(transcript, "a")) {
        std::fprintf(file, "%d %s\n", prio, text.c_str());
        std::fclose(file);
      }
    }
    std::lock_guard<std::mutex> lock(findsharp::test::gMutex);
    findsharp::test::gLines.push_back({prio, tag ? tag : "", std::move(text)});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return length;
}
