// SPDX-License-Identifier: Apache-2.0
#include "diag/Log.h"

#include <cstdarg>

#include "boundscheck/CNumeric.h"

namespace findsharp {

void PrintLog(int priority, const char* tag, const char* format, ...) {
  // The line is formatted on this thread, by the platform's printf: in the
  // "C" locale, so that numbers read the same whatever locale the process
  // has chosen.
  ScopedCNumericLocale cLocale;
  va_list args;
  va_start(args, format);
  __android_log_vprint(priority, tag, format, args);
  va_end(args);
}

}  // namespace findsharp
