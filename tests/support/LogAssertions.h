// SPDX-License-Identifier: Apache-2.0
// Helpers for asserting the library's log lines.
#pragma once

#include <android/log.h>

#include <string>
#include <vector>

#include "recording/RecordingLog.h"

namespace findsharp::test {

// The recorded lines reduced to "P Function: message" (P = D, I, W or E),
// which is how most tests state what they expect.
std::vector<std::string> LoggedMessages();

// Whether a line with this priority, function and message was recorded.
bool Logged(int priority, const std::string& function, const std::string& message);

// "%p" as the library prints it.
std::string Pointer(const void* pointer);

// printf-style text, for expected messages that print pointers or %f values.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An expected line as LoggedMessages gives it: "P Function: message", the
// message formatted printf-style the way the library formats it.
std::string Expected(int priority, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace findsharp::test
