// SPDX-License-Identifier: Apache-2.0
// findsharp synth FOLDER --tuning PATH [options]: writes a synthetic burst.
#pragma once

#include <optional>
#include <string>

namespace findsharp::tool {

// The command line's values; the preset's settings stand where one is absent.
struct SynthOptions {
  std::string preset = "default";
  bool inlineSamples = false;
  bool force = false;
  std::string folder;
  std::optional<std::string> tuning, description, size, camera, oisGain, render, renderFace;
  std::optional<long long> frames, firstFrameNo, firstFrameUs, frameIntervalUs, exposureUs,
      requestOffsetUs, faces, rawBit, bayer, seed, truthBands, sampleMarginUs, count;
  std::optional<double> readoutUs, gyroHz, oisHz, gyroOffsetUs, oisOffsetUs, oisCompensation,
      focalPx, tremorHz, tremorRadPerS, driftRadPerS, noiseRadPerS, pressRadPerS, pressWidthMs,
      fullWell, readNoise;
};

int RunSynth(const SynthOptions& options);

}  // namespace findsharp::tool
