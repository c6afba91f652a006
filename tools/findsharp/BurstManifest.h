// The burst manifest: a JSON file that describes a recorded burst frame by
// frame, with the gyro and OIS samples inline or in CSV files beside it, the
// tuning file and, for the eye-open pass, RAW files and face boxes. The
// format is written down in docs/burst-format.md.
#pragma once

#include <string>

#include "Burst.h"

namespace findsharp::tool {

inline constexpr int kBurstFormatVersion = 1;
inline constexpr char kDefaultManifestName[] = "burst.json";
inline constexpr size_t kMaxManifestBytes = 64u << 20;
// The library loads tuning files by paths of at most this many characters.
inline constexpr size_t kMaxTuningPathLength = 255;
// A frame's ground truth holds at most this many bands.
inline constexpr size_t kMaxTruthBands = 65535;

struct ManifestOptions {
  bool loadRaw = true;  // false: RAW files are checked for size but not read
};

// Reads and checks the manifest and every file it names. Any fault is an
// InputError naming the file, the line and the field.
Burst ReadBurstManifest(const std::string& path, const ManifestOptions& options = {});

// A path of the manifest taken relative to the manifest's folder.
std::string ResolveBesideManifest(const std::string& manifestPath, const std::string& path);

}  // namespace findsharp::tool
