// SPDX-License-Identifier: Apache-2.0
// Test recorder for the platform trace facility: sections begun and ended are
// kept as "B name" and "E" events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace findsharp::test {

std::vector<std::string> TraceEvents();
void ClearTrace();
// The tags that the platform reports as enabled (the camera tag by default).
void SetEnabledTraceTags(uint64_t tags);
int TraceSetupCalls();

}  // namespace findsharp::test
