// SPDX-License-Identifier: Apache-2.0
// evaluate and preview in a build without the renderer (no OpenCV).
#include "burst/InputError.h"
#include "evaluate/Evaluation.h"

namespace findsharp::tool {

int RunEvaluate(const EvaluateOptions&) {
  throw UsageError("evaluate needs a findsharp built with OpenCV (libopencv-dev)");
}

int RunPreview(const PreviewOptions&) {
  throw UsageError("preview needs a findsharp built with OpenCV (libopencv-dev)");
}

}  // namespace findsharp::tool
