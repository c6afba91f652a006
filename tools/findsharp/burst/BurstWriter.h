// Writes a burst in the burst format: the manifest and, beside it, the
// sample CSV files and RAW files that it names.
#pragma once

#include <string>

#include "burst/Burst.h"
#include "burst/BurstManifest.h"

namespace findsharp::tool {

struct WriteOptions {
  bool inlineSamples = false;  // samples inside the manifest instead of CSV files
  std::string manifestName = kDefaultManifestName;
};

// Creates folder if needed. burst.tuningPath is written as it is (relative
// to the folder, or absolute); each frame's rawPath names its RAW file in the
// folder. Returns the manifest's path.
std::string WriteBurst(const Burst& burst, const std::string& folder, const WriteOptions& options);

}  // namespace findsharp::tool
