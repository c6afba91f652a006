// SPDX-License-Identifier: Apache-2.0
#include "support/LogAssertions.h"

#include <cstdarg>
#include <cstdio>

#include "diag/LogPriority.h"
#include "support/CLocale.h"

namespace findsharp::test {

// Turns recorded log lines into short strings and builds the strings to compare them with.
// LoggedMessages and Logged read RecordedLog, while Format and Expected share FormatList, so both
// render numbers under the same locale scope. Expected joins its parts just as LoggedMessages does
// for a line that has a function.
std::vector<std::string> LoggedMessages() {
  std::vector<std::string> messages;
  for (const LogLine& line : RecordedLog()) {
    std::string function = line.Function();
    std::string text = function.empty() ? line.text : function + ": " + line.Message();
    messages.push_back(std::string(1, PriorityLetter(line.priority)) + " " + text);
  }
  return messages;
}

bool Logged(int priority, const std::string& function, const std::string& message) {
  for (const LogLine& line : RecordedLog()) {
    if (line.priority == priority && line.Function() == function && line.Message() == message) {
      return true;
    }
  }
  return false;
}

std::string Pointer(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", pointer);
  return text;
}

namespace {

std::string FormatList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string FormatList(const char* format, va_list args) {
  CLocaleScope cLocale;  // as the library's log lines print numbers
  va_list copy;
  va_copy(copy, args);
  // This pass only measures. It uses up its argument list, so it runs on a copy and leaves args
  // for the real pass below. A zero or negative (failed) length gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is for the terminator, which lands on the string's own.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

std::string Expected(int priority, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatList(format, args);
  va_end(args);
  return std::string(1, PriorityLetter(priority)) + " " + function + ": " + message;
}

}  // namespace findsharp::test
