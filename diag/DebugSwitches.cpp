#include "diag/DebugSwitches.h"

#include <strings.h>
#include <sys/system_properties.h>

#include <cstring>

namespace findsharp {

bool GetProperty(const char* name) {
  char value[256];
  std::memset(value, 0, sizeof(value));
  if (__system_property_get(name, value) < 1) return false;
  return value[0] == '1' || strncasecmp(value, "true", 4) == 0;
}

const DebugSwitches& GetDebugSwitches() {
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
