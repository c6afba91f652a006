// SPDX-License-Identifier: Apache-2.0
#include "config/XmlConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boundscheck/BoundsChecked.h"
#include "boundscheck/CNumeric.h"

namespace findsharp {
namespace {

// Element paths are cut into segments in a work copy of this size, so a path
// must be shorter than it.
constexpr size_t kNodePathSize = 255;

// The white space of the tuning file's value texts; not locale-dependent.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipBlanks(const char* p) {
  while (*p != '\0' && IsBlank(*p)) {
    ++p;
  }
  return p;
}

const char* TokenEnd(const char* p) {
  while (*p != '\0' && !IsBlank(*p)) {
    ++p;
  }
  return p;
}

const char* SkipDigits(const char* p, const char* end) {
  while (p < end && *p >= '0' && *p <= '9') {
    ++p;
  }
  return p;
}

// Whether [begin, end) is a whole decimal floating-point number: an optional
// sign, digits with an optional fraction after '.', at least one digit in all,
// and an optional exponent with at least one digit. Hexadecimal, "inf" and
// "nan" are not numbers in a tuning file.
bool IsDecimalNumber(const char* begin, const char* end) {
  const char* p = begin;
  if (p < end && (*p == '+' || *p == '-')) {
    ++p;
  }
  const char* digits = p;
  p = SkipDigits(p, end);
  bool hasDigits = p != digits;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    p = SkipDigits(p, end);
    hasDigits = hasDigits || p != fraction;
  }
  if (!hasDigits) {
    return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) {
      ++p;
    }
    const char* exponent = p;
    p = SkipDigits(p, end);
    if (p == exponent) {
      return false;
    }
  }
  return p == end;
}

// Converts one token to the nearest float. A token that is not a decimal
// number, or whose value lies beyond the float range, is not accepted.
bool ParseNumber(const char* begin, const char* end, float* value) {
  if (!IsDecimalNumber(begin, end)) {
    return false;
  }
  // The token ends at white space or the terminator, where the conversion
  // stops as well.
  char* stop = nullptr;
  const float converted = StrtofC(begin, &stop);
  // The grammar above admits no infinity, so an infinite result is an overflow.
  if (stop != end || std::isinf(converted)) {
    return false;
  }
  *value = converted;
  return true;
}

// An element's text is its first child that is not a comment, if that child
// is text.
const char* ElementText(const tinyxml2::XMLElement* element) {
  const tinyxml2::XMLNode* child = element->FirstChild();
  while (child != nullptr && child->ToComment() != nullptr) {
    child = child->NextSibling();
  }
  return (child != nullptr && child->ToText() != nullptr) ? child->Value() : nullptr;
}

// Closes the descriptor on every way out of the scope, exceptions included.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return mFd; }

 private:
  int mFd;
};

// Why a tuning file was not read, for the caller's log line; empty when
// the file could not be opened (the caller's own line says enough) or was read.
using Refusal = char[XmlConfig::kRefusalSize];

// The whole tuning file, read through one descriptor. The file is opened
// without blocking (a FIFO or a device must not stall the camera) and only a
// regular file of at most XmlConfig::kMaxFileSize bytes is read. Bytes past
// `*length` are not part of the text.
bool ReadTuningFile(const char* path, std::unique_ptr<char[]>* bytes, size_t* length,
                    Refusal refusal) {
  FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    return false;
  }
  struct stat info;
  if (::fstat(file.Get(), &info) != 0) {
    std::snprintf(refusal, sizeof(Refusal), "cannot be examined: %s", std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    std::snprintf(refusal, sizeof(Refusal), "is not a regular file");
    return false;
  }
  if (info.st_size > XmlConfig::kMaxFileSize) {
    std::snprintf(refusal, sizeof(Refusal), "is %" PRIdMAX " bytes, more than %d",
                  static_cast<intmax_t>(info.st_size), XmlConfig::kMaxFileSize);
    return false;
  }
  // One byte more than the size, to notice a file that grows while it is read.
  const size_t capacity = static_cast<size_t>(info.st_size) + 1;
  bytes->reset(new char[capacity]);
  size_t filled = 0;
  while (filled < capacity) {
    const ssize_t step = ::read(file.Get(), bytes->get() + filled, capacity - filled);
    if (step < 0) {
      if (errno == EINTR) continue;
      std::snprintf(refusal, sizeof(Refusal), "cannot be read: %s", std::strerror(errno));
      return false;
    }
    if (step == 0) break;
    filled += static_cast<size_t>(step);
  }
  if (filled == capacity) {
    std::snprintf(refusal, sizeof(Refusal), "grew while it was read");
    return false;
  }
  *length = filled;
  return true;
}

}  // namespace

XmlConfig::XmlConfig() : mRoot(nullptr) {
  std::memset(mFileName, 0, sizeof(mFileName));
  std::memset(mRefusal, 0, sizeof(mRefusal));
}

bool XmlConfig::LoadConfig(const char* path) {
  if (path == nullptr || strnlen(path, sizeof(mFileName)) >= sizeof(mFileName)) {
    return false;
  }
  if (std::strcmp(path, mFileName) == 0) {
    return mRoot != nullptr;
  }
  // Loading discards the old tree whatever the outcome, so forget it first:
  // nothing may keep pointing into it.
  mRoot = nullptr;
  std::memset(mFileName, 0, sizeof(mFileName));
  std::memset(mRefusal, 0, sizeof(mRefusal));
  mDoc.Clear();
  std::unique_ptr<char[]> bytes;
  size_t length = 0;
  if (!ReadTuningFile(path, &bytes, &length, mRefusal)) {
    return false;
  }
  // Parse copies the text: the file's bytes go as soon as it is done.
  if (mDoc.Parse(bytes.get(), length) != tinyxml2::XML_SUCCESS) {
    return false;
  }
  tinyxml2::XMLElement* root = mDoc.FirstChildElement();
  if (root == nullptr) {
    return false;
  }
  if (strcpy_s(mFileName, sizeof(mFileName), path) != kEok) {
    std::memset(mFileName, 0, sizeof(mFileName));
    return false;
  }
  mRoot = root;
  return true;
}

tinyxml2::XMLElement* XmlConfig::FindNode(const char* path) const {
  if (path == nullptr || strnlen(path, kNodePathSize) >= kNodePathSize || path[0] != '/') {
    return nullptr;
  }
  if (mRoot == nullptr) {
    return nullptr;
  }
  char work[kNodePathSize];
  if (strncpy_s(work, sizeof(work), path, sizeof(work)) != kEok) {
    return nullptr;
  }
  tinyxml2::XMLElement* current = mRoot;
  char* segment = work + 1;
  for (;;) {
    char* slash = std::strchr(segment, '/');
    if (slash != nullptr) {
      *slash = '\0';
    }
    tinyxml2::XMLElement* match = current;
    while (match != nullptr && std::strcmp(match->Name(), segment) != 0) {
      match = match->NextSiblingElement();
    }
    if (slash == nullptr || match == nullptr) {
      return match;
    }
    current = match->FirstChildElement();
    if (current == nullptr) {
      return nullptr;
    }
    segment = slash + 1;
  }
}

float XmlConfig::GetFloat(const char* path, float defaultValue) const {
  const tinyxml2::XMLElement* element = FindNode(path);
  if (element == nullptr) {
    return defaultValue;
  }
  const char* text = ElementText(element);
  if (text == nullptr) {
    return defaultValue;
  }
  // The scan leaves the result alone when the text does not begin with a number.
  float result = defaultValue;
  sscanf_s(text, "%f", &result);
  return result;
}

bool XmlConfig::GetFloatArray(const char* path, float* numbers, int numberCount,
                              char (*words)[kWordSize], int wordCount) const {
  return ReadFloatArray(path, numbers, numberCount, words, wordCount).found;
}

// Tokens are runs of non-blank characters. A token that is not wholly a number
// where a number is expected, or a number beyond the float range, sets its
// slot to 0 and ends the reading. A word of kWordSize characters or more
// would have to be cut to fit its slot; it is not cut but refused: its slot
// becomes empty and the reading ends, so no shortened word can ever match.
XmlConfig::ArrayReading XmlConfig::ReadFloatArray(const char* path, float* numbers, int numberCount,
                                                  char (*words)[kWordSize], int wordCount) const {
  ArrayReading reading;
  const tinyxml2::XMLElement* element = FindNode(path);
  const char* text = element != nullptr ? ElementText(element) : nullptr;
  if (text == nullptr) {
    return reading;
  }
  reading.found = true;
  if (numbers == nullptr) {
    numberCount = 0;
  }
  if (words == nullptr) {
    wordCount = 0;
  }

  const char* p = text;
  for (int i = 0; i < numberCount; ++i) {
    p = SkipBlanks(p);
    if (*p == '\0') {
      return reading;
    }
    const char* end = TokenEnd(p);
    float value = 0.0f;
    if (!ParseNumber(p, end, &value)) {
      numbers[i] = 0.0f;
      return reading;
    }
    numbers[i] = value;
    ++reading.numbersRead;
    p = end;
  }
  for (int i = 0; i < wordCount; ++i) {
    p = SkipBlanks(p);
    if (*p == '\0') {
      return reading;
    }
    const char* end = TokenEnd(p);
    const size_t length = static_cast<size_t>(end - p);
    if (length >= static_cast<size_t>(kWordSize) ||
        strncpy_s(words[i], kWordSize, p, length) != kEok) {
      words[i][0] = '\0';
      return reading;
    }
    ++reading.wordsRead;
    p = end;
  }
  return reading;
}

}  // namespace findsharp
