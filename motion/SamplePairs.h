// Finding the sample pair around a point in time, and the value between them.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

// How a pair is looked up. The full walk examines every pair and keeps the
// last match; a binary search finds the same pair when the timestamps
// increase strictly, because then at most one pair can match.
enum class PairLookup {
  kSearchWhenIncreasing,  // search if the timestamps increase, else walk
  kFullWalk,              // always walk (the reference the search must equal)
};

// The pairs (k, k+1) of one sample array, k = 0 .. num - 2. A pair matches a
// time t when t[k] <= t < t[k+1], comparing unsigned 64-bit values.
class SamplePairLocator {
 public:
  // Fewer than two samples, or no array, give no pairs.
  SamplePairLocator(const SensorSample* samples, int32_t num, PairLookup lookup);

  // The index k of the last matching pair, or -1 when none matches.
  int32_t Find(uint64_t time) const;

  bool HasPairs() const { return mPairs > 0; }
  bool Searches() const { return mSearch; }

 private:
  int32_t FindBySearch(uint64_t time) const;
  int32_t FindByWalk(uint64_t time) const;

  const SensorSample* mSamples;
  int32_t mPairs;
  bool mSearch;
};

// The three values interpolated at time t inside the matching pair (k, k+1).
struct SampledValue {
  double x;
  double y;
  double z;
};
SampledValue InterpolateSample(const SensorSample* samples, int32_t k, uint64_t time);

}  // namespace findsharp
