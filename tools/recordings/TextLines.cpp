// SPDX-License-Identifier: Apache-2.0
#include "recordings/TextLines.h"

#include "recordings/RecordingError.h"

namespace findsharp::recordings {
namespace {

// Reads a log line by line and cuts lines into fields. LineReader::Next pulls characters from the
// stream buffer, counts the line, trims it and takes the delimiter from the first non-blank line
// unless one was given; Fields then splits with that delimiter. Trim and SplitFields return views
// into the caller's text, which must outlive them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

LineReader::LineReader(std::string path, std::optional<char> delimiter)
    : mPath(std::move(path)), mDelimiter(delimiter) {
  mFile.open(mPath, std::ios::binary);
  if (!mFile) throw RecordingError(mPath, 0, "", "cannot be opened");
}

bool LineReader::Next(std::string* line) {
  std::streambuf* buffer = mFile.rdbuf();
  while (true) {
    line->clear();
    bool sawAny = false;
    int c = 0;
    // sbumpc returns an int, and eof lies outside the range of byte values, so a 0xFF byte does
    // not end the reading.
    while ((c = buffer->sbumpc()) != std::char_traits<char>::eof()) {
      sawAny = true;
      if (c == '\n') break;
      // Checked before the append: a line of exactly 4096 characters passes, one more throws. A
      // carriage return counts, as trimming comes later.
      if (line->size() == kMaxLineLength) {
        throw RecordingError(mPath, mLine + 1, "",
                             "line longer than " + std::to_string(kMaxLineLength) + " characters");
      }
      line->push_back(static_cast<char>(c));
    }
    if (!sawAny) return false;
    ++mLine;
    const std::string_view trimmed = Trim(*line);
    if (trimmed.empty()) {
      // Blanks after the last line break are a plain end of the file, not a line cut short.
      if (c == std::char_traits<char>::eof()) return false;
      continue;
    }
    if (c == std::char_traits<char>::eof()) {
      throw RecordingError(mPath, mLine, "",
                           "the file ends inside this line, without a line break: was it cut "
                           "short? (end the line with a line break if it is whole)");
    }
    *line = std::string(trimmed);
    if (!mDelimiter) mDelimiter = DelimiterOf(*line);
    return true;
  }
}

std::vector<std::string_view> LineReader::Fields(std::string_view line) const {
  return SplitFields(line, delimiter());
}

char DelimiterOf(std::string_view firstLine) {
  for (char candidate : {';', ',', '\t'}) {
    if (firstLine.find(candidate) != std::string_view::npos) return candidate;
  }
  return ',';
}

std::string DelimiterName(char delimiter) {
  switch (delimiter) {
    case ',':
      return "comma";
    case ';':
      return "semicolon";
    case '\t':
      return "tab";
    default:
      return std::string("'") + delimiter + "'";
  }
}

std::vector<std::string_view> SplitFields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t end = line.find(delimiter);
    // Without a further delimiter, end is npos and substr takes the whole rest. So "a,,b" gives
    // three fields, "a," gives two with the second empty, and an empty line gives one empty field.
    fields.push_back(Trim(line.substr(0, end)));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  return "'" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...'" : "'");
}

}  // namespace findsharp::recordings
