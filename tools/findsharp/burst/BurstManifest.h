// SPDX-License-Identifier: Apache-2.0
// The burst manifest: a JSON file that describes a recorded burst frame by
// frame, with the gyro and OIS samples inline or in CSV files beside it, the
// tuning file and, for the eye-open pass, RAW files and face boxes. The
// format is written down in docs/burst-format.md.
#pragma once

#include <string>

#include "burst/Burst.h"

namespace findsharp::tool {

inline constexpr int kBurstFormatVersion = 1;
inline constexpr char kDefaultManifestName[] = "burst.json";
// What a manifest may hold. Samples belong in CSV files; inline, a stream
// takes at most kMaxInlineSamples samples, and a burst of ten frames with
// two such streams each stays well below these limits (a sample is five
// values of about 45 characters).
inline constexpr size_t kMaxInlineSamples = 10000;
inline constexpr size_t kMaxManifestBytes = 16u << 20;
inline constexpr size_t kMaxManifestValues =
    kMaxBurstFrames * (2 * (kMaxInlineSamples * 5 + 2) + 200) + 100;
inline constexpr int kMaxManifestDepth = 8;
// RAW frames are read one at a time, when their call needs them; a frame
// may take at most kMaxRawFrameBytes, all frames of a burst together at most
// kMaxRawBurstBytes. Both are checked before any RAW is read.
inline constexpr uint64_t kMaxRawFrameBytes = uint64_t{1} << 30;
inline constexpr uint64_t kMaxRawBurstBytes = uint64_t{4} << 30;
// The library loads tuning files by paths of at most this many characters.
inline constexpr size_t kMaxTuningPathLength = 255;
// A frame's ground truth holds at most this many bands.
inline constexpr size_t kMaxTruthBands = 65535;

struct ManifestOptions {
  bool requireTuning = true;  // false: the tuning file need not exist (yet)
};

// Reads and checks the manifest and every file it names; RAW files are
// checked for their size but not read (LoadRawFrame reads one). Any fault
// is an InputError naming the file, the line and the field.
Burst ReadBurstManifest(const std::string& path, const ManifestOptions& options = {});

// The frame's RAW bytes: read from its file (checked again, as it may have
// changed since the manifest was read), or the frame's own bytes when it
// holds them (a burst made in memory).
std::vector<uint8_t> LoadRawFrame(const BurstFrame& frame);

// Rows first to first + count - 1 of the frame's packed RAW data (rows of
// imageW * rawBit / 8 bytes), read from its file without the rest (or
// copied from the bytes in memory); the same checks as LoadRawFrame.
std::vector<uint8_t> LoadRawRows(const BurstFrame& frame, int rawBit, int first, int count);

// A path of the manifest taken relative to the manifest's folder.
std::string ResolveBesideManifest(const std::string& manifestPath, const std::string& path);

}  // namespace findsharp::tool
