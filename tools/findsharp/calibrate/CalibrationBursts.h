// SPDX-License-Identifier: Apache-2.0
// The bursts a calibration runs on, each once: the paths given (bursts'
// folders, manifests, or folders searched for bursts as select searches
// them), a manifest reached twice (by its folder, its own path, `./`, a
// link) read once, and two manifests of the same frames counted once, each
// with a note.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "burst/Burst.h"

namespace findsharp::tool {

struct GatheredBursts {
  std::vector<Burst> bursts;
  std::vector<std::string> manifests;  // the manifest each burst was read from
  std::vector<std::string> notes;      // what was counted once, and why
};

// Reads every burst with `load` (which throws on bad input, as LoadBurst
// does); UsageError for a path that does not exist and when nothing is found.
GatheredBursts GatherBursts(const std::vector<std::string>& paths,
                            const std::function<Burst(const std::string&)>& load);

// What makes two manifests the same burst: its frames' times, sizes and
// exposures, their gyro samples and the first frame's pixels.
std::string BurstIdentity(const Burst& burst);

}  // namespace findsharp::tool
