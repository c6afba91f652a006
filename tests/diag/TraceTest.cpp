// SPDX-License-Identifier: Apache-2.0
#include <cutils/trace.h>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "diag/Trace.h"
#include "recording/RecordingTrace.h"

namespace findsharp {
namespace {

using Events = std::vector<std::string>;

class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Gives each test the camera tag alone, whatever tags the previous test left enabled.
    test::SetEnabledTraceTags(ATRACE_TAG_CAMERA);
    test::ClearTrace();
  }
};

TEST_F(TraceTest, SectionsOpenAndCloseOnlyWithTheSystraceSwitch) {
  {
    ScopedTrace outer("__Outer__");
    ScopedTrace inner("__Inner__");
  }
  if (GetDebugSwitches().systraceEnable) {
    // Locals are destroyed in reverse order, so the first E closes __Inner__ and the second
    // __Outer__.
    EXPECT_EQ(test::TraceEvents(), (Events{"B __Outer__", "B __Inner__", "E", "E"}));
    EXPECT_EQ(test::TraceSetupCalls(), 1) << "the facility is set up once, when not ready";
  } else {
    EXPECT_TRUE(test::TraceEvents().empty());
    EXPECT_EQ(test::TraceSetupCalls(), 0) << "without the switch the facility is not touched";
  }
}

TEST_F(TraceTest, NothingIsTracedWhenTheCameraTagIsOff) {
  // Replaces the tag from SetUp but leaves two others on, so code that merely asked whether some
  // tag is enabled would record a section and fail here.
  test::SetEnabledTraceTags(ATRACE_TAG_GRAPHICS | ATRACE_TAG_HAL);
  { ScopedTrace section("__Init__"); }
  EXPECT_TRUE(test::TraceEvents().empty());
}

}  // namespace
}  // namespace findsharp
