// SPDX-License-Identifier: Apache-2.0
// Writes a burst in the burst format: the manifest and, beside it, the
// sample CSV files and RAW files that it names.
#pragma once

#include <string>
#include <vector>

#include "burst/Burst.h"
#include "burst/BurstManifest.h"

namespace findsharp::tool {

struct WriteOptions {
  // Samples inside the manifest instead of CSV files; a stream of more than
  // kMaxInlineSamples goes to its CSV file all the same.
  bool inlineSamples = false;
  std::string manifestName = kDefaultManifestName;
  // When set, frame i's RAW file is copied from rawSources[i] instead of
  // written from its raw bytes (which need not be held).
  std::vector<std::string> rawSources;
};

// Creates folder if needed. burst.tuningPath is written as it is (relative
// to the folder, or absolute); each frame's rawPath names its RAW file in the
// folder. Returns the manifest's path.
//
// The burst is replaced whole: every file is written under a temporary name
// and renamed once all are complete, the manifest last; then the files that
// the folder's earlier manifest of that name named and the new one does not
// are removed. On any failure (OutputError, InputError) nothing is renamed,
// the temporaries are removed and so are the folders this call created: the
// folder holds what it held before.
std::string WriteBurst(const Burst& burst, const std::string& folder, const WriteOptions& options);

}  // namespace findsharp::tool
