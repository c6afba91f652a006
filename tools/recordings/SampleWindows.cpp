// SPDX-License-Identifier: Apache-2.0
#include "recordings/SampleWindows.h"

namespace findsharp::recordings {

// Sorts a stream of time-ordered samples into one list per window. Add makes two passes: the first
// checks the limit of every open window, the second stores, so a refused sample leaves all the
// lists as they were.
SampleWindows::SampleWindows(std::vector<TimeWindow> windows, size_t maxSamples)
    : mMaxSamples(maxSamples) {
  for (const TimeWindow& span : windows) {
    Window window;
    window.span = span;
    mWindows.push_back(window);
  }
}

int SampleWindows::Add(const SensorSample& sample) {
  const int64_t time = static_cast<int64_t>(sample.timestampUs);
  for (size_t i = 0; i < mWindows.size(); ++i) {
    Window& window = mWindows[i];
    if (window.closed) continue;
    if (time <= window.span.begin) {
      window.hasBefore = true;
      window.before = sample;
      continue;
    }
    // The first sample past begin also brings in the held one and needs two places: with a limit
    // of 1 it is refused.
    const size_t adding = (!window.started && window.hasBefore) ? 2 : 1;
    if (window.samples.size() + adding > mMaxSamples) return static_cast<int>(i);
  }
  for (Window& window : mWindows) {
    if (window.closed || time <= window.span.begin) continue;
    if (!window.started) {
      window.started = true;
      if (window.hasBefore) window.samples.push_back(window.before);
    }
    window.samples.push_back(sample);
    // A sample at exactly end leaves the window open; only a later one closes it.
    if (time > window.span.end) window.closed = true;
  }
  return -1;
}

}  // namespace findsharp::recordings
