#include "handle/FrameSelectHandle.h"

namespace findsharp {

FrameSelectHandle::DetectorSetUp FrameSelectHandle::SetUpDetector(
    const FindshrpeframeInitParams* /*param*/) {
  return DetectorSetUp::kNotTried;
}

void FrameSelectHandle::ReleaseDetector() {}

}  // namespace findsharp
