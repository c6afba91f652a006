// SPDX-License-Identifier: Apache-2.0
// Each window keeps the samples inside it and one on either side, so that
// every time in it falls between two kept samples.
#include <vector>

#include <gtest/gtest.h>

#include "recordings/SampleWindows.h"

namespace findsharp::recordings {
namespace {

std::vector<uint64_t> Times(const std::vector<SensorSample>& samples) {
  std::vector<uint64_t> times;
  for (const SensorSample& sample : samples) {
    const uint64_t time = sample.timestampUs;  // packed member: copy before binding
    times.push_back(time);
  }
  return times;
}

SensorSample At(uint64_t time) {
  SensorSample sample{};
  sample.timestampUs = time;
  sample.x = static_cast<float>(time);
  return sample;
}

TEST(SampleWindowsTest, KeepsTheInsideAndOneSampleOnEitherSide) {
  SampleWindows windows({{25, 45},    // inside a stretch of samples
                         {20, 40},    // edges on samples: the one at begin counts as before
                         {0, 5},      // begin on the first sample
                         {-50, -10},  // before every sample
                         {95, 200},   // past the last sample
                         {33, 34}},   // between two samples
                        100);
  for (uint64_t time = 0; time <= 100; time += 10) ASSERT_EQ(windows.Add(At(time)), -1);
  EXPECT_EQ(Times(windows.samples(0)), (std::vector<uint64_t>{20, 30, 40, 50}));
  EXPECT_EQ(Times(windows.samples(1)), (std::vector<uint64_t>{20, 30, 40, 50}));
  EXPECT_EQ(Times(windows.samples(2)), (std::vector<uint64_t>{0, 10}));
  EXPECT_EQ(Times(windows.samples(3)), (std::vector<uint64_t>{0}));
  EXPECT_EQ(Times(windows.samples(4)), (std::vector<uint64_t>{90, 100}));
  EXPECT_EQ(Times(windows.samples(5)), (std::vector<uint64_t>{30, 40}));
  EXPECT_EQ(windows.samples(0)[1].x, 30.0f);
}

TEST(SampleWindowsTest, ReportsTheWindowThatWouldGetTooMany) {
  SampleWindows windows({{0, 1000}, {10, 20}}, 3);
  EXPECT_EQ(windows.Add(At(1)), -1);
  EXPECT_EQ(windows.Add(At(2)), -1);
  EXPECT_EQ(windows.Add(At(3)), -1);
  EXPECT_EQ(windows.Add(At(4)), 0);
  EXPECT_EQ(Times(windows.samples(0)), (std::vector<uint64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace findsharp::recordings
