// SPDX-License-Identifier: Apache-2.0
#include "diag/Timing.h"

namespace findsharp {

int64_t ElapsedMicroseconds(const timeval& start, const timeval& end) {
  // The microsecond term may be negative, and the seconds term makes up for it: 1.9 s to 2.1 s
  // gives 1000000 - 800000 = 200000.
  return (static_cast<int64_t>(end.tv_sec) - static_cast<int64_t>(start.tv_sec)) * 1000000 +
         (static_cast<int64_t>(end.tv_usec) - static_cast<int64_t>(start.tv_usec));
}

float ElapsedMilliseconds(const timeval& start, const timeval& end) {
  return static_cast<float>(ElapsedMicroseconds(start, end)) * 0.001f;
}

float Stopwatch::ElapsedMs() const {
  timeval end;
  // Wall-clock time: setting the clock back meanwhile can give a negative result.
  gettimeofday(&end, nullptr);
  return ElapsedMilliseconds(mStart, end);
}

}  // namespace findsharp
