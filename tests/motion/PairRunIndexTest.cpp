// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motion/PairRunIndex.h"

namespace findsharp {
namespace {

// Checks PairRunIndex against a plain walk over the same samples. A pair k matches a time that is
// at or after sample k and before sample k + 1, and the highest matching k is the answer. The
// builder functions produce timestamps in many kinds of order; the parameterised test indexes each
// of them for several windows and compares every lookup inside the window with the walk. The
// remaining tests pin the number of runs kept, inputs without pairs, and rebuilding an index.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The rule as stated, on its own: every pair is tested, start and end, in one
// walk without an early exit, and the last match wins.
int32_t LastMatchingPair(const std::vector<SensorSample>& samples, uint64_t time) {
  int32_t match = -1;
  // Written as k + 1 < size because size() - 1 would wrap for an empty vector.
  for (size_t k = 0; k + 1 < samples.size(); ++k) {
    // The end is exclusive, so equal or falling neighbours match nothing. With 100, 200, 150, 400
    // and time 160, pairs 0 and 2 both match and 2 is kept.
    if (samples[k].timestampUs <= time && time < samples[k + 1].timestampUs) {
      match = static_cast<int32_t>(k);
    }
  }
  return match;
}

std::vector<SensorSample> FromTimes(const std::vector<uint64_t>& times) {
  std::vector<SensorSample> samples(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    samples[i].timestampUs = times[i];
  }
  return samples;
}

std::vector<uint64_t> Steady(int n, uint64_t start, uint64_t step) {
  std::vector<uint64_t> times(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    times[static_cast<size_t>(i)] = start + static_cast<uint64_t>(i) * step;
  return times;
}

struct OrderCase {
  std::string name;
  std::vector<uint64_t> (*make)(std::mt19937&);
};

std::vector<uint64_t> InOrder(std::mt19937&) { return Steady(400, 1000, 250); }
std::vector<uint64_t> InOrderWithRepeats(std::mt19937&) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  // Times stay non-decreasing, but the repeated pair is empty and the next one is twice as long:
  // samples 9 and 10 are both 3250 and sample 11 is 3750, so 3500 belongs to pair 10.
  for (size_t i = 10; i < times.size(); i += 37) times[i] = times[i - 1];
  return times;
}
std::vector<uint64_t> OneSwappedPair(std::mt19937&) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  // Samples 199 to 202 become 50750, 51250, 51000, 51500. Time 51100 then lies in pairs 199 and
  // 201, and the later one must win.
  std::swap(times[200], times[201]);
  return times;
}
std::vector<uint64_t> SwappedPairs(std::mt19937& random) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  for (int n = 0; n < 12; ++n) {
    // The distribution includes its upper bound, so size - 2 keeps i + 1 inside the vector.
    const size_t i = std::uniform_int_distribution<size_t>(0, times.size() - 2)(random);
    std::swap(times[i], times[i + 1]);
  }
  return times;
}
std::vector<uint64_t> Reversed(std::mt19937&) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  std::reverse(times.begin(), times.end());
  return times;
}
std::vector<uint64_t> Shuffled(std::mt19937& random) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  std::shuffle(times.begin(), times.end(), random);
  return times;
}
std::vector<uint64_t> RandomTimes(std::mt19937& random) {
  std::vector<uint64_t> times(300);
  for (uint64_t& t : times) t = std::uniform_int_distribution<uint64_t>(900, 102000)(random);
  return times;
}
std::vector<uint64_t> ClusteredWithOneFarSample(std::mt19937&) {
  std::vector<uint64_t> times = Steady(400, 1000, 250);
  // Pair 149 now reaches from 38250 to the far sample. Later pairs win up to 100750, but beyond
  // that pair 149 is the only match.
  times[150] = 50'000'000'000;  // one sample from far in the future
  return times;
}
std::vector<uint64_t> Sawtooth(std::mt19937&) {
  // Blocks of ten rising samples, each block starting below the last.
  std::vector<uint64_t> times;
  for (int block = 0; block < 40; ++block) {
    // A block spans 6300 and the next starts 2000 lower, so a time can lie in up to four blocks.
    // The lowest base is 12000, so the subtraction cannot wrap.
    const uint64_t base = 90000 - static_cast<uint64_t>(block) * 2000;
    for (int i = 0; i < 10; ++i) times.push_back(base + static_cast<uint64_t>(i) * 700);
  }
  return times;
}
std::vector<uint64_t> Overlapping(std::mt19937&) {
  // Two recordings of the same span one after the other.
  std::vector<uint64_t> times = Steady(200, 1000, 500);
  // The second recording covers 1100 to 96620 and wins there; times outside it fall back to the
  // first, which covers 1000 to 100500.
  std::vector<uint64_t> again = Steady(200, 1100, 480);
  times.insert(times.end(), again.begin(), again.end());
  return times;
}
std::vector<uint64_t> AllEqual(std::mt19937&) { return std::vector<uint64_t>(50, 5000); }
std::vector<uint64_t> Extremes(std::mt19937&) {
  return {kMax, 0, 7, kMax - 1, kMax, 3, 0, kMax, 1000, 999, 50000, 2};
}
std::vector<uint64_t> TwoSamples(std::mt19937&) { return {2000, 1500}; }

// The names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
const OrderCase kOrders[] = {
    {"in_order", InOrder},
    {"in_order_with_repeats", InOrderWithRepeats},
    {"one_swapped_pair", OneSwappedPair},
    {"swapped_pairs", SwappedPairs},
    {"reversed", Reversed},
    {"shuffled", Shuffled},
    {"random_times", RandomTimes},
    {"clustered_with_one_far_sample", ClusteredWithOneFarSample},
    {"sawtooth", Sawtooth},
    {"overlapping_recordings", Overlapping},
    {"all_equal", AllEqual},
    {"extremes", Extremes},
    {"two_samples", TwoSamples},
};

// Both ends are inclusive: equal ends hold one time, and first above last is an empty window.
struct Window {
  uint64_t first;
  uint64_t last;
};

class PairRunIndexOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(PairRunIndexOrderTest, FindsTheLastMatchingPairOfTheWalk) {
  // The generator is shared by all trials, so the randomised orders differ from trial to trial
  // while the seed stays fixed.
  std::mt19937 random(12345);
  const std::vector<Window> windows = {{0, kMax}, {30000, 60000},   {50250, 50250},
                                       {0, 999},  {102001, 200000}, {kMax - 5, kMax}};
  for (int trial = 0; trial < 4; ++trial) {
    const std::vector<SensorSample> samples = FromTimes(GetParam().make(random));
    for (const Window& window : windows) {
      PairRunIndex index;
      index.Build(samples.data(), static_cast<int32_t>(samples.size()), window.first, window.last);
      // Every timestamp and its neighbours, the window's ends and random times.
      std::vector<uint64_t> times = {window.first, window.last};
      for (const SensorSample& sample : samples) {
        // At 0 and kMax the neighbours wrap around to the other extreme, which is still a valid
        // time to ask for.
        for (uint64_t t : {sample.timestampUs - 1, sample.timestampUs, sample.timestampUs + 1}) {
          times.push_back(t);
        }
      }
      for (int n = 0; n < 200; ++n) {
        times.push_back(std::uniform_int_distribution<uint64_t>(window.first, window.last)(random));
      }
      for (uint64_t t : times) {
        // An index answers only for the window it was built with, since runs that cannot matter
        // there are left out.
        if (t < window.first || t > window.last) continue;
        ASSERT_EQ(index.Find(t), LastMatchingPair(samples, t))
            << "time " << t << " window [" << window.first << ", " << window.last << "] trial "
            << trial;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PairRunIndexOrderTest, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase>& param) {
                           return param.param.name;
                         });

TEST(PairRunIndexTest, KeepsOnlyTheRunsThatCanMatterToTheWindow) {
  struct Case {
    std::string name;
    std::vector<uint64_t> times;
    Window window;
    size_t runs;
  };
  // In the second case 10, 20, 5000, 6000 is one rising run covering 150 to 180, so the earlier
  // 100, 200 is not counted although it overlaps. In the third the later run starts at 150, so
  // times from 120 still need the first.
  const Case cases[] = {
      // The run after the drop holds the whole window: nothing before it counts.
      {"covering_run_ends_the_scan", {100, 200, 300, 50, 1000, 2000}, {400, 900}, 1},
      {"runs_outside_the_window_are_left_out", {100, 200, 10, 20, 5000, 6000}, {150, 180}, 1},
      {"both_runs_touch_the_window", {100, 200, 150, 400}, {120, 300}, 2},
      {"single_samples_are_not_runs", {500, 400, 300, 200, 100}, {0, kMax}, 0},
      {"empty_window", {100, 200, 300}, {250, 240}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<SensorSample> samples = FromTimes(c.times);
    PairRunIndex index;
    index.Build(samples.data(), static_cast<int32_t>(samples.size()), c.window.first,
                c.window.last);
    EXPECT_EQ(index.RunCount(), c.runs) << c.name;
  }
}

TEST(PairRunIndexTest, NoSamplesGiveNoPairs) {
  PairRunIndex index;
  // A null array counts as no samples, whatever the count says.
  index.Build(nullptr, 10, 0, kMax);
  EXPECT_EQ(index.Find(5), -1);
  const std::vector<SensorSample> one = FromTimes({100});
  index.Build(one.data(), 1, 0, kMax);
  EXPECT_EQ(index.Find(100), -1);
}

TEST(PairRunIndexTest, ReusedIndexForgetsTheLastFrame) {
  const std::vector<SensorSample> first = FromTimes({100, 200, 300, 150, 250});
  const std::vector<SensorSample> second = FromTimes({1000, 2000});
  PairRunIndex index;
  index.Build(first.data(), 5, 0, kMax);
  // Time 160 lies in pair 0 (100 to 200) and pair 3 (150 to 250). After the rebuild the same query
  // must give -1, so a leftover run would show.
  ASSERT_EQ(index.Find(160), 3);
  index.Build(second.data(), 2, 0, kMax);
  EXPECT_EQ(index.Find(160), -1);
  EXPECT_EQ(index.Find(1500), 0);
}

}  // namespace
}  // namespace findsharp
