// SPDX-License-Identifier: Apache-2.0
// The values a camera gets from the tuning file: the calibration of its entry
// and the selection tolerance.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/XmlConfig.h"

namespace findsharp {

// The eight calibration values, in the record the passes copy out to the
// caller: OIS gains, OIS and gyro time offsets (µs), focal length (pixels),
// band height and slice width (pixels), OIS mode.
using CalibrationValues = FindSharpAlgoInfo;

// Everything a pass takes from the tuning file.
struct TuningValues {
  CalibrationValues calibration;
  float lamda;           // selection tolerance factor
  int32_t rankMode = 0;  // the ranking measure (config/RankMode.h); 0: the motion score
};

// What a calibration lookup found.
struct CalibrationLookup {
  int32_t result = 0;       // 0, or the general failure code when an entry path cannot be formed
  int32_t entry = -1;       // index of the matching entry; -1 when none matched
  int32_t entriesRead = 0;  // entries read before the scan ended
  CalibrationValues calibration{};  // the entry's values, or the defaults
};

// The calibration of the camera described by imageInfo and deviceName in the
// loaded document: entries param0 .. param<entryCount - 1> are read in
// order and the first that matches (EntryMatches) gives its values; without
// a match, the defaults. A null imageInfo or deviceName matches nothing.
// Reads the document only; logs the one failure ("xml para check ..."). On
// that failure calibration holds the defaults when an entry was read before,
// and entriesRead tells.
CalibrationLookup LookUpCalibration(const XmlConfig& document, const ImageInfo* imageInfo,
                                    const char* deviceName, int32_t entryCount);

// The selection tolerance of the document, 1.25 when it has none.
float LookUpLamda(const XmlConfig& document);

}  // namespace findsharp
