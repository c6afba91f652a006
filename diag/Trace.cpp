// SPDX-License-Identifier: Apache-2.0
#include "diag/Trace.h"

#include <cutils/trace.h>

#include "diag/DebugSwitches.h"

// Declared only at block scope by the platform header.
extern "C" void atrace_begin_body(const char* name);
extern "C" void atrace_end_body();

namespace findsharp {
namespace {

bool CameraTracing() {
  if (!GetDebugSwitches().systraceEnable) return false;
  if (!atrace_is_ready.load(std::memory_order_acquire)) atrace_setup();
  return (atrace_enabled_tags & ATRACE_TAG_CAMERA) != 0;
}

}  // namespace

void TraceBegin(const char* name) {
  if (CameraTracing()) atrace_begin_body(name);
}

void TraceEnd() {
  if (CameraTracing()) atrace_end_body();
}

}  // namespace findsharp
