#include "handle/FrameSelectHandle.h"

#include <android/log.h>

#include "diag/Log.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/EyeOpenPass.h"
#include "eyeopen/RawToGrey.h"
#include "motion/InputValidation.h"
#include "motion/MotionScore.h"

#ifndef FINDSHARP_DETECTOR_PATH
#define FINDSHARP_DETECTOR_PATH "/odm/lib64/libQzFaceAttributeBlink.so"
#endif

namespace findsharp {

FrameSelectHandle::FrameSelectHandle() : mDetector(FINDSHARP_DETECTOR_PATH) {}

FrameSelectHandle::~FrameSelectHandle() = default;

int32_t FrameSelectHandle::Init(const FindshrpeframeInitParams* param) {
  ScopedTrace trace("__Init__");
  Stopwatch stopwatch;
  if (SetUpDetector(param) == DetectorSetUp::kFailed) {
    // Detection stays off; the handle is still usable.
    return 0;
  }
  FS_LOG_ALGOTIME_AT("Init", 27, "__Init__", stopwatch.ElapsedMs());
  return 0;
}

void FrameSelectHandle::DeInit() {
  ScopedTrace trace("__Deinit__");
  Stopwatch stopwatch;
  ReleaseDetector();
  FS_LOG_ALGOTIME_AT("DeInit", 35, "__Deinit__", stopwatch.ElapsedMs());
}

int32_t FrameSelectHandle::LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo,
                                          const GyroInfo* gyroInfo) {
  return TuneFrame(mDocuments, xmlPath, imageInfo, gyroInfo, mEntryCount, &mTuningValues);
}

int32_t FrameSelectHandle::GetConfigFromXml(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                                            float* gainX, float* gainY, float* oisOffset,
                                            float* gyroOffset, float* focal, int32_t* bandHeight,
                                            int32_t* sliceWidth, int32_t* oisMode) {
  const char* deviceName = gyroInfo != nullptr ? gyroInfo->deviceName : nullptr;
  const CalibrationLookup lookup =
      LookUpCalibration(mDocuments.Document(), imageInfo, deviceName, mEntryCount);
  if (lookup.entriesRead > 0) {
    const CalibrationValues& calibration = lookup.calibration;
    *gainX = calibration.mGainX;
    *gainY = calibration.mGainY;
    *oisOffset = calibration.oisOffsetUs;
    *gyroOffset = calibration.gyroOffsetUs;
    *focal = calibration.focalLength;
    *bandHeight = calibration.offsetH;
    *sliceWidth = calibration.offsetW;
    *oisMode = calibration.oisflag;
  }
  return lookup.result;
}

int32_t FrameSelectHandle::CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                                             const OisInfo* oisInfo, int32_t framesNum) const {
  return findsharp::CheckDataPraError(imageInfo, gyroInfo, oisInfo, framesNum);
}

int32_t FrameSelectHandle::GyroDataProcess(GyroInfo* gyroInfo) {
  SampleOrder order;
  return IntegrateGyroSamples(gyroInfo, &order);
}

int32_t FrameSelectHandle::OisDataProcess(OisInfo* oisInfo, int32_t oisMode, float gainX,
                                          float gainY) {
  SampleOrder order;
  return ScaleOisSamples(oisInfo, oisMode, gainX, gainY, &order);
}

int32_t FrameSelectHandle::SampleRowGrid(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                                         const OisInfo* oisInfo, int32_t bandHeight,
                                         int32_t sliceWidth, float oisOffset, float gyroOffset) {
  findsharp::SampleRowGrid(mGrid, imageInfo, gyroInfo, oisInfo, bandHeight, sliceWidth, oisOffset,
                           gyroOffset, PairLookup::kSearchWhenInOrder);
  return 0;
}

int32_t FrameSelectHandle::CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo,
                                             OisInfo* oisInfo, double* avgm,
                                             ScoreDiagnostics* diagnostics) {
  return ScoreFrameMotion(*imageInfo, *gyroInfo, oisInfo, mTuningValues.calibration, mGrid, avgm,
                          diagnostics);
}

int32_t FrameSelectHandle::CalGyroOisAvg(const ImageInfo* imageInfo, double* avgm, int32_t rows,
                                         int32_t cols, int32_t oisMode, double focal) {
  return AverageBandMotion(*imageInfo, mGrid, rows, cols, oisMode, focal, avgm);
}

int32_t FrameSelectHandle::SelectFrame(int32_t framesNum, const ImageInfo* imageInfo, float score,
                                       std::optional<int32_t> eyeOpenNum) {
  return mBurst.SelectFrame(*imageInfo, framesNum, score, eyeOpenNum, mTuningValues.lamda);
}

int32_t FrameSelectHandle::RawDataPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH,
                                             int32_t rawBit, int32_t bayerPattern, int32_t faceNum,
                                             const FaceRect* faceRect, const FaceAngle* faceAngle,
                                             uint8_t* grey) const {
  return findsharp::RawDataPreProcess(mFaceLimits, raw, imageW, imageH, rawBit, bayerPattern,
                                      faceNum, faceRect, faceAngle, grey);
}

bool FrameSelectHandle::FaceOK(int32_t rectW, int32_t rectH, float faceYaw, float facePitch) const {
  return findsharp::FaceOK(mFaceLimits, rectW, rectH, faceYaw, facePitch);
}

int32_t FrameSelectHandle::CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum,
                                            const FaceRect* faceRect, const FaceAngle* faceAngle,
                                            const uint8_t* buffer, int32_t rawBit,
                                            int32_t bayerPattern) {
  const EyeOpenFrame frame{imageInfo,
                           faceNum,
                           faceRect,
                           faceAngle,
                           buffer,
                           rawBit,
                           bayerPattern,
                           mBurst.FrameCount(),
                           &mTuningValues.calibration};
  return findsharp::CalcFrameEyeOpen(mDetector, mFaceLimits, mCrops, frame);
}

}  // namespace findsharp
