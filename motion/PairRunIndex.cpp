// SPDX-License-Identifier: Apache-2.0
#include "motion/PairRunIndex.h"

#include <algorithm>

namespace findsharp {

void PairRunIndex::Build(const SensorSample* samples, int32_t num, uint64_t first, uint64_t last) {
  mSamples = samples;
  mRuns.clear();
  mBounds.clear();
  mOwners.clear();
  mNextUnpainted.clear();
  if (samples == nullptr || num < 2 || first > last) {
    return;
  }
  // From the end: a drop t[i] > t[i + 1] closes the run that starts at i + 1.
  int32_t end = num - 1;
  for (int32_t i = num - 2; i >= -1; --i) {
    if (i >= 0 && TimeAt(i) <= TimeAt(i + 1)) {
      continue;
    }
    const int32_t start = i + 1;
    if (end > start) {
      const uint64_t from = TimeAt(start);
      const uint64_t to = TimeAt(end);
      if (from < to && from <= last && to > first) {
        mRuns.push_back({start, end, PairsPerUs(samples, start, end)});
        if (from <= first && to > last) {
          break;
        }
      }
    }
    end = i;
  }
  if (mRuns.size() < 2) {
    return;
  }

  // Each run holds [from, to) of the time axis; inside the window that is
  // [max(from, first), min(to - 1, last)], both ends included. The pieces
  // between the sorted ends are painted with the latest run over them.
  auto clippedFrom = [&](const Run& run) { return std::max(TimeAt(run.first), first); };
  // to - 1 <= UINT64_MAX - 1, so the exclusive end below never wraps.
  auto clippedEnd = [&](const Run& run) { return std::min(TimeAt(run.last) - 1, last) + 1; };
  for (const Run& run : mRuns) {
    mBounds.push_back(clippedFrom(run));
    mBounds.push_back(clippedEnd(run));
  }
  std::sort(mBounds.begin(), mBounds.end());
  mBounds.erase(std::unique(mBounds.begin(), mBounds.end()), mBounds.end());
  const int32_t pieces = static_cast<int32_t>(mBounds.size()) - 1;
  mOwners.assign(static_cast<size_t>(pieces), -1);
  mNextUnpainted.resize(static_cast<size_t>(pieces) + 1);
  for (int32_t p = 0; p <= pieces; ++p) {
    mNextUnpainted[static_cast<size_t>(p)] = p;
  }
  auto nextUnpainted = [&](int32_t piece) {
    while (mNextUnpainted[static_cast<size_t>(piece)] != piece) {
      int32_t& link = mNextUnpainted[static_cast<size_t>(piece)];
      link = mNextUnpainted[static_cast<size_t>(link)];
      piece = link;
    }
    return piece;
  };
  auto boundIndex = [&](uint64_t time) {
    return static_cast<int32_t>(std::lower_bound(mBounds.begin(), mBounds.end(), time) -
                                mBounds.begin());
  };
  // mRuns runs from the latest run to the earliest: the first to paint a
  // piece is its owner.
  for (size_t r = 0; r < mRuns.size(); ++r) {
    const int32_t endPiece = boundIndex(clippedEnd(mRuns[r]));
    for (int32_t p = nextUnpainted(boundIndex(clippedFrom(mRuns[r]))); p < endPiece;
         p = nextUnpainted(p + 1)) {
      mOwners[static_cast<size_t>(p)] = static_cast<int32_t>(r);
      mNextUnpainted[static_cast<size_t>(p)] = p + 1;
    }
  }
}

int32_t PairRunIndex::Find(uint64_t time) const {
  if (mRuns.empty()) {
    return -1;
  }
  if (mRuns.size() == 1) {
    return FindInRun(mRuns.front(), time);
  }
  if (time < mBounds.front() || time >= mBounds.back()) {
    return -1;
  }
  const size_t piece = static_cast<size_t>(std::upper_bound(mBounds.begin(), mBounds.end(), time) -
                                           mBounds.begin()) -
                       1;
  const int32_t owner = mOwners[piece];
  return owner < 0 ? -1 : FindInRun(mRuns[static_cast<size_t>(owner)], time);
}

double PairsPerUs(const SensorSample* samples, int32_t first, int32_t last) {
  const uint64_t span = samples[last].timestampUs - samples[first].timestampUs;
  return span == 0 ? 0.0 : static_cast<double>(last - first) / static_cast<double>(span);
}

int32_t SearchRisingRun(const SensorSample* samples, int32_t first, int32_t last, double pairsPerUs,
                        uint64_t time) {
  auto timeAt = [samples](int64_t index) { return samples[index].timestampUs; };
  if (time < timeAt(first) || time >= timeAt(last)) {
    return -1;
  }
  // Invariant: t[low] <= time < t[high]. From the guess the bracket gallops
  // outward and is then halved; the last k with t[k] <= time is the one pair
  // that holds the time (pairs of equal times hold none).
  int64_t low = first;
  int64_t high = last;
  const double position = static_cast<double>(time - timeAt(first)) * pairsPerUs;
  const int64_t guess = position >= static_cast<double>(last - 1 - first)
                            ? last - 1
                            : first + static_cast<int64_t>(position);
  if (timeAt(guess) <= time) {
    low = guess;
    for (int64_t step = 1;; step *= 2) {
      const int64_t probe = low + step;
      if (probe >= high) {
        break;
      }
      if (timeAt(probe) <= time) {
        low = probe;
      } else {
        high = probe;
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
      if (timeAt(probe) > time) {
        high = probe;
      } else {
        low = probe;
        break;
      }
    }
  }
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    if (timeAt(middle) <= time) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return static_cast<int32_t>(low);
}

}  // namespace findsharp
