// SPDX-License-Identifier: Apache-2.0
// Handing each frame the samples of a time window while a log streams past.
//
// Samples arrive once each, in increasing time. A window [begin, end] gets
// every sample inside it and, so that a time at either edge falls between
// two samples, the last sample at or before begin and the first one after
// end. Nothing else is kept.
#pragma once

#include <cstdint>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::recordings {

struct TimeWindow {
  int64_t begin = 0;  // microseconds
  int64_t end = 0;    // not before begin
};

class SampleWindows {
 public:
  // maxSamples: most samples one window may get; Add returns the index of
  // a window that would get more (see Add).
  SampleWindows(std::vector<TimeWindow> windows, size_t maxSamples);

  // Offers the next sample (time above every earlier one). Returns -1, or
  // the index of a window that already holds maxSamples and would need this
  // one as well (the sample is then not taken anywhere).
  int Add(const SensorSample& sample);

  // The samples of window i, in time order.
  const std::vector<SensorSample>& samples(size_t i) const { return mWindows[i].samples; }
  std::vector<SensorSample> TakeSamples(size_t i) { return std::move(mWindows[i].samples); }
  size_t size() const { return mWindows.size(); }

 private:
  struct Window {
    TimeWindow span;
    bool hasBefore = false;
    SensorSample before{};
    bool started = false;
    bool closed = false;
    std::vector<SensorSample> samples;
  };
  std::vector<Window> mWindows;
  size_t mMaxSamples;
};

}  // namespace findsharp::recordings
