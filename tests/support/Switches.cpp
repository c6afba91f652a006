// SPDX-License-Identifier: Apache-2.0
#include "support/Switches.h"

#include <cstdlib>
#include <sstream>

#include "recording/RecordingProperties.h"

namespace findsharp::test {

// Reads a comma-separated environment variable and sets a property to "1" for each known switch it
// names. Items must match exactly, as spaces are not trimmed.
bool SwitchRequested(const std::string& name) {
  const char* value = std::getenv("FINDSHARP_TEST_SWITCHES");
  if (value == nullptr) return false;
  std::stringstream list(value);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == name) return true;
  }
  return false;
}

// Names outside this table are ignored, and a switch that is not requested leaves its property
// untouched rather than clearing it.
void ApplyRequestedSwitches() {
  static const struct {
    const char* name;
    const char* property;
  } kSwitches[] = {
      {"systrace", "vendor.frameSelect.systrace.enable"},
      {"debuglog", "vendor.frameSelect.debuglog.enable"},
      {"dumpfile", "vendor.frameSelect.dumpfile.enable"},
      {"bypass", "vendor.frameSelect.bypass"},
  };
  for (const auto& entry : kSwitches) {
    if (SwitchRequested(entry.name)) SetProperty(entry.property, "1");
  }
}

}  // namespace findsharp::test
