// SPDX-License-Identifier: Apache-2.0
// One calibration entry of the tuning file and the rule that gives it to a
// camera. Free of the handle, so that host tools pick entries exactly the way
// the library does.
//
// The handle's scan, reproduced with these pieces:
//
//   CalibrationEntry entry;  // number slots zeroed once, before the first entry
//   FindSharpAlgoInfo calibration = kDefaultCalibration;
//   for (int index = 0; index < kCalibrationEntryCount; ++index) {
//     if (!ReadCalibrationEntry(config, index, &entry)) break;  // path not formatted
//     if (EntryMatches(entry, imageInfo, deviceName)) {
//       calibration = CalibrationOf(entry);
//       break;
//     }
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/XmlConfig.h"

namespace findsharp {

// Entries param0 to param26 are read; later ones never.
inline constexpr int kCalibrationEntryCount = 27;
inline constexpr int kCalibrationNumbers = 10;
inline constexpr int kCalibrationWords = 2;

// Positions in CalibrationEntry::numbers, in the order of the entry's text.
enum CalibrationNumber : int {
  kKeyDeviceType = 0,
  kKeyFrontFlag,
  kKeyCameraId,
  kEntryGainX,
  kEntryGainY,
  kEntryOisOffset,
  kEntryGyroOffset,
  kEntryFocalLength,
  kEntryGridCell,  // both the band height and the slice width
  kEntryOisMode,
};

// Positions in CalibrationEntry::words.
enum CalibrationWord : int {
  kKeyDeviceName = 0,  // compared with the first six characters of the device name
  kEntryUnusedWord,    // read, never used
};

// The calibration of a camera that no entry matches.
inline constexpr FindSharpAlgoInfo kDefaultCalibration = {0.3f,    -0.4f, -1320.0f, -161.0f,
                                                          1296.0f, 160,   160,      0};

// The slots of one entry reading. Successive readings share one of these:
// a slot that an entry's text does not supply keeps what an earlier entry
// left in it (the number slots start at zero, the word slots empty).
struct CalibrationEntry {
  float numbers[kCalibrationNumbers] = {};
  char words[kCalibrationWords][XmlConfig::kWordSize] = {};
  bool found = false;     // the entry's element and its text exist
  bool complete = false;  // its own text supplied all ten numbers and the first word
};

// "/Config/Full_of_view_Params/param<index>" into path; false when it does
// not fit in size characters.
bool FormatCalibrationEntryPath(int index, char* path, size_t size);

// Reads entry number index of the loaded document into entry, over what the
// previous reading left there. False, with entry untouched, when the entry's
// path cannot be formatted.
bool ReadCalibrationEntry(const XmlConfig& config, int index, CalibrationEntry* entry);

// Whether the entry is the one for this camera: it was found and complete,
// each key number and the matching ImageInfo field are equal once cut to
// integers, and its first word equals the device name cut after six
// characters. An entry never matches a null device name, and an incomplete
// one never matches at all: it would be judged on values left by the entry
// read before it, which the file never gave for this camera.
bool EntryMatches(const CalibrationEntry& entry, const ImageInfo& imageInfo,
                  const char* deviceName);

// The calibration that a matching entry gives.
FindSharpAlgoInfo CalibrationOf(const CalibrationEntry& entry);

// Cuts toward zero. Values beyond the int32 range give the nearest end of it
// and NaN gives 0, the way the 64-bit ARM conversion instruction does, so
// that no float from a file or a caller is undefined to convert.
int32_t TruncateToInt32(float value);

}  // namespace findsharp
