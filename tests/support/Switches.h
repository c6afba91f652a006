// SPDX-License-Identifier: Apache-2.0
// Which debug switches this test process runs with.
#pragma once

#include <string>

namespace findsharp::test {

// The switches named in FINDSHARP_TEST_SWITCHES ("systrace", "debuglog",
// "dumpfile", "bypass", comma-separated).
bool SwitchRequested(const std::string& name);

// Sets the switch properties that FINDSHARP_TEST_SWITCHES names.
void ApplyRequestedSwitches();

}  // namespace findsharp::test

// Skips the current test unless the process runs with the given switch state.
#define FINDSHARP_REQUIRE_SWITCH(member, expected)                         \
  do {                                                                     \
    if (::findsharp::GetDebugSwitches().member != (expected)) {            \
      GTEST_SKIP() << "needs " #member " = " #expected " in this process"; \
    }                                                                      \
  } while (0)
