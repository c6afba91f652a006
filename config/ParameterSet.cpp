#include <android/log.h>

#include "config/CalibrationEntry.h"
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

constexpr char kLamdaPath[] = "/Config/QP_XML_BestFrame_PARAMS/lamda";
constexpr float kDefaultLamda = 1.25f;

}  // namespace

int32_t FrameSelectHandle::LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo,
                                          const GyroInfo* gyroInfo) {
  if (!mXmlConfig.LoadConfig(xmlPath)) {
    if (const char* refusal = mXmlConfig.LoadRefusal()) {
      FS_LOGE("tuning file %s %s", xmlPath, refusal);
    }
    FS_LOGE("LoadCfgFromXml mXmlConfig.LoadConfig failed");
    return kNoFrame;
  }
  // The entry depends on the call's camera, so the scan runs on every call
  // even when the document was already loaded.
  if (GetConfigFromXml(imageInfo, gyroInfo, &mGainX, &mGainY, &oisOffsetUs, &gyroOffsetUs,
                       &focalLength, &offsetH, &offsetW, &oisflag) != 0) {
    FS_LOGE("LoadCfgFromXml GetConfigFromXml failed");
    return kNoFrame;
  }
  lamda = mXmlConfig.GetFloat(kLamdaPath, kDefaultLamda);
  return 0;
}

int32_t FrameSelectHandle::GetConfigFromXml(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                                            float* gainX, float* gainY, float* oisOffset,
                                            float* gyroOffset, float* focal, int32_t* bandHeight,
                                            int32_t* sliceWidth, int32_t* oisMode) {
  auto store = [&](const FindSharpAlgoInfo& calibration) {
    *gainX = calibration.mGainX;
    *gainY = calibration.mGainY;
    *oisOffset = calibration.oisOffsetUs;
    *gyroOffset = calibration.gyroOffsetUs;
    *focal = calibration.focalLength;
    *bandHeight = calibration.offsetH;
    *sliceWidth = calibration.offsetW;
    *oisMode = calibration.oisflag;
  };
  // Without a camera description nothing can match.
  const char* deviceName = gyroInfo != nullptr ? gyroInfo->deviceName : nullptr;
  CalibrationEntry entry;  // shared by all entries of the scan
  for (int32_t index = 0; index < mParamNum; ++index) {
    if (!ReadCalibrationEntry(mXmlConfig, index, &entry)) {
      FS_LOGE("xml para check : sprintf_s charName error");
      return kGeneralFailure;
    }
    if (imageInfo != nullptr && EntryMatches(entry, *imageInfo, deviceName)) {
      store(CalibrationOf(entry));
      return 0;
    }
    store(kDefaultCalibration);
  }
  return 0;
}

}  // namespace findsharp
