// SPDX-License-Identifier: Apache-2.0
// synth --render in a build without the renderer (no OpenCV).
#include "burst/InputError.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {

void RenderBurstFrames(const SynthSettings&, const HandShake&, uint64_t, uint64_t, Burst*) {
  throw UsageError("synth: --render needs a findsharp built with OpenCV (libopencv-dev)");
}

}  // namespace findsharp::tool
