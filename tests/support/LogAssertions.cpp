#include "support/LogAssertions.h"

#include <cstdio>

namespace findsharp::test {
namespace {

char PriorityLetter(int priority) {
  switch (priority) {
    case ANDROID_LOG_DEBUG:
      return 'D';
    case ANDROID_LOG_INFO:
      return 'I';
    case ANDROID_LOG_WARN:
      return 'W';
    case ANDROID_LOG_ERROR:
      return 'E';
    default:
      return '?';
  }
}

}  // namespace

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

}  // namespace findsharp::test
