// SPDX-License-Identifier: Apache-2.0
#include "handle/FrameSelectHandle.h"

#include "config/RankMode.h"
#include "diag/Log.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/EyeOpenPass.h"
#include "motion/MotionScore.h"

#ifndef FINDSHARP_DETECTOR_PATH
// Routes each step of a pass to the core that does it, with the handle's members as the shared
// state. LoadCfgFromXml fills mTuningValues, which scoring, eye detection and selection then read,
// so it comes first for a frame. SelectFrame comes last, as it records the frame in mBurst. The
// path here applies only when the build defines none.
#define FINDSHARP_DETECTOR_PATH "/odm/lib64/libQzFaceAttributeBlink.so"
#endif

namespace findsharp {

FrameSelectHandle::FrameSelectHandle() : mDetector(FINDSHARP_DETECTOR_PATH) {}

FrameSelectHandle::FrameSelectHandle(const std::string& detectorPath)
    : mDetector(detectorPath.c_str()) {}

FrameSelectHandle::~FrameSelectHandle() = default;

int32_t FrameSelectHandle::Init(const FindshrpeframeInitParams* param) {
  ScopedTrace trace("__Init__");
  Stopwatch stopwatch;
  // Only kFailed skips the timing line below.
  if (mDetector.SetUpDetector(param) == DetectorSession::SetUp::kFailed) {
    // Detection stays off; the handle is still usable.
    return 0;
  }
  FS_LOG_ALGOTIME_AT("Init", 27, "__Init__", stopwatch.ElapsedMs());
  return 0;
}

void FrameSelectHandle::DeInit() {
  ScopedTrace trace("__Deinit__");
  Stopwatch stopwatch;
  mDetector.ReleaseDetector();
  FS_LOG_ALGOTIME_AT("DeInit", 35, "__Deinit__", stopwatch.ElapsedMs());
}

int32_t FrameSelectHandle::LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo,
                                          const GyroInfo* gyroInfo) {
  return TuneFrame(mDocuments, xmlPath, imageInfo, gyroInfo, kCalibrationEntryCount,
                   &mTuningValues);
}

int32_t FrameSelectHandle::CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo,
                                             OisInfo* oisInfo, double* avgm) {
  // imageInfo and gyroInfo are dereferenced here and must not be null; oisInfo is passed on as a
  // pointer.
  return ScoreFrameMotion(*imageInfo, *gyroInfo, oisInfo, mTuningValues.calibration, mGrid, avgm);
}

int32_t FrameSelectHandle::SelectFrame(int32_t framesNum, const ImageInfo* imageInfo, float score,
                                       std::optional<int32_t> eyeOpenNum,
                                       std::optional<ImageMeasure> imageMeasure) {
  // The rank mode is reduced to a yes or no: kRankByImageMeasure gives true, any other mode false.
  return mBurst.SelectFrame(*imageInfo, framesNum, score, eyeOpenNum, mTuningValues.lamda,
                            mTuningValues.rankMode == kRankByImageMeasure, imageMeasure);
}

int32_t FrameSelectHandle::CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum,
                                            const FaceRect* faceRect, const FaceAngle* faceAngle,
                                            const uint8_t* buffer, int32_t rawBit,
                                            int32_t bayerPattern) {
  // FrameCount is read before SelectFrame records this frame: with two frames of the burst already
  // recorded, the third sees 2.
  const EyeOpenFrame frame{imageInfo,
                           faceNum,
                           faceRect,
                           faceAngle,
                           buffer,
                           rawBit,
                           bayerPattern,
                           mBurst.FrameCount(),
                           &mTuningValues.calibration};
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function.
  return findsharp::CalcFrameEyeOpen(mDetector, mFaceLimits, mCrops, frame);
}

}  // namespace findsharp
