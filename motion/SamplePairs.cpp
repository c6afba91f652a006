#include "motion/SamplePairs.h"

#include <cmath>

namespace findsharp {

SamplePairLocator::SamplePairLocator(const SensorSample* samples, int32_t num, PairLookup lookup)
    : mSamples(samples), mPairs(samples != nullptr && num >= 2 ? num - 1 : 0), mSearch(false) {
  if (lookup != PairLookup::kSearchWhenIncreasing || mPairs == 0) {
    return;
  }
  for (int32_t k = 0; k < mPairs; ++k) {
    if (!(mSamples[k].timestampUs < mSamples[k + 1].timestampUs)) {
      return;
    }
  }
  mSearch = true;
}

int32_t SamplePairLocator::Find(uint64_t time) const {
  if (mPairs == 0) {
    return -1;
  }
  return mSearch ? FindBySearch(time) : FindByWalk(time);
}

int32_t SamplePairLocator::FindBySearch(uint64_t time) const {
  // First sample index whose timestamp is above time, over 0 .. mPairs.
  int32_t low = 0;
  int32_t high = mPairs + 1;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (mSamples[middle].timestampUs > time) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // low == 0: before the first sample; low == mPairs + 1: at or after the last.
  if (low == 0 || low > mPairs) {
    return -1;
  }
  return low - 1;
}

int32_t SamplePairLocator::FindByWalk(uint64_t time) const {
  // Walking from the end, the first match is the last pair in array order.
  for (int32_t k = mPairs - 1; k >= 0; --k) {
    if (mSamples[k].timestampUs <= time && time < mSamples[k + 1].timestampUs) {
      return k;
    }
  }
  return -1;
}

SampledValue InterpolateSample(const SensorSample* samples, int32_t k, uint64_t time) {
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
