// SPDX-License-Identifier: Apache-2.0
// The value a frame is ranked by in its burst, as the tuning file's rankMode
// chooses it.
#pragma once

#include <findsharpframe/findsharpframe.h>

#include "handle/FrameSelectHandle.h"

namespace findsharp {

// The frame's ranking value, in single precision as the burst keeps it.
// With rankMode 0 (config/RankMode.h) its motion score. With rankMode 1, and
// with rankMode 2 (whose ranking falls back to it), its blur spread
// (motion/BlurSpread.h) from the handle's grid, which the score
// has just sampled with the handle's calibration; a frame whose spread
// cannot be measured is ranked by its motion score, and a warning says so.
// Call right after a successful CalFrameSharpness of the same frame.
float RankingValue(const FrameSelectHandle& handle, const ImageInfo& image, double score);

}  // namespace findsharp
