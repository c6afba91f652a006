#include "motion/SamplePairs.h"

namespace findsharp {

SamplePairLocator::SamplePairLocator(const SensorSample* samples, int32_t num, PairLookup lookup,
                                     SampleOrder order)
    : mSamples(samples), mPairs(samples != nullptr && num >= 2 ? num - 1 : 0), mSearch(false) {
  if (lookup != PairLookup::kSearchWhenInOrder || mPairs == 0) {
    return;
  }
  const bool inOrder = order == SampleOrder::kUnknown ? InOrder() : order == SampleOrder::kInOrder;
  if (!inOrder) {
    return;
  }
  mSearch = true;
  const uint64_t span = TimeAt(mPairs) - TimeAt(0);
  // With no span no time can fall inside a pair and no guess is needed.
  mPairsPerUs = span == 0 ? 0.0 : static_cast<double>(mPairs) / static_cast<double>(span);
}

bool SamplePairLocator::InOrder() const {
  // This pass is the only part of the lookup whose cost grows with the
  // number of samples: four pairs per step and no branch per pair.
  uint32_t unordered = 0;
  int32_t k = 0;
  for (; k + 4 <= mPairs; k += 4) {
    const uint64_t t0 = TimeAt(k);
    const uint64_t t1 = TimeAt(k + 1);
    const uint64_t t2 = TimeAt(k + 2);
    const uint64_t t3 = TimeAt(k + 3);
    const uint64_t t4 = TimeAt(k + 4);
    unordered |= static_cast<uint32_t>(t0 > t1) | static_cast<uint32_t>(t1 > t2) |
                 static_cast<uint32_t>(t2 > t3) | static_cast<uint32_t>(t3 > t4);
  }
  for (; k < mPairs; ++k) {
    unordered |= static_cast<uint32_t>(TimeAt(k) > TimeAt(k + 1));
  }
  return unordered == 0;
}

int32_t SamplePairLocator::Find(uint64_t time) const {
  if (mPairs == 0) {
    return -1;
  }
  return mSearch ? FindBySearch(time) : FindByWalk(time);
}

int32_t SamplePairLocator::FindBySearch(uint64_t time) const {
  if (time < TimeAt(0) || time >= TimeAt(mPairs)) {
    return -1;
  }
  // Invariant: TimeAt(low) <= time < TimeAt(high). Sensors sample at a
  // nearly steady rate, so a guess from the mean spacing is at or next to
  // the pair; from there the bracket gallops outward and is then halved.
  int32_t low = 0;
  int32_t high = mPairs;
  const double position = static_cast<double>(time - TimeAt(0)) * mPairsPerUs;
  const int32_t guess =
      position >= static_cast<double>(mPairs - 1) ? mPairs - 1 : static_cast<int32_t>(position);
  if (TimeAt(guess) <= time) {
    low = guess;
    for (int64_t step = 1;; step *= 2) {
      const int64_t probe = low + step;
      if (probe >= high) {
        break;
      }
      if (TimeAt(static_cast<int32_t>(probe)) <= time) {
        low = static_cast<int32_t>(probe);
      } else {
        high = static_cast<int32_t>(probe);
        break;
      }
    }
  } else {
    high = guess;
    for (int64_t step = 1;; step *= 2) {
      const int64_t probe = high - step;
      if (probe <= low) {
        break;
      }
      if (TimeAt(static_cast<int32_t>(probe)) > time) {
        high = static_cast<int32_t>(probe);
      } else {
        low = static_cast<int32_t>(probe);
        break;
      }
    }
  }
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if (TimeAt(middle) <= time) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

int32_t SamplePairLocator::FindByWalk(uint64_t time) const {
  // Walking from the end, the first match is the last pair in array order.
  for (int32_t k = mPairs - 1; k >= 0; --k) {
    if (TimeAt(k) <= time && time < TimeAt(k + 1)) {
      return k;
    }
  }
  return -1;
}

}  // namespace findsharp
