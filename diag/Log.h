// SPDX-License-Identifier: Apache-2.0
// Leveled logging under the library's one Android log tag.
//
// Every line but the creation banner starts with "[Function.line] ", the
// reporting function's name and the source line, left-aligned in four columns.
#pragma once

#include <android/log.h>

#include "diag/DebugSwitches.h"

namespace findsharp {

inline constexpr char kLogTag[] = "SelectFrameMain006_ALGO";

// Formats one line and hands it to the platform log. Filters nothing: whether
// a line is printed at all is the caller's decision (see FS_LOGD).
void PrintLog(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace findsharp

// Logs under an explicit reporting name, for steps folded into another function.
#define FS_LOG_AS(priority, name, format, ...)                                                   \
  ::findsharp::PrintLog((priority), ::findsharp::kLogTag, "[%s.%-4d] " format, (name), __LINE__, \
                        ##__VA_ARGS__)

#define FS_LOGE(format, ...) FS_LOG_AS(ANDROID_LOG_ERROR, __func__, format, ##__VA_ARGS__)
#define FS_LOGW(format, ...) FS_LOG_AS(ANDROID_LOG_WARN, __func__, format, ##__VA_ARGS__)
#define FS_LOGI(format, ...) FS_LOG_AS(ANDROID_LOG_INFO, __func__, format, ##__VA_ARGS__)

// DEBUG lines, and INFO detail lines, cost one switch test when the debug-log
// switch is off: their arguments are evaluated only after it.
#define FS_LOGD(format, ...)                                         \
  do {                                                               \
    if (::findsharp::GetDebugSwitches().debuglogEnable) {            \
      FS_LOG_AS(ANDROID_LOG_DEBUG, __func__, format, ##__VA_ARGS__); \
    }                                                                \
  } while (0)

#define FS_LOGI_DETAIL(format, ...)                                 \
  do {                                                              \
    if (::findsharp::GetDebugSwitches().debuglogEnable) {           \
      FS_LOG_AS(ANDROID_LOG_INFO, __func__, format, ##__VA_ARGS__); \
    }                                                               \
  } while (0)

// Logs under an explicit reporting name and source line. For statements that
// moved to another file or function: device-side log readers key on the
// "[Function.line]" prefix, so a moved statement keeps the prefix it printed.
#define FS_LOG_AT(priority, name, line, format, ...)                                           \
  ::findsharp::PrintLog((priority), ::findsharp::kLogTag, "[%s.%-4d] " format, (name), (line), \
                        ##__VA_ARGS__)
