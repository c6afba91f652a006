/*
 * Characters are taken one at a time from the file's stream buffer, so a line's length is checked
 * while it grows; the finished line is trimmed and can then be cut into views of its fields.
 */
#include "recordings/TextLines.h"

#include "recordings/RecordingError.h"

namespace findsharp::recordings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

LineReader::LineReader(std::string path) : mPath(std::move(path)) {
  mFile.open(mPath, std::ios::binary);
  if (!mFile) throw RecordingError(mPath, 0, "", "cannot be opened");
}

bool LineReader::Next(std::string* line) {
  std::streambuf* buffer = mFile.rdbuf();
  while (true) {
    line->clear();
    bool sawAny = false;
    int c = 0;
    while ((c = buffer->sbumpc()) != std::char_traits<char>::eof()) {
      sawAny = true;
      if (c == '\n') break;
      // The test precedes the append: 4096 characters pass and one more is refused, blanks and a
      // carriage return included. mLine counts finished lines only, hence the + 1.
      if (line->size() == kMaxLineLength) {
        throw RecordingError(mPath, mLine + 1, "",
                             "line longer than " + std::to_string(kMaxLineLength) + " characters");
      }
      line->push_back(static_cast<char>(c));
    }
    if (!sawAny) return false;
    // Blank lines count too, so numbers match the file.
    ++mLine;
    const std::string_view trimmed = Trim(*line);
    if (trimmed.empty()) {
      if (c == std::char_traits<char>::eof()) return false;
      continue;
    }
    *line = std::string(trimmed);
    return true;
  }
}

// The views share the caller's text, which must outlive them. "a,,b," gives four fields, two of
// them empty; an empty line gives one.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t comma = line.find(',');
    fields.push_back(Trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  return fields;
}

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  return "'" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...'" : "'");
}

}  // namespace findsharp::recordings
