// SPDX-License-Identifier: Apache-2.0
// System-trace sections under the camera tag, gated by the systrace switch.
#pragma once

namespace findsharp {

void TraceBegin(const char* name);
void TraceEnd();

// Opens a section for the lifetime of the object, so that every return path
// closes it.
class ScopedTrace {
 public:
  explicit ScopedTrace(const char* name) { TraceBegin(name); }
  ~ScopedTrace() { TraceEnd(); }
  ScopedTrace(const ScopedTrace&) = delete;
  ScopedTrace& operator=(const ScopedTrace&) = delete;
};

}  // namespace findsharp
