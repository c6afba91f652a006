// SPDX-License-Identifier: Apache-2.0
// What the motion score saw of a frame, band by band: filled only when a
// caller asks for it (ScoreFrameMotion with a diagnostics record), for the
// tools that explain a score.
#pragma once

#include <cstdint>
#include <vector>

namespace findsharp {

struct BandDiagnostics {
  int32_t band = 0;  // 0 .. rows: the grid has both ends, so rows + 1 bands
  // The image rows the band stands for, band x imageH / rows to
  // (band + 1) x imageH / rows - 1; the last band lies past the frame's
  // last row.
  int64_t firstRow = 0;
  int64_t lastRow = 0;
  float startX = 0.0f;  // the start point of the band's track
  float startY = 0.0f;
  // The band's contribution to the mean: exactly the value summed, the
  // diagonal of the track's box.
  double extent = 0.0;
  float xMin = 0.0f;  // the track's box
  float xMax = 0.0f;
  float yMin = 0.0f;
  float yMax = 0.0f;
  // Cells (slices) of the band with and without gyro samples at both ends.
  int32_t gyroCovered = 0;
  int32_t gyroUncovered = 0;
  // Of the gyro-covered cells, those with and without OIS samples at both
  // ends; single-axis OIS data covers none, and without OIS (mode 0) both
  // stay 0.
  int32_t oisCovered = 0;
  int32_t oisUncovered = 0;
  // The band's exposure window: the start of its earliest cell and the end
  // of its latest, microseconds on the sensor clock with the gyro (OIS)
  // offset applied and truncated the way the grid sampling takes them.
  int64_t gyroStartUs = 0;
  int64_t gyroEndUs = 0;
  int64_t oisStartUs = 0;
  int64_t oisEndUs = 0;
};

struct ScoreDiagnostics {
  int32_t rows = 0;  // band count - 1, as the grid counts
  int32_t cols = 0;  // slice count - 1
  double score = 0.0;
  std::vector<BandDiagnostics> bands;  // in band order, the bands scored
};

}  // namespace findsharp
