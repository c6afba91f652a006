// SPDX-License-Identifier: Apache-2.0
#include "burst/SampleCsv.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <locale>

#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/JsonDocument.h"

namespace findsharp::tool {
namespace {

// Reads and writes sample streams as CSV text. ReadSampleCsv loads the whole file, cuts it into
// trimmed lines, demands the header before the first sample and throws at the first fault, so a
// caller gets all samples or none. WriteSampleCsv prints floats with FloatText, whose output
// ParseFloatText reads back to the same value when it is finite. These names serve both the header
// check and the error messages, so their order must stay that of the columns.
constexpr const char* kFieldNames[] = {"timestamp_us", "x", "y", "z"};

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  // Lines are cut at '\n' alone, so a file with CRLF line ends leaves a '\r' here to be dropped.
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// A leading '+' is a sign, as a spreadsheet may write it.
const char* AfterPlus(const std::string& text) {
  // A lone "+" is kept as it is, so the parsers refuse it as text that is no number.
  return text.size() > 1 && text[0] == '+' ? text.data() + 1 : text.data();
}

bool ParseTimestamp(const std::string& text, uint64_t* value) {
  const char* begin = AfterPlus(text);
  const char* end = text.data() + text.size();
  // Asking for a digit first refuses an empty field and a second sign, as in "+-5".
  if (begin == end || *begin < '0' || *begin > '9') return false;
  auto [stop, error] = std::from_chars(begin, end, *value);
  // from_chars stops at the first character it cannot use: "12.5" would read as 12 if stop were
  // not compared with end. A value of 2^64 or more sets error.
  return error == std::errc() && stop == end;
}

// The text as it stands, with bytes that would not show written as \xNN.
std::string Quoted(const std::string& text) {
  // The limit counts bytes of the input, not of the output: 40 unprintable bytes show as 160
  // characters.
  constexpr size_t kShown = 40;
  std::string shown;
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

}  // namespace

bool ParseFloatText(const std::string& text, float* value) {
  if (text.empty()) return false;
  const char* begin = AfterPlus(text);
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign itself, so without this check "+-1" would read as -1.
  if (begin != text.data() && (*begin == '-' || *begin == '+')) return false;
  auto [stop, error] = std::from_chars(begin, end, *value, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which only the isfinite test keeps out; 1e39 fails
  // through error.
  return error == std::errc() && stop == end && std::isfinite(*value);
}

std::string FloatText(float value) {
  char text[32];
  auto [stop, error] = std::to_chars(text, text + sizeof(text), value);
  (void)error;  // 32 characters always hold a float
  return std::string(text, stop);
}

// The header's fields, blanks around them taken away.
bool IsHeader(const std::string& line) {
  size_t start = 0;
  for (const char* name : kFieldNames) {
    if (start > line.size()) return false;
    const size_t comma = line.find(',', start);
    const std::string field =
        Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (field != name) return false;
    // One past the end means that no field is left, while a trailing comma leaves start at
    // line.size(). So a header with three fields fails at the top of the next round, and one with
    // a fifth field, even an empty one, fails the final comparison.
    start = comma == std::string::npos ? line.size() + 1 : comma + 1;
  }
  return start == line.size() + 1;
}

std::vector<SensorSample> ReadSampleCsv(const std::string& path) {
  std::string content = ReadWholeFile(path, kMaxSampleCsvBytes);
  // A UTF-8 byte-order mark, as spreadsheets write it, is no part of the header.
  constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  if (content.compare(0, 3, kByteOrderMark) == 0) content.erase(0, 3);
  std::vector<SensorSample> samples;
  bool headerSeen = false;
  int lineNumber = 0;
  size_t lineStart = 0;
  while (lineStart < content.size()) {
    size_t lineEnd = content.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = content.size();
    const std::string line = Trim(content.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;
    // Counted before blank lines are skipped, so that messages give the line number an editor
    // shows.
    ++lineNumber;
    if (line.empty()) continue;
    if (!headerSeen) {
      if (!IsHeader(line)) {
        throw InputError(path, lineNumber, "header",
                         std::string("expected '") + kSampleCsvHeader + "', got " + Quoted(line));
      }
      headerSeen = true;
      continue;
    }
    std::string fields[4];
    size_t fieldCount = 0;
    size_t fieldStart = 0;
    // A trailing comma still yields a field: "1,2,3," has four, the last one empty, and fails
    // later as a bad z rather than as a missing one.
    while (true) {
      const size_t comma = line.find(',', fieldStart);
      const std::string field = Trim(line.substr(
          fieldStart, comma == std::string::npos ? std::string::npos : comma - fieldStart));
      // Tested before the store below, which would otherwise write past the four-element array.
      if (fieldCount == 4) {
        throw InputError(path, lineNumber, "", "more than 4 fields");
      }
      fields[fieldCount++] = field;
      if (comma == std::string::npos) break;
      fieldStart = comma + 1;
    }
    if (fieldCount < 4) {
      // The count is also the index of the first absent field: "5,1" has two fields, so y is
      // named.
      throw InputError(path, lineNumber, kFieldNames[fieldCount],
                       "missing (expected " + std::string(kSampleCsvHeader) + ")");
    }
    if (samples.size() == kMaxSamplesPerStream) {
      throw InputError(path, lineNumber, "",
                       "more than " + std::to_string(kMaxSamplesPerStream) + " samples");
    }
    SensorSample sample{};
    uint64_t timestamp = 0;
    if (!ParseTimestamp(fields[0], &timestamp)) {
      throw InputError(
          path, lineNumber, kFieldNames[0],
          "expected an unsigned integer of microseconds below 2^64, got " + Quoted(fields[0]));
    }
    sample.timestampUs = timestamp;
    float values[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
      if (!ParseFloatText(fields[axis + 1], &values[axis])) {
        throw InputError(
            path, lineNumber, kFieldNames[axis + 1],
            "expected a finite number that fits a 32-bit float, got " + Quoted(fields[axis + 1]));
      }
    }
    sample.x = values[0];
    sample.y = values[1];
    sample.z = values[2];
    samples.push_back(sample);
  }
  if (!headerSeen) {
    throw InputError(path, 0, "header",
                     std::string("empty file: expected the header '") + kSampleCsvHeader + "'");
  }
  return samples;
}

void WriteSampleCsv(OutputFile& file, const std::vector<SensorSample>& samples) {
  // In pieces of about 64 KiB: a long stream is never held twice.
  constexpr size_t kPiece = 64 << 10;
  std::string text = std::string(kSampleCsvHeader) + '\n';
  for (const SensorSample& sample : samples) {
    // Numbers as text of their own: no digit grouping, whatever the locale.
    const uint64_t timestamp = sample.timestampUs;  // packed member: copy before binding
    text += std::to_string(timestamp);
    text += ',';
    text += FloatText(sample.x);
    text += ',';
    text += FloatText(sample.y);
    text += ',';
    text += FloatText(sample.z);
    text += '\n';
    if (text.size() >= kPiece) {
      file.Write(text);
      text.clear();
    }
  }
  // Writes what is left below one piece; for an empty stream that is the header alone.
  file.Write(text);
}

void WriteSampleCsv(const std::string& path, const std::vector<SensorSample>& samples) {
  // Commit comes last, so a Write that throws leaves the output uncommitted.
  OutputFile file(path);
  WriteSampleCsv(file, samples);
  file.Commit();
}

}  // namespace findsharp::tool
