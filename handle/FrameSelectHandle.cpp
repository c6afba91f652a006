#include "handle/FrameSelectHandle.h"

#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/LibWrapper.h"

#ifndef FINDSHARP_DETECTOR_PATH
#define FINDSHARP_DETECTOR_PATH "/odm/lib64/libQzFaceAttributeBlink.so"
#endif

namespace findsharp {

FrameSelectHandle::FrameSelectHandle() : mLibPath(FINDSHARP_DETECTOR_PATH) {}

// Members go in reverse declaration order: the wrapper closes the detector
// library before the path string that it points at goes away. A detector
// instance that DeInit did not release stays with the detector library.
FrameSelectHandle::~FrameSelectHandle() = default;

int32_t FrameSelectHandle::Init(const FindshrpeframeInitParams* param) {
  ScopedTrace trace("__Init__");
  Stopwatch stopwatch;
  if (SetUpDetector(param) == DetectorSetUp::kFailed) {
    // Detection stays off; the handle is still usable.
    return 0;
  }
  FS_LOG_ALGOTIME("__Init__", stopwatch.ElapsedMs());
  return 0;
}

void FrameSelectHandle::DeInit() {
  ScopedTrace trace("__Deinit__");
  Stopwatch stopwatch;
  ReleaseDetector();
  FS_LOG_ALGOTIME("__Deinit__", stopwatch.ElapsedMs());
}

FindSharpAlgoInfo FrameSelectHandle::CalibrationBlock() const {
  FindSharpAlgoInfo block;
  block.mGainX = mGainX;
  block.mGainY = mGainY;
  block.oisOffsetUs = oisOffsetUs;
  block.gyroOffsetUs = gyroOffsetUs;
  block.focalLength = focalLength;
  block.offsetH = offsetH;
  block.offsetW = offsetW;
  block.oisflag = oisflag;
  return block;
}

}  // namespace findsharp
