// SPDX-License-Identifier: Apache-2.0
// The process-wide debug switches, read once from system properties.
#pragma once

namespace findsharp {

struct DebugSwitches {
  bool systraceEnable;  // "vendor.frameSelect.systrace.enable": trace sections
  bool debuglogEnable;  // "vendor.frameSelect.debuglog.enable": DEBUG and detail lines
  bool dumpfileEnable;  // "vendor.frameSelect.dumpfile.enable": dump files
  bool bypass;          // "vendor.frameSelect.bypass": entry points do nothing
};

// True when the property's value starts with "1" or, regardless of case,
// with "true". An absent or empty property is false, and so is one the
// platform cannot read. Never throws.
bool GetProperty(const char* name) noexcept;

// The switch table, loaded at the first call in the process and never again.
// Safe against concurrent first calls; never throws.
const DebugSwitches& GetDebugSwitches() noexcept;

}  // namespace findsharp
