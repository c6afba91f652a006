// SPDX-License-Identifier: Apache-2.0
// One frame's record in the burst being collected.
#pragma once

#include <cstdint>
#include <optional>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

// rankMode 2: a frame's image measure (eyeopen/RawSharpness.h), its green
// gradient energy per difference and the within-cell noise level per cell,
// both in 1/256 code^2.
struct ImageMeasure {
  uint64_t energy;
  uint64_t noise;
};

struct FramePriority {
  float avgm;  // the frame's motion score, pixels
};

struct FrameInfo {
  int32_t index;              // arrival position within the burst
  int32_t frameNo;            // the caller's frame number
  uint64_t mSensorTimesTamp;  // sensor timestamp
  uint64_t mApkCaptureTime;   // capture request time, same clock
  int32_t faceEyeOpen;        // faces with open eyes
  int64_t shutterlag;         // sensor minus request time, each divided by 1000000
  FramePriority priority;
  uint8_t reserved[4];  // the frame description's reserved bytes, carried along
  // rankMode 2: the green gradient energy of the frame's RAW data and the
  // noise level beside it, when it could be measured.
  std::optional<ImageMeasure> image;
};

// Sort predicate: more open eyes first, then the smaller absolute shutter lag,
// then the sharper frame (a score that is not a number first of all).
//
// Lags of equal size and opposite sign tie on the lag, and so do distinct lags
// too large for a double to tell apart; the score then decides between them as
// it does for equal lags. Without that, +5/-5/+5 with three scores would make
// the tie relation intransitive, which std::sort does not survive.
bool CompareFrameInfo(const FrameInfo& l, const FrameInfo& r);

// The record of a frame: its description's numbers and reserved bytes, the
// shutter lag (sensor minus request time, each divided by 1000000), the
// arrival index, the open-eye count and the motion score.
FrameInfo MakeFrameRecord(const ImageInfo& image, int32_t index, int32_t faceEyeOpen, float score);

}  // namespace findsharp
