// SPDX-License-Identifier: Apache-2.0
// The one call boundary of the entry points: the step an entry point runs
// goes through GuardedCall, which keeps every exception on this side
// (logged, turned into the step's failure result), times the step and
// prints its closing lines.
#pragma once

#include <android/log.h>

#include <cstdint>
#include <exception>
#include <new>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "diag/Timing.h"

namespace findsharp {

// Where an entry point's step reports. The lines are the source lines its
// messages print (FS_LOG_AT); 0 leaves a message out.
struct EntrySite {
  const char* entry;        // the entry point: the reporting name of every line
  const char* step;         // the step it runs: named in the failure lines and [ALGOTIME]
  int outOfMemoryLine;      // "<step> failed: out of memory"
  int unexpectedLine;       // "<step> failed: unexpected exception" (any other exception)
  const char* noFrameText;  // WARN text when the step chose no frame (255); null: none
  int noFrameLine;
  int algotimeLine;  // "[ALGOTIME] <step> cost: ..."
};

// Runs body() and returns its result; when it throws, logs the failure line
// and returns failure instead. Never lets an exception through: the entry
// points are called from C.
template <typename Body>
int32_t GuardedCall(const EntrySite& site, int32_t failure, Body&& body) noexcept {
  Stopwatch stopwatch;
  int32_t result = failure;
  try {
    result = body();
  } catch (const std::bad_alloc&) {
    result = failure;
    if (site.outOfMemoryLine != 0) {
      FS_LOG_AT(ANDROID_LOG_ERROR, site.entry, site.outOfMemoryLine, "%s failed: out of memory",
                site.step);
    }
  } catch (...) {
    result = failure;
    FS_LOG_AT(ANDROID_LOG_ERROR, site.entry, site.unexpectedLine, "%s failed: unexpected exception",
              site.step);
  }
  const float elapsedMs = stopwatch.ElapsedMs();
  if (site.noFrameText != nullptr && result == kNoFrame) {
    FS_LOG_AT(ANDROID_LOG_WARN, site.entry, site.noFrameLine, "%s", site.noFrameText);
  }
  if (site.algotimeLine != 0) {
    FS_LOG_ALGOTIME_AT(site.entry, site.algotimeLine, site.step, elapsedMs);
  }
  return result;
}

}  // namespace findsharp
