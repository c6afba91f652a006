// SPDX-License-Identifier: Apache-2.0
#include "recording/RecordingTrace.h"

#include <cutils/trace.h>

#include <mutex>

namespace findsharp::test {
namespace {

// Stands in for the trace facility's globals and functions. atrace_setup publishes the configured
// tags and marks tracing ready; the begin and end bodies append events, which TraceEvents returns
// as a copy. gMutex guards the events, the setup count and the configured tags.
std::mutex gMutex;
std::vector<std::string> gEvents;
int gSetupCalls = 0;
uint64_t gConfiguredTags = ATRACE_TAG_CAMERA;

}  // namespace

std::vector<std::string> TraceEvents() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gEvents;
}

void ClearTrace() {
  std::lock_guard<std::mutex> lock(gMutex);
  gEvents.clear();
}

void SetEnabledTraceTags(uint64_t tags) {
  std::lock_guard<std::mutex> lock(gMutex);
  gConfiguredTags = tags;
  // Before setup the tags only wait in gConfiguredTags for atrace_setup to copy them; afterwards a
  // change has to reach the live variable directly.
  if (atrace_is_ready.load()) atrace_enabled_tags = tags;
}

int TraceSetupCalls() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gSetupCalls;
}

}  // namespace findsharp::test

extern "C" {

std::atomic_bool atrace_is_ready(false);
uint64_t atrace_enabled_tags = ATRACE_TAG_NOT_READY;
int atrace_marker_fd = -1;

void atrace_setup() {
  using namespace findsharp::test;
  std::lock_guard<std::mutex> lock(gMutex);
  ++gSetupCalls;
  atrace_enabled_tags = gConfiguredTags;
  // Stored last, so that a thread that sees the flag set also sees the tags.
  atrace_is_ready.store(true);
}

void atrace_begin_body(const char* name) {
  using namespace findsharp::test;
  std::lock_guard<std::mutex> lock(gMutex);
  gEvents.push_back(std::string("B ") + name);
}

void atrace_end_body() {
  using namespace findsharp::test;
  std::lock_guard<std::mutex> lock(gMutex);
  gEvents.emplace_back("E");
}

}  // extern "C"
