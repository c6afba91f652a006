// SPDX-License-Identifier: Apache-2.0
#include "burst/JsonLocator.h"

#include <algorithm>
#include <string_view>

namespace findsharp::tool {
namespace {

class Walker {
 public:
  explicit Walker(const std::string& text) : mText(text) {}

  size_t position() const { return mPos; }

  void SkipSpace() {
    while (mPos < mText.size() && (mText[mPos] == ' ' || mText[mPos] == '\t' ||
                                   mText[mPos] == '\n' || mText[mPos] == '\r')) {
      ++mPos;
    }
  }

  bool At(char c) const { return mPos < mText.size() && mText[mPos] == c; }
  void Take() { ++mPos; }

  // The raw text between the quotes of the string at the cursor; escapes are
  // left as they are, which is enough to find the plain names of the format.
  std::string TakeString() {
    std::string raw;
    Take();  // opening quote
    while (mPos < mText.size() && mText[mPos] != '"') {
      if (mText[mPos] == '\\' && mPos + 1 < mText.size()) {
        raw += mText[mPos++];
      }
      raw += mText[mPos++];
    }
    Take();  // closing quote
    return raw;
  }

  // Skips the value at the cursor without recursion, so that no nesting
  // depth can exhaust the stack.
  void SkipValue() {
    SkipSpace();
    if (At('"')) {
      TakeString();
      return;
    }
    if (!At('{') && !At('[')) {
      while (mPos < mText.size() &&
             std::string_view(",]} \t\r\n").find(mText[mPos]) == std::string_view::npos) {
        ++mPos;
      }
      return;
    }
    size_t depth = 0;
    while (mPos < mText.size()) {
      const char c = mText[mPos];
      if (c == '"') {
        TakeString();
        continue;
      }
      ++mPos;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return;
      }
    }
  }

  // Moves into the member `name` of the object at the cursor; false, with the
  // cursor left at the object, when there is none.
  bool EnterMember(const std::string& name) {
    const size_t object = mPos;
    Take();  // '{'
    SkipSpace();
    while (At('"')) {
      const std::string key = TakeString();
      SkipSpace();
      Take();  // ':'
      SkipSpace();
      if (key == name) return true;
      SkipValue();
      SkipSpace();
      if (!At(',')) break;
      Take();
      SkipSpace();
    }
    mPos = object;
    return false;
  }

  bool EnterElement(size_t index) {
    const size_t array = mPos;
    Take();  // '['
    SkipSpace();
    if (At(']')) {
      mPos = array;
      return false;
    }
    for (size_t i = 0; i < index; ++i) {
      SkipValue();
      SkipSpace();
      if (!At(',')) {
        mPos = array;
        return false;
      }
      Take();
      SkipSpace();
    }
    return true;
  }

 private:
  const std::string& mText;
  size_t mPos = 0;
};

}  // namespace

std::string DescribeJsonPath(const JsonPath& path) {
  std::string text;
  for (const JsonStep& step : path) {
    if (const std::string* name = std::get_if<std::string>(&step)) {
      if (!text.empty()) text += '.';
      text += *name;
    } else {
      text += '[' + std::to_string(std::get<size_t>(step)) + ']';
    }
  }
  return text.empty() ? "(top level)" : text;
}

void LineAndColumnOf(const std::string& text, size_t offset, int* line, int* column) {
  offset = std::min(offset, text.size());
  *line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++*line;
      lineStart = i + 1;
    }
  }
  *column = static_cast<int>(offset - lineStart) + 1;
}

int LineOfJsonValue(const std::string& text, const JsonPath& path) {
  Walker walker(text);
  walker.SkipSpace();
  for (const JsonStep& step : path) {
    bool entered = false;
    if (const std::string* name = std::get_if<std::string>(&step)) {
      entered = walker.At('{') && walker.EnterMember(*name);
    } else {
      entered = walker.At('[') && walker.EnterElement(std::get<size_t>(step));
    }
    if (!entered) break;
  }
  int line = 0;
  int column = 0;
  LineAndColumnOf(text, walker.position(), &line, &column);
  return line;
}

}  // namespace findsharp::tool
