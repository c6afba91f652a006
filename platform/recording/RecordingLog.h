// SPDX-License-Identifier: Apache-2.0
// Test recorder for the Android log: every line the library writes through
// __android_log_vprint is kept in memory so that tests can assert it exactly.
#pragma once

#include <string>
#include <vector>

namespace findsharp::test {

struct LogLine {
  int priority;
  std::string tag;
  std::string text;

  // For texts of the form "[Function.line] message": the function, the
  // line field as printed (padded), and the message after the prefix.
  // Empty strings when the text has no such prefix.
  std::string Function() const;
  std::string LineField() const;
  std::string Message() const;
};

std::vector<LogLine> RecordedLog();
void ClearLog();

// Whether lines are kept (the default). Off, every line is formatted for its
// length only and dropped, without touching the heap: for tests that count
// the library's own allocations.
void SetLogRecording(bool on);

// Set FINDSHARP_TEST_ECHO_LOG=1 to also print every recorded line to stderr,
// FINDSHARP_TEST_LOG_TRANSCRIPT=<file> to append each one, with its priority,
// to a file.

}  // namespace findsharp::test
