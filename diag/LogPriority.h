// SPDX-License-Identifier: Apache-2.0
// The one-letter name of a log priority, as logcat prints it, for whoever
// shows the library's log lines (the host tool, the tests).
#pragma once

#include <android/log.h>

namespace findsharp {

// 'V', 'D', 'I', 'W', 'E' or 'F'; '?' for any other value.
inline char PriorityLetter(int priority) {
  switch (priority) {
    case ANDROID_LOG_VERBOSE:
      return 'V';
    case ANDROID_LOG_DEBUG:
      return 'D';
    case ANDROID_LOG_INFO:
      return 'I';
    case ANDROID_LOG_WARN:
      return 'W';
    case ANDROID_LOG_ERROR:
      return 'E';
    case ANDROID_LOG_FATAL:
      return 'F';
    default:
      return '?';
  }
}

}  // namespace findsharp
