// SPDX-License-Identifier: Apache-2.0
// A burst replayed once more with its tuning file asking for another ranking
// (rankMode 1, the blur spread; rankMode 2, the image measure), for the
// commands that set the rankings side by side.
#pragma once

#include "burst/Burst.h"
#include "replay/BurstReplay.h"
#include "replay/LibraryApi.h"

namespace findsharp::tool {

// The result of the burst's pass (the chosen frameNo, or 255) with a copy
// of its tuning file that has the given rankMode, written into a private
// folder and read by the library as it reads any tuning file. InputError
// when the copy cannot be made.
int ReplayWithRankMode(const Burst& burst, Pass pass, const LibraryEntryPoints& functions,
                       int rankMode);

}  // namespace findsharp::tool
