// SPDX-License-Identifier: Apache-2.0
// The tuning document a handle keeps parsed from one call to the next.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "config/XmlConfig.h"

namespace findsharp {

class TuningCache {
 public:
  TuningCache() = default;
  TuningCache(const TuningCache&) = delete;
  TuningCache& operator=(const TuningCache&) = delete;

  // The document of path: parsed unless it is the one already loaded. Null
  // when it cannot be loaded (XmlConfig::LoadConfig has the rules); the
  // cache then holds what LoadConfig left.
  const XmlConfig* Load(const char* path);

  // The document as the last Load left it.
  const XmlConfig& Document() const { return mDocument; }

 private:
  XmlConfig mDocument;
};

// LoadCfgFromXml: loads xmlPath through the cache and looks up the camera of
// imageInfo and gyroInfo (its device name) in entries 0 .. entryCount - 1.
// Returns 0 with values set (the entry's calibration, or the defaults once an
// entry was read, the file's lamda and rankMode); or 255, logged, when the file cannot
// be loaded (values untouched) or an entry path cannot be formed (the
// calibration as the scan left it, lamda untouched). Both records may be null: nothing then
// matches.
int32_t TuneFrame(TuningCache& cache, const char* xmlPath, const ImageInfo* imageInfo,
                  const GyroInfo* gyroInfo, int32_t entryCount, TuningValues* values);

}  // namespace findsharp
