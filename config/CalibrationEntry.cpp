// SPDX-License-Identifier: Apache-2.0
#include "config/CalibrationEntry.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {
namespace {

// Forms the path of a numbered entry, reads its values into slots the caller owns, tests them
// against a camera and converts them to a calibration. ReadCalibrationEntry comes first, since
// EntryMatches relies on the two flags it sets. CalibrationOf looks at neither flag, so the match
// must be settled before it is called.
constexpr size_t kEntryPathSize = 100;
// Characters of the device name that select an entry.
constexpr size_t kDeviceNameKeyLength = 6;

// Both lengths must agree, so a word is no mere prefix: for the name ABCDEFGH only the word ABCDEF
// matches, not ABCDE or ABCDEFG. A name shorter than six characters is compared whole.
bool WordEqualsNameKey(const char* word, const char* deviceName) {
  const size_t keyLength = strnlen(deviceName, kDeviceNameKeyLength);
  const size_t wordLength = strnlen(word, XmlConfig::kWordSize);
  return wordLength == keyLength && std::memcmp(word, deviceName, keyLength) == 0;
}

}  // namespace

bool FormatCalibrationEntryPath(int index, char* path, size_t size) {
  return sprintf_s(path, size, "/Config/Full_of_view_Params/param%d", index) != -1;
}

bool ReadCalibrationEntry(const XmlConfig& config, int index, CalibrationEntry* entry) {
  char path[kEntryPathSize];
  if (!FormatCalibrationEntryPath(index, path, sizeof(path))) {
    return false;
  }
  const XmlConfig::ArrayReading reading = config.ReadFloatArray(
      path, entry->numbers, kCalibrationNumbers, entry->words, kCalibrationWords);
  entry->found = reading.found;
  // Both flags are set anew on each reading, although the slots may keep older values. The second
  // word may be missing.
  entry->complete = reading.numbersRead == kCalibrationNumbers && reading.wordsRead >= 1;
  return true;
}

bool EntryMatches(const CalibrationEntry& entry, const ImageInfo& imageInfo,
                  const char* deviceName) {
  if (!entry.found || !entry.complete) {
    return false;
  }
  // Fractions are dropped on both sides, so 2.9 matches 2.
  if (TruncateToInt32(entry.numbers[kKeyDeviceType]) != TruncateToInt32(imageInfo.deviceType)) {
    return false;
  }
  if (TruncateToInt32(entry.numbers[kKeyFrontFlag]) != TruncateToInt32(imageInfo.frontFlag)) {
    return false;
  }
  if (TruncateToInt32(entry.numbers[kKeyCameraId]) != TruncateToInt32(imageInfo.cameraID)) {
    return false;
  }
  return deviceName != nullptr && WordEqualsNameKey(entry.words[kKeyDeviceName], deviceName);
}

FindSharpAlgoInfo CalibrationOf(const CalibrationEntry& entry) {
  FindSharpAlgoInfo calibration;
  calibration.mGainX = entry.numbers[kEntryGainX];
  calibration.mGainY = entry.numbers[kEntryGainY];
  calibration.oisOffsetUs = entry.numbers[kEntryOisOffset];
  calibration.gyroOffsetUs = entry.numbers[kEntryGyroOffset];
  calibration.focalLength = entry.numbers[kEntryFocalLength];
  calibration.offsetH = TruncateToInt32(entry.numbers[kEntryGridCell]);
  calibration.offsetW = calibration.offsetH;
  calibration.oisflag = TruncateToInt32(entry.numbers[kEntryOisMode]);
  return calibration;
}

int32_t TruncateToInt32(float value) {
  // NaN fails both range comparisons below and would reach the cast, where converting it is
  // undefined.
  if (std::isnan(value)) {
    return 0;
  }
  // -2^31 and 2^31 are exact floats; everything strictly between converts.
  if (value >= 2147483648.0f) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= -2147483648.0f) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

}  // namespace findsharp
