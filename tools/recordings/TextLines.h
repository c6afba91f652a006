// SPDX-License-Identifier: Apache-2.0
// Line-by-line reading of a text log without holding the file: one line at
// a time, each of bounded length, with its number for error messages.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace findsharp::recordings {

// Longer lines are refused: no log format here needs them, and a file
// without line breaks must not be read into memory whole.
inline constexpr size_t kMaxLineLength = 4096;

class LineReader {
 public:
  // RecordingError when the file cannot be opened. delimiter: the character
  // between fields; none: taken from the first line (DelimiterOf).
  explicit LineReader(std::string path, std::optional<char> delimiter = std::nullopt);

  // The next line that is not blank, without its line break, carriage return
  // and surrounding blanks; false at the end of the file. RecordingError for
  // a line longer than kMaxLineLength, and for a last line without a line
  // break: a log cut short while it was written ends that way, in the
  // middle of a number that would otherwise read as a smaller one.
  bool Next(std::string* line);

  // The fields of a line with this file's delimiter.
  std::vector<std::string_view> Fields(std::string_view line) const;

  // Number (from 1) of the line that Next returned last.
  int line() const { return mLine; }
  const std::string& path() const { return mPath; }
  char delimiter() const { return mDelimiter.value_or(','); }

 private:
  std::string mPath;
  std::ifstream mFile;
  std::optional<char> mDelimiter;
  int mLine = 0;
};

// The delimiter of a CSV file from its first line: a semicolon where the line
// has one (spreadsheets that write decimal commas separate fields so), else a
// comma where it has one, else a tab where it has one, else a comma.
char DelimiterOf(std::string_view firstLine);

// The delimiter's name for messages: "comma", "semicolon", "tab" or the
// character quoted.
std::string DelimiterName(char delimiter);

// The fields of a line between delimiters, each without surrounding blanks.
std::vector<std::string_view> SplitFields(std::string_view line, char delimiter = ',');

// Text quoted for a message, cut after 40 characters.
std::string Quoted(std::string_view text);

}  // namespace findsharp::recordings
