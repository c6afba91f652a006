// SPDX-License-Identifier: Apache-2.0
#include "replay/SwitchProperties.h"

#include <sys/system_properties.h>

namespace findsharp::tool {

// Pairs each flag with its property in a table and sets the flagged ones in one loop. A flag that
// is off writes nothing, not even a "0", so an existing value survives.
void SetSwitchProperties(const SwitchRequest& request) {
  const struct {
    bool on;
    const char* property;
  } switches[] = {
      {request.systrace, "vendor.frameSelect.systrace.enable"},
      {request.debugLog, "vendor.frameSelect.debuglog.enable"},
      {request.dumpFile, "vendor.frameSelect.dumpfile.enable"},
      {request.bypass, "vendor.frameSelect.bypass"},
  };
  for (const auto& entry : switches) {
    if (entry.on) __system_property_set(entry.property, "1");
  }
}

}  // namespace findsharp::tool
