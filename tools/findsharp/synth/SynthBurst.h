// SPDX-License-Identifier: Apache-2.0
// Synthetic bursts for trying the library without a device: frames of a
// rolling-shutter camera held by a shaking hand (see HandShake), with gyro
// and OIS logs at chosen sample rates and, on request, faces and packed RAW
// frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "burst/Burst.h"
#include "synth/HandShake.h"

namespace findsharp::tool {

struct CameraIdentity {
  float deviceType = 0.0f;
  float frontFlag = 0.0f;
  float cameraID = 0.0f;
  std::string deviceName = "icm42688";
};

// synth --render: frames rendered from a sharp scene (see tools/render).
struct RenderSettings {
  std::string source;              // empty: nothing rendered; kChartSource: the built-in chart
  double fullWellElectrons = 0.0;  // 0: no shot noise
  double readNoiseCodes = 0.0;
  int truthBands = 16;
  // A face's box in the source image's pixels (left, top, right, bottom),
  // given to every frame where the fitted scene puts it.
  std::optional<std::array<int, 4>> faceBox;
};
inline constexpr char kChartSource[] = "chart";

struct SynthSettings {
  int frames = 5;
  int firstFrameNo = 0;
  uint64_t firstFrameUs = 1000000000;  // sample clock time of the first frame's first row
  int frameIntervalUs = 33333;
  int exposureUs = 20000;
  float readoutUs = 16000.0f;
  int width = 4000;
  int height = 3000;
  CameraIdentity camera;
  // The capture request, relative to the first frame's time. The sensor and
  // request timestamps are written in nanoseconds, so the library's shutter
  // lag comes out in milliseconds.
  int64_t requestOffsetUs = 0;

  double gyroHz = 500.0;
  double oisHz = 0.0;  // 0: the frames carry no OIS samples
  // Where the logs' timestamps sit against the true times, as the tuning
  // file's gyroOffsetUs and oisOffsetUs describe them.
  double gyroOffsetUs = -161.0;
  double oisOffsetUs = -1320.0;
  // How far the logs reach past the exposures on either side; the offsets
  // must stay below it, and a calibration's search range needs it wide.
  uint64_t sampleMarginUs = 10000;
  // The lens model: it takes out this share of the image motion; its
  // positions are in the driver's units, pixels divided by the gains.
  double oisCompensation = 0.8;
  double focalPx = 1296.0;
  double oisGainX = 0.3;
  double oisGainY = -0.4;
  double oisRestPosition = 100.0;

  HandShakeSettings shake;
  RenderSettings render;

  int faces = 0;  // 0: no RAW frames either
  int rawBit = 10;
  int bayerPattern = 1;

  std::string tuningPath;  // as the manifest is to name it
  std::string description;
};

// The burst in memory, tuningPath as given. Settings out of range give a
// UsageError; a source that cannot be rendered an InputError.
Burst SynthesizeBurst(const SynthSettings& settings);

// Renders every frame's RAW data and ground truth from settings.render for
// the hand's motion over [spanStartUs, spanEndUs] (SynthRender.cpp; a build
// without the renderer refuses).
void RenderBurstFrames(const SynthSettings& settings, const HandShake& hand, uint64_t spanStartUs,
                       uint64_t spanEndUs, Burst* burst);

}  // namespace findsharp::tool
