// SPDX-License-Identifier: Apache-2.0
#include "motion/SamplePairs.h"

namespace findsharp {

SamplePairLocator::SamplePairLocator(const SensorSample* samples, int32_t num, PairLookup lookup,
                                     SampleOrder order, const PairRunIndex* runs)
    : mSamples(samples), mPairs(samples != nullptr && num >= 2 ? num - 1 : 0) {
  if (lookup != PairLookup::kSearchWhenInOrder || mPairs == 0) {
    return;
  }
  const bool inOrder =
      order == SampleOrder::kUnknown ? TimesInOrder(samples, num) : order == SampleOrder::kInOrder;
  if (!inOrder) {
    if (runs != nullptr) {
      mMode = Mode::kRunIndex;
      mRuns = runs;
    }
    return;
  }
  mMode = Mode::kSearch;
  // With no span no time can fall inside a pair and no guess is needed.
  mPairsPerUs = PairsPerUs(samples, 0, mPairs);
}

bool SamplePairLocator::TimesInOrder(const SensorSample* samples, int32_t num) {
  // This pass is the only part of an in-order lookup whose cost grows with
  // the number of samples: four pairs per step and no branch per pair.
  const int32_t pairs = samples != nullptr && num >= 2 ? num - 1 : 0;
  auto timeAt = [samples](int32_t index) { return samples[index].timestampUs; };
  uint32_t unordered = 0;
  int32_t k = 0;
  for (; k + 4 <= pairs; k += 4) {
    const uint64_t t0 = timeAt(k);
    const uint64_t t1 = timeAt(k + 1);
    const uint64_t t2 = timeAt(k + 2);
    const uint64_t t3 = timeAt(k + 3);
    const uint64_t t4 = timeAt(k + 4);
    unordered |= static_cast<uint32_t>(t0 > t1) | static_cast<uint32_t>(t1 > t2) |
                 static_cast<uint32_t>(t2 > t3) | static_cast<uint32_t>(t3 > t4);
  }
  for (; k < pairs; ++k) {
    unordered |= static_cast<uint32_t>(timeAt(k) > timeAt(k + 1));
  }
  return unordered == 0;
}

int32_t SamplePairLocator::Find(uint64_t time) const {
  if (mPairs == 0) {
    return -1;
  }
  switch (mMode) {
    case Mode::kSearch:
      return FindBySearch(time);
    case Mode::kRunIndex:
      return mRuns->Find(time);
    case Mode::kWalk:
      break;
  }
  return FindByWalk(time);
}

int32_t SamplePairLocator::FindBySearch(uint64_t time) const {
  return SearchRisingRun(mSamples, 0, mPairs, mPairsPerUs, time);
}

int32_t SamplePairLocator::FindByWalk(uint64_t time) const {
  // The rule word for word: every pair tested, start and end, no early
  // exit, the last match wins.
  int32_t match = -1;
  for (int32_t k = 0; k < mPairs; ++k) {
    if (TimeAt(k) <= time && time < TimeAt(k + 1)) {
      match = k;
    }
  }
  return match;
}

}  // namespace findsharp
