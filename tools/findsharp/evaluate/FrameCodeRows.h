// SPDX-License-Identifier: Apache-2.0
// A burst frame's RAW codes for the image measures and pictures of evaluate
// and preview, a band of rows at a time (built with the renderer only).
#pragma once

#include "ColourFilter.h"
#include "burst/Burst.h"

namespace findsharp::tool {

// Rows read from the frame's RAW file (or its bytes in memory) and unpacked
// when asked for; the frame must outlive the result.
render::CodeRows FrameCodeRows(const BurstFrame& frame, const RawFormat& format);

}  // namespace findsharp::tool
