// SPDX-License-Identifier: Apache-2.0
// The last sample pair around a time when the timestamps are not in order.
//
// A maximal stretch of samples whose timestamps never go down (a run) tiles
// the span from its first to its last timestamp with its pairs, without gaps;
// the pairs across a drop between two runs match nothing. So the last pair in
// array order that holds a time t lies in the last run whose span holds t,
// and inside that run it is found by a binary search. The index keeps the
// runs that can matter for the times of one frame, paints the time axis with
// the last run over each piece of it, and answers a lookup with two binary
// searches: a frame costs O((cells + samples) log samples) whatever the
// order of its timestamps.
#pragma once

#include <cstdint>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

// The pair (k, k+1), first <= k < last, that holds `time` in a stretch of
// samples first .. last whose timestamps never go down, or -1 when the time
// is outside [t[first], t[last]). pairsPerUs (pairs over the stretch's span)
// places the first guess: sensors sample at a nearly steady rate, so the
// guess is at or next to the pair.
int32_t SearchRisingRun(const SensorSample* samples, int32_t first, int32_t last, double pairsPerUs,
                        uint64_t time);

// (last - first) pairs over the span of the stretch; 0 for no span.
double PairsPerUs(const SensorSample* samples, int32_t first, int32_t last);

class PairRunIndex {
 public:
  // Indexes samples[0 .. num) for lookups of times in [first, last] (both
  // included, compared as unsigned 64-bit values). The samples must stay
  // unchanged while the index is used. Runs entirely outside the window are
  // left out, and the scan from the end stops at the first run that holds
  // the whole window: no earlier pair can be the last match there. Keeps its
  // buffers' capacity between frames; allocates only to grow them.
  void Build(const SensorSample* samples, int32_t num, uint64_t first, uint64_t last);

  // The index k of the last pair (k, k+1) with t[k] <= time < t[k+1], or -1
  // when none holds it. Only times inside the window given to Build.
  int32_t Find(uint64_t time) const;

  // Runs kept by the last Build (for tests and benchmarks).
  size_t RunCount() const { return mRuns.size(); }

 private:
  struct Run {
    int32_t first;      // index of the run's first sample
    int32_t last;       // index of its last sample; last > first
    double pairsPerUs;  // for the first guess of a search in it
  };

  int32_t FindInRun(const Run& run, uint64_t time) const {
    return SearchRisingRun(mSamples, run.first, run.last, run.pairsPerUs, time);
  }
  uint64_t TimeAt(int32_t index) const { return mSamples[index].timestampUs; }

  const SensorSample* mSamples = nullptr;
  std::vector<Run> mRuns;  // from the last run in array order to the first
  // Boundaries of the painted pieces, ascending: piece p is
  // [mBounds[p], mBounds[p + 1]) and belongs to run mOwners[p] (-1: none).
  std::vector<uint64_t> mBounds;
  std::vector<int32_t> mOwners;
  std::vector<int32_t> mNextUnpainted;  // path-halving links over the pieces
};

}  // namespace findsharp
