#include "diag/Log.h"

#include <cstdarg>

namespace findsharp {

void PrintLog(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  __android_log_vprint(priority, tag, format, args);
  va_end(args);
}

}  // namespace findsharp
