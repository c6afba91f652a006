// Line-by-line reading of a text log without holding the file: one line at
// a time, each of bounded length, with its number for error messages.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace findsharp::recordings {

// Longer lines are refused: no log format here needs them, and a file
// without line breaks must not be read into memory whole.
inline constexpr size_t kMaxLineLength = 4096;

class LineReader {
 public:
  // RecordingError when the file cannot be opened.
  explicit LineReader(std::string path);

  // The next line that is not blank, without its line break, carriage return
  // and surrounding blanks; false at the end of the file. RecordingError for
  // a line longer than kMaxLineLength.
  bool Next(std::string* line);

  // Number (from 1) of the line that Next returned last.
  int line() const { return mLine; }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
  std::ifstream mFile;
  int mLine = 0;
};

// The comma-separated fields of a line, each without surrounding blanks.
std::vector<std::string_view> SplitFields(std::string_view line);

// Text quoted for a message, cut after 40 characters.
std::string Quoted(std::string_view text);

}  // namespace findsharp::recordings
