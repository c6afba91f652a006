// SPDX-License-Identifier: Apache-2.0
// A recorded burst as the tool holds it: for every frame the records that a
// camera service hands to the library, and where the burst came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::tool {

// The library takes 2 to 10 frames per burst and 1 to 5 faces per frame.
inline constexpr int kMaxBurstFrames = 10;
inline constexpr int kMinBurstFrames = 2;
inline constexpr int kMaxFaces = 5;
inline constexpr int kFaceRectSlots = 10;  // the eye-open call reads ten boxes
inline constexpr int kMinFaceSide = 224;   // the library's crops need this much

struct FaceBox {
  FaceRect rect{};
  FaceAngle angle{};
};

struct RawFormat {
  int rawBit = 10;       // 10 or 12
  int bayerPattern = 0;  // 0 to 3 Bayer, 5 to 8 quad-Bayer
};

// The rendered ground truth of a frame (synth --render): the blur extent in
// pixels of bands of rows, measured on the renderer's own motion, and their
// mean.
struct FrameTruth {
  std::vector<double> bandsPx;
  double meanPx = 0.0;
};

struct BurstFrame {
  ImageInfo imageInfo{};
  std::optional<std::string> deviceName;  // absent: the library gets a null name
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  bool hasOis = false;    // false: the OIS record has no samples at all
  std::string rawPath;    // empty when the frame has no RAW data
  uint64_t rawBytes = 0;  // the RAW data's size, once checked
  // Held only by bursts made in memory; a manifest's RAW frames stay in
  // their files until a call needs them (LoadRawFrame).
  std::vector<uint8_t> raw;
  std::vector<FaceBox> faces;  // only with RAW data
  std::optional<FrameTruth> truth;
  int manifestLine = 0;  // where the frame starts in its manifest
};

struct Burst {
  std::string manifestPath;
  std::string description;
  std::string tuningPath;  // as the library is given it
  std::optional<RawFormat> rawFormat;
  std::vector<BurstFrame> frames;
  int framesLine = 0;  // where the frame list starts in the manifest

  // Every frame has RAW data and faces: the burst is replayed through the
  // eye-open pass.
  bool CarriesFaces() const { return !frames.empty() && !frames.front().faces.empty(); }
  // Every frame has RAW data (with or without faces).
  bool CarriesRaw() const { return !frames.empty() && !frames.front().rawPath.empty(); }
};

// Bytes of a packed RAW frame: imageH rows of imageW * rawBit / 8 bytes.
inline uint64_t RawFrameBytes(int32_t imageW, int32_t imageH, int rawBit) {
  return static_cast<uint64_t>(imageW) * static_cast<uint64_t>(rawBit) / 8u *
         static_cast<uint64_t>(imageH);
}

}  // namespace findsharp::tool
