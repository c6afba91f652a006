// SPDX-License-Identifier: Apache-2.0
// Why the tool got no handle, as it reports it: every allocation of
// FindsharpframeInit failed in turn (the creation then fails inside the
// library's guard), and the reason the tool gives is the library's own
// failure, never the bypass switch, which is off.
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "replay/LibraryApi.h"
#include "replay/LibraryLog.h"
#include "support/AllocationHook.h"

namespace findsharp::tool {
namespace {

TEST(HandleReasonTest, AFailedCreationIsReportedWithTheLibrarysCause) {
  InstallLibraryLogger(LogOptions{true});
  LibraryFunctions();  // the library is loaded before allocations fail
  int64_t allocations = 0;
  {
    const test::CountAllocations count;
    const LibraryHandle handle(true);
    allocations = count.Count();
  }
  // Every one of the first allocations, then ever sparser: the creation with
  // the detector makes thousands (its classifier), each alike.
  int failures = 0;
  for (int64_t n = 1; n <= allocations; n += 1 + n / 8) {
    for (bool withDetector : {false, true}) {
      std::string reason;
      bool created = false;
      bool failed = false;
      try {
        const test::FailNthAllocation fail(n);
        const LibraryHandle handle(withDetector);
        created = handle.get() != nullptr;
        failed = fail.Failed();
        reason = handle.noHandleReason();
      } catch (const std::bad_alloc&) {
        continue;  // the tool's own allocation failed, not the library's
      }
      if (created) {
        EXPECT_TRUE(reason.empty());
        continue;
      }
      if (!failed) continue;
      if (++failures == 1) RecordProperty("first_reason", reason);
      EXPECT_EQ(reason.rfind("FindsharpframeInit failed", 0), 0u)
          << "allocation " << n << ": " << reason;
      EXPECT_EQ(reason.find("bypass"), std::string::npos) << reason;
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace findsharp::tool
