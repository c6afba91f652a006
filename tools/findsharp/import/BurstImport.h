// SPDX-License-Identifier: Apache-2.0
// findsharp import: a burst built from recorded logs. The gyro log (and an
// optional OIS log) streams past once; each frame of the frame list keeps
// the samples of its exposure window plus a margin, and the burst is
// written in the burst format with the mapping it used in its description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "burst/Burst.h"
#include "recordings/SampleLog.h"
#include "recordings/SampleWindows.h"
#include "recordings/Units.h"
#include "report/Coverage.h"

namespace findsharp::tool {

struct ImportOptions {
  std::string folder;      // where the burst is written
  std::string tuningPath;  // as the manifest names it: relative to folder, or absolute

  std::string gyroPath;
  recordings::SampleLogOptions gyro;
  std::optional<std::string> oisPath;
  recordings::SampleLogOptions ois;  // rates is false

  std::string framesPath;
  std::optional<recordings::TimeUnit> frameTimeUnit;
  // The character between CSV fields of the frame list and the faces; none:
  // from each file's first line. The logs' own is in gyro and ois.
  std::optional<char> delimiter;
  std::optional<int32_t> exposureUs;  // for frame lists without an exposure column
  std::optional<float> readoutUs;     // likewise; else the gyro log's frame_readout_time
  int32_t imageW = 0;
  int32_t imageH = 0;
  float deviceType = 0.0f;
  float frontFlag = 0.0f;
  float cameraID = 0.0f;
  std::optional<std::string> deviceName;
  std::optional<int64_t>
      requestUs;  // capture request, on the frames' clock; default: frame 0's start

  // Extra time on each side of a frame's exposure window; without it, the
  // magnitude of the tuning entry's gyro (or OIS) time offset for the camera.
  std::optional<int64_t> marginUs;

  std::vector<std::string> rawPaths;  // none, or one per frame in order
  int rawBit = 10;
  int bayerPattern = 0;
  std::optional<std::string> facesPath;

  std::string description;
  bool inlineSamples = false;
  // Write the burst even when no frame of it can be scored as given.
  bool force = false;
};

// What one frame got: the samples of the import's windows and, from the
// library's score run on them, the coverage of its exposure.
struct FrameImportReport {
  int32_t frameNo = 0;
  int64_t startUs = 0;
  recordings::TimeWindow gyroWindow;
  recordings::TimeWindow oisWindow;
  size_t gyroSamples = 0;
  size_t oisSamples = 0;
  // The samples reach from at or before the window's begin to after its end.
  bool gyroSpansWindow = false;
  bool oisSpansWindow = false;
  // The score's coverage of the frame with the calibration the camera gets;
  // absent when the tuning file could not be read (see coverageMissing).
  std::optional<FrameCoverage> coverage;
};

struct ImportResult {
  std::string manifestPath;
  bool requestFromFirstFrame = false;  // no capture request time was given
  std::string coverageMissing;         // why no frame has coverage, when none has
  Burst burst;
  std::vector<FrameImportReport> frames;
};

// InputError (file, line, field) for any fault of the logs, the frame list,
// the tuning file (when the margin comes from it), RAW files or faces; and,
// unless options.force, when no frame of the burst could be scored as it
// would be written (no frame has samples in the cells of its exposure):
// then nothing is written.
ImportResult ImportBurst(const ImportOptions& options);

// The text that findsharp import prints: one row per frame.
std::string ImportReportText(const ImportResult& result);

}  // namespace findsharp::tool
