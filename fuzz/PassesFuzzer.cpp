// SPDX-License-Identifier: Apache-2.0
// The boundary records through the first, second and eye-open passes of one
// handle that lives across inputs, so that what a call leaves in the handle
// (the burst in progress, the row grid, the loaded tuning file) meets every
// later input. The handle has no blink detector; fuzz_face_crops covers the
// eye-open pass with one.
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "inputs/PassesInput.h"
#include "support/FuzzInput.h"
#include "support/FuzzSupport.h"
#include "support/LibraryDiagnostics.h"
#include "support/PassRunner.h"
#include "support/TuningSet.h"

namespace {

void* gHandle = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace findsharp::fuzz;
  StartLibraryWithDiagnostics();
  if (FindsharpframeInit(&gHandle, nullptr, 0) != 1 || gHandle == nullptr) {
    Fail("FindsharpframeInit refused a handle without init parameters");
  }
  EndOfCall("FindsharpframeInit");
  (void)TuningPaths();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  FuzzReader io(data, size);
  PassesInput input;
  TransferPassesInput(io, input, static_cast<uint8_t>(TuningPaths().size()));
  for (const PassCall& call : input.calls) {
    RunPassCall(gHandle, call);
  }
  return 0;
}
