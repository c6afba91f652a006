// SPDX-License-Identifier: Apache-2.0
// Finding the sample pair around a point in time, and the value between them.
#pragma once

#include <cmath>
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/PairRunIndex.h"
#include "numeric/CpuClones.h"

namespace findsharp {

// How a pair is looked up. The full walk examines every pair and keeps the
// last match: the rule itself, kept as the reference of tests and
// benchmarks. A search finds the same pair when no timestamp is below its
// predecessor, because then at most one pair can match (a pair of equal
// timestamps matches nothing); timestamps out of order go through the index
// of their rising runs (PairRunIndex), which finds the same pair too.
enum class PairLookup {
  kSearchWhenInOrder,  // search if the timestamps are in order, else the run index
  kFullWalk,           // always walk (the reference the others must equal)
};

// What a step that already walked the timestamps learned about their order.
enum class SampleOrder {
  kUnknown,
  kInOrder,     // no timestamp is below its predecessor
  kOutOfOrder,  // some timestamp is
};

// The pairs (k, k+1) of one sample array, k = 0 .. num - 2. A pair matches a
// time t when t[k] <= t < t[k+1], comparing unsigned 64-bit values.
class SamplePairLocator {
 public:
  // Fewer than two samples, or no array, give no pairs. A known order spares
  // the pass over the timestamps that decides between search and index.
  // Timestamps out of order are looked up in `runs`, built by the caller for
  // the same samples and the window of times it will ask for; without one
  // they are walked.
  SamplePairLocator(const SensorSample* samples, int32_t num, PairLookup lookup,
                    SampleOrder order = SampleOrder::kUnknown, const PairRunIndex* runs = nullptr);

  // Whether the timestamps of samples[0 .. num) never go down.
  static bool TimesInOrder(const SensorSample* samples, int32_t num);

  // The index k of the last matching pair, or -1 when none matches.
  int32_t Find(uint64_t time) const;

  bool HasPairs() const { return mPairs > 0; }
  bool Searches() const { return mMode == Mode::kSearch; }
  bool UsesRunIndex() const { return mMode == Mode::kRunIndex; }

 private:
  enum class Mode { kSearch, kRunIndex, kWalk };

  int32_t FindBySearch(uint64_t time) const;
  int32_t FindByWalk(uint64_t time) const;

  uint64_t TimeAt(int32_t index) const { return mSamples[index].timestampUs; }

  const SensorSample* mSamples;
  int32_t mPairs;
  Mode mMode = Mode::kWalk;
  const PairRunIndex* mRuns = nullptr;
  double mPairsPerUs = 0.0;  // for the first guess of a search
};

// The three values interpolated at time t inside the matching pair (k, k+1).
struct SampledValue {
  double x;
  double y;
  double z;
};
// The weights are double-precision quotients of the unsigned differences,
// rounded to single; the value is v[k] x wk + v[k+1] x wk1 in single
// precision with one fused multiply-add on top of the first product.
FINDSHARP_INLINE_INTO_CLONES SampledValue InterpolateSample(const SensorSample* samples, int32_t k,
                                                            uint64_t time) {
  const SensorSample& before = samples[k];
  const SensorSample& after = samples[k + 1];
  // The match guarantees before <= time < after: no difference wraps.
  const uint64_t beforeTime = before.timestampUs;
  const uint64_t afterTime = after.timestampUs;
  const double span = static_cast<double>(afterTime - beforeTime);
  const float weightBefore = static_cast<float>(static_cast<double>(afterTime - time) / span);
  const float weightAfter = static_cast<float>(static_cast<double>(time - beforeTime) / span);
  auto blend = [&](float valueBefore, float valueAfter) {
    const float first = valueBefore * weightBefore;
    return static_cast<double>(std::fma(valueAfter, weightAfter, first));
  };
  return {blend(before.x, after.x), blend(before.y, after.y), blend(before.z, after.z)};
}

}  // namespace findsharp
