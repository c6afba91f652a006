// SPDX-License-Identifier: Apache-2.0
// The calibration lookup and the tuning step of the passes. The messages
// report under LoadCfgFromXml and GetConfigFromXml, the handle's names of
// these steps.
#include <android/log.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/RankMode.h"
#include "config/TuningCache.h"
#include "diag/Log.h"
#include "diag/ResultCodes.h"

namespace findsharp {
namespace {

constexpr char kLamdaPath[] = "/Config/QP_XML_BestFrame_PARAMS/lamda";
constexpr float kDefaultLamda = 1.25f;

}  // namespace

CalibrationLookup LookUpCalibration(const XmlConfig& document, const ImageInfo* imageInfo,
                                    const char* deviceName, int32_t entryCount) {
  CalibrationLookup lookup;
  lookup.calibration = kDefaultCalibration;
  CalibrationEntry entry;  // shared by all entries of the scan
  for (int32_t index = 0; index < entryCount; ++index) {
    if (!ReadCalibrationEntry(document, index, &entry)) {
      FS_LOG_AT(ANDROID_LOG_ERROR, "GetConfigFromXml", 51,
                "xml para check : sprintf_s charName error");
      lookup.result = kGeneralFailure;
      return lookup;
    }
    ++lookup.entriesRead;
    if (imageInfo != nullptr && EntryMatches(entry, *imageInfo, deviceName)) {
      lookup.entry = index;
      lookup.calibration = CalibrationOf(entry);
      return lookup;
    }
  }
  return lookup;
}

float LookUpLamda(const XmlConfig& document) {
  return document.GetFloat(kLamdaPath, kDefaultLamda);
}

const XmlConfig* TuningCache::Load(const char* path) {
  return mDocument.LoadConfig(path) ? &mDocument : nullptr;
}

int32_t TuneFrame(TuningCache& cache, const char* xmlPath, const ImageInfo* imageInfo,
                  const GyroInfo* gyroInfo, int32_t entryCount, TuningValues* values) {
  const XmlConfig* document = cache.Load(xmlPath);
  if (document == nullptr) {
    // A file refused before it was read says why, ahead of the usual line.
    if (const char* refusal = cache.Document().LoadRefusal()) {
      FS_LOG_AT(ANDROID_LOG_ERROR, "LoadCfgFromXml", 17, "tuning file %s %s", xmlPath, refusal);
    }
    FS_LOG_AT(ANDROID_LOG_ERROR, "LoadCfgFromXml", 18,
              "LoadCfgFromXml mXmlConfig.LoadConfig failed");
    return kNoFrame;
  }
  // The entry depends on the call's camera, so the scan runs on every call
  // even when the document was already loaded. Without a camera description
  // nothing can match.
  const char* deviceName = gyroInfo != nullptr ? gyroInfo->deviceName : nullptr;
  const CalibrationLookup lookup = LookUpCalibration(*document, imageInfo, deviceName, entryCount);
  // A scan that read no entry leaves the values alone; every entry read
  // without a match stood for the defaults.
  if (lookup.entriesRead > 0) {
    values->calibration = lookup.calibration;
  }
  if (lookup.result != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "LoadCfgFromXml", 25, "LoadCfgFromXml GetConfigFromXml failed");
    return kNoFrame;
  }
  values->lamda = LookUpLamda(*document);
  values->rankMode = LookUpRankMode(*document);
  return 0;
}

}  // namespace findsharp
