// SPDX-License-Identifier: Apache-2.0
// What the package shows from the library's cores rather than from its
// exported functions: a frame's score band by band and the grey face crops.
// The choices stay the shared library's: a frame's bands are scored with the
// calibration that its exported second pass reports for it.
#pragma once

#include <cstdint>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "burst/Burst.h"

namespace findsharp::tool {

#pragma pack(push, 1)
// One band as the package's numpy dtype findsharp.BAND lays it out.
struct BandRecord {
  int32_t band;
  int64_t firstRow, lastRow;
  float startX, startY;
  double extent;
  float xMin, xMax, yMin, yMax;
  int32_t gyroCovered, gyroUncovered, oisCovered, oisUncovered;
  int64_t gyroStartUs, gyroEndUs, oisStartUs, oisEndUs;
};
#pragma pack(pop)
static_assert(sizeof(BandRecord) == 100, "findsharp.BAND layout");

struct FrameBandsView {
  int32_t result = 0;  // of the scoring core: 0, or 255 when the frame cannot be scored
  int32_t rows = 0;
  int32_t cols = 0;
  double score = 0.0;
  FindSharpAlgoInfo calibration{};
  std::vector<BandRecord> bands;
};

// The second pass of frame index on a handle of its own (for the
// calibration), then the scoring core on fresh copies of the frame's
// samples with a diagnostics record. InputError when the library refuses
// the frame's second pass.
FrameBandsView ScoreBands(const Burst& burst, size_t index, bool log);

struct FaceCropsView {
  int32_t count = 0;           // crops written
  std::vector<uint8_t> grey;   // count crops of 224 x 224
  std::vector<int64_t> boxes;  // left, top, right, bottom of each crop
  std::vector<int32_t> faces;  // the face of each crop
};

// The crops that the eye-open pass hands the detector for frame index, with
// the library's default face limits. InputError when the frame has no RAW
// data and faces.
FaceCropsView MakeFaceCrops(const Burst& burst, size_t index);

}  // namespace findsharp::tool
