// SPDX-License-Identifier: Apache-2.0
#include "support/LibraryDiagnostics.h"

#include <cstdlib>
#include <string>

#include "recording/RecordingLog.h"
#include "recording/RecordingProperties.h"
#include "recording/RecordingTrace.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {

// Sets the properties that turn on the library's diagnostics, then after a call replays the
// recorded trace events as a bracket count.
void StartLibraryWithDiagnostics() {
  test::SetProperty("vendor.frameSelect.debuglog.enable", "1");
  test::SetProperty("vendor.frameSelect.systrace.enable", "1");
  // Dump files cost a write of the whole frame per call: only on request.
  const char* dumps = std::getenv("FINDSHARP_FUZZ_DUMPS");
  if (dumps != nullptr && dumps[0] == '1') {
    test::SetProperty("vendor.frameSelect.dumpfile.enable", "1");
  }
}

void EndOfCall(const char* what) {
  int open = 0;
  for (const std::string& event : test::TraceEvents()) {
    if (event.rfind("B ", 0) == 0) {
      ++open;
    } else if (event == "E") {
      // The sign is tested at each step because the final count misses wrong order: "E" followed
      // by "B x" ends at 0, but fails here at -1.
      if (--open < 0) {
        Fail("%s closed a trace section it never opened", what);
      }
    }
  }
  if (open != 0) {
    Fail("%s left %d trace section(s) open", what, open);
  }
  test::ClearTrace();
  test::ClearLog();
}

}  // namespace findsharp::fuzz
