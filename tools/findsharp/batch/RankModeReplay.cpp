// SPDX-License-Identifier: Apache-2.0
#include "batch/RankModeReplay.h"

#include <string>
#include <vector>

#include "batch/WhatIf.h"

namespace findsharp::tool {

int ReplayWithRankMode(const Burst& burst, Pass pass, const LibraryEntryPoints& functions,
                       int rankMode) {
  // Has to stay in scope until ReplayBurst has returned, since the library reads the tuning file
  // inside it.
  const PrivateFolder folder;
  const std::string path = folder.path() + "/rankmode.xml";
  WriteWhatIfTuning(burst, {ParseParameterChange("--set", "rankMode=" + std::to_string(rankMode))},
                    path);
  // Only this copy points to the changed file; the caller's burst keeps its tuning path.
  Burst ranked = burst;
  ranked.tuningPath = path;
  return ReplayBurst(ranked, pass, functions).result;
}

}  // namespace findsharp::tool
