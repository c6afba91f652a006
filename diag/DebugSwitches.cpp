// SPDX-License-Identifier: Apache-2.0
#include "diag/DebugSwitches.h"

#include <strings.h>
#include <sys/system_properties.h>

#include <cstring>

namespace findsharp {

bool GetProperty(const char* name) noexcept {
  char value[256];
  std::memset(value, 0, sizeof(value));
  // The platform's lookup is a C function. A stand-in that throws anyway
  // (one that cannot allocate) must not take the first query of the process,
  // made outside any entry point's guard, out of the library: the property
  // then counts as not set.
  try {
    if (__system_property_get(name, value) < 1) return false;
  } catch (...) {
    return false;
  }
  return value[0] == '1' || strncasecmp(value, "true", 4) == 0;
}

const DebugSwitches& GetDebugSwitches() noexcept {
  // A function-local static is initialised exactly once, even when several
  // threads make the first call together; afterwards it is only read.
  static const DebugSwitches switches = [] {
    DebugSwitches loaded{};
    loaded.systraceEnable = GetProperty("vendor.frameSelect.systrace.enable");
    loaded.debuglogEnable = GetProperty("vendor.frameSelect.debuglog.enable");
    loaded.dumpfileEnable = GetProperty("vendor.frameSelect.dumpfile.enable");
    loaded.bypass = GetProperty("vendor.frameSelect.bypass");
    return loaded;
  }();
  return switches;
}

}  // namespace findsharp
