// SPDX-License-Identifier: Apache-2.0
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "recording/RecordingProperties.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

// Runs first in its process: several threads make the first query together.
TEST(SwitchTableTest, ConcurrentFirstQueriesLoadTheTableOnce) {
  // A nonzero count here means something has already queried the table, and the race below would
  // then exercise nothing.
  ASSERT_EQ(test::PropertyReads(), 0) << "the table must not be loaded before the first query";
  constexpr int kThreads = 8;
  // Sized before the threads start, so the vector never reallocates and each thread writes only
  // its own element without a lock.
  std::vector<const DebugSwitches*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &GetDebugSwitches(); });
  }
  for (auto& thread : threads) thread.join();
  for (const DebugSwitches* table : seen) EXPECT_EQ(table, seen[0]);
  EXPECT_EQ(test::PropertyReads(), 4) << "each of the four properties is read exactly once";
}

TEST(SwitchTableTest, ReflectsThePropertiesOfTheProcess) {
  const DebugSwitches& switches = GetDebugSwitches();
  EXPECT_EQ(switches.systraceEnable, test::SwitchRequested("systrace"));
  EXPECT_EQ(switches.debuglogEnable, test::SwitchRequested("debuglog"));
  EXPECT_EQ(switches.dumpfileEnable, test::SwitchRequested("dumpfile"));
  EXPECT_EQ(switches.bypass, test::SwitchRequested("bypass"));
}

TEST(SwitchTableTest, PropertiesChangedAfterTheFirstQueryChangeNothing) {
  // This has to be a copy. With a reference, the comparisons below would set the table against
  // itself and pass whatever had changed.
  const DebugSwitches before = GetDebugSwitches();
  const int reads = test::PropertyReads();
  // Each property gets the opposite of its loaded value, so a second read would show up whichever
  // way the process was started.
  test::SetProperty("vendor.frameSelect.debuglog.enable", before.debuglogEnable ? "0" : "1");
  test::SetProperty("vendor.frameSelect.bypass", before.bypass ? "0" : "1");
  const DebugSwitches& after = GetDebugSwitches();
  EXPECT_EQ(after.debuglogEnable, before.debuglogEnable);
  EXPECT_EQ(after.bypass, before.bypass);
  EXPECT_EQ(test::PropertyReads(), reads);
}

}  // namespace
}  // namespace findsharp
