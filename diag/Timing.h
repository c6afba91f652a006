// SPDX-License-Identifier: Apache-2.0
// Wall-clock timing of the main steps, reported as [ALGOTIME] lines.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "diag/Log.h"

namespace findsharp {

// Elapsed microseconds as a signed 64-bit count.
int64_t ElapsedMicroseconds(const timeval& start, const timeval& end);

// Elapsed milliseconds: the microsecond count in single precision times 0.001.
float ElapsedMilliseconds(const timeval& start, const timeval& end);

// Takes the start time at construction.
class Stopwatch {
 public:
  Stopwatch() { gettimeofday(&mStart, nullptr); }
  // Takes the end time now.
  float ElapsedMs() const;

 private:
  timeval mStart;
};

}  // namespace findsharp

// "[Function.line] [ALGOTIME] <label right-aligned in 36> cost: <ms> ms\n".
#define FS_LOG_ALGOTIME_AS(name, label, ms)                                      \
  FS_LOG_AS(ANDROID_LOG_INFO, name, "[ALGOTIME] %36s cost: %8.2f ms\n", (label), \
            static_cast<double>(ms))
#define FS_LOG_ALGOTIME(label, ms) FS_LOG_ALGOTIME_AS(__func__, label, ms)

// An [ALGOTIME] line under a reporting name and source line kept from before
// the statement moved (see FS_LOG_AT).
#define FS_LOG_ALGOTIME_AT(name, line, label, ms)                                      \
  FS_LOG_AT(ANDROID_LOG_INFO, name, line, "[ALGOTIME] %36s cost: %8.2f ms\n", (label), \
            static_cast<double>(ms))
