// evaluate and preview in a build without the renderer (no OpenCV).
#include "Evaluation.h"
#include "InputError.h"

namespace findsharp::tool {

int RunEvaluate(const EvaluateOptions&) {
  throw UsageError("evaluate needs a findsharp built with OpenCV (libopencv-dev)");
}

int RunPreview(const PreviewOptions&) {
  throw UsageError("preview needs a findsharp built with OpenCV (libopencv-dev)");
}

}  // namespace findsharp::tool
