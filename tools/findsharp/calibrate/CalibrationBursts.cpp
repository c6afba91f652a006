// SPDX-License-Identifier: Apache-2.0
#include "calibrate/CalibrationBursts.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "batch/BatchRunner.h"
#include "burst/BurstManifest.h"

namespace findsharp::tool {

// Joins each frame's times, sizes and gyro hash into one text key, then adds a hash of the first
// frame's pixels. Keys are meant for comparison within one run, since std::hash need not give the
// same values in another.
std::string BurstIdentity(const Burst& burst) {
  std::string key;
  for (const BurstFrame& frame : burst.frames) {
    const ImageInfo& info = frame.imageInfo;
    key += std::to_string(info.frameTimeUs) + "/" + std::to_string(info.exposureTimeUs) + "/" +
           std::to_string(info.imageW) + "x" + std::to_string(info.imageH) + "/" +
           std::to_string(frame.gyro.size()) + "/" + std::to_string(frame.rawBytes) + ":";
    // Starts again at 0 for each frame. Multiplying before each xor makes the order of samples and
    // axes count, so swapped x and y give another hash.
    size_t hash = 0;
    for (const SensorSample& sample : frame.gyro) {
      hash = hash * 1000003u ^ std::hash<uint64_t>{}(sample.timestampUs);
      hash = hash * 1000003u ^ std::hash<float>{}(sample.x);
      hash = hash * 1000003u ^ std::hash<float>{}(sample.y);
      hash = hash * 1000003u ^ std::hash<float>{}(sample.z);
    }
    key += std::to_string(hash) + ";";
  }
  // And the first frame's pixels: bursts recorded apart never share them,
  // even where their logs agree (a still camera, the same times).
  if (!burst.frames.empty() && !burst.frames.front().rawPath.empty()) {
    const BurstFrame& first = burst.frames.front();
    // Pixels already in memory are used; otherwise they are read from the frame's file.
    const std::vector<uint8_t> raw = first.raw.empty() ? LoadRawFrame(first) : first.raw;
    key += std::to_string(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
  }
  return key;
}

// Filters twice: by resolved path before loading, which saves reading a manifest again, and by
// identity after loading, which finds copies under other paths. The first one met is kept, so the
// order of the paths decides which manifest is named.
GatheredBursts GatherBursts(const std::vector<std::string>& paths,
                            const std::function<Burst(const std::string&)>& load) {
  GatheredBursts out;
  std::vector<std::string> resolvedPaths, identities;
  for (const std::string& given : paths) {
    for (const std::string& manifest : FindBurstManifests({given})) {
      std::error_code error;
      std::string resolved = std::filesystem::weakly_canonical(manifest, error).string();
      // A path that cannot be resolved is compared as it was found.
      if (error) resolved = manifest;
      const auto same = std::find(resolvedPaths.begin(), resolvedPaths.end(), resolved);
      if (same != resolvedPaths.end()) {
        out.notes.push_back(given + " names " + out.manifests[same - resolvedPaths.begin()] +
                            " again: counted once");
        continue;
      }
      Burst burst = load(manifest);
      const std::string identity = BurstIdentity(burst);
      const auto twin = std::find(identities.begin(), identities.end(), identity);
      if (twin != identities.end()) {
        out.notes.push_back(manifest + " holds the same frames as " +
                            out.manifests[twin - identities.begin()] + ": counted once");
        continue;
      }
      // These lists grow only together, so a position found in resolvedPaths or identities is also
      // the position in out.manifests that the notes use.
      resolvedPaths.push_back(resolved);
      identities.push_back(identity);
      out.manifests.push_back(manifest);
      out.bursts.push_back(std::move(burst));
    }
  }
  return out;
}

}  // namespace findsharp::tool
