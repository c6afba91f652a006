// SPDX-License-Identifier: Apache-2.0
// The passes. Their messages keep the names and lines they have always
// printed (FS_LOG_AT).
#include "api/FramePasses.h"

#include <cstddef>
#include <optional>

#include "api/RankingValue.h"
#include "boundscheck/BoundsChecked.h"
#include "config/RankMode.h"
#include "diag/DebugSwitches.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/RawSharpness.h"
#include "numeric/PortableNan.h"

namespace findsharp {
namespace {

// Carries out the work behind the entry points, which call it under their exception guard. Each
// pass hands ValidateTuneScore its own callbacks and goes on only when the step comes back scored.
// The two burst passes then turn the score into a ranking value and end in SelectFrame, whose
// burst state lives in the handle and carries over from call to call. The single-frame pass stops
// at the score and writes it to the caller's output record.
constexpr size_t kFaceRectCopyBytes = 10 * sizeof(FaceRect);  // 160

}  // namespace

int32_t Findsharpframe(FrameSelectHandle& handle, const char* xmlPath, const ImageInfo* imageInfo,
                       GyroInfo* gyroInfo, OisInfo* oisInfo, int32_t framesNum,
                       FindSharpAlgoInfo* pFindSharpAlgoInfo) {
  // The second callback runs after the tuning file is read and before scoring, so the caller's
  // record holds this camera's calibration even when the scoring then fails.
  const FrameStep step = ValidateTuneScore(
      handle, {"Findsharpframe", 13}, xmlPath, imageInfo, gyroInfo, oisInfo, framesNum,
      [] { return true; },
      [&] {
        // The record is optional here: null skips both the copy and the log line, and the frame is
        // still scored and ranked.
        if (pFindSharpAlgoInfo == nullptr) return;
        *pFindSharpAlgoInfo = handle.CalibrationBlock();
        // Written before scoring, so "cal ret" is always 0.
        FS_LOG_AT(ANDROID_LOG_INFO, "Findsharpframe", 23,
                  "mGainX =%f, mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, focalLength=%f, "
                  "offsetH = %d,oisflag = %d, cal ret = %d",
                  static_cast<double>(pFindSharpAlgoInfo->mGainX),
                  static_cast<double>(pFindSharpAlgoInfo->mGainY),
                  static_cast<double>(pFindSharpAlgoInfo->oisOffsetUs),
                  static_cast<double>(pFindSharpAlgoInfo->gyroOffsetUs),
                  static_cast<double>(pFindSharpAlgoInfo->focalLength), pFindSharpAlgoInfo->offsetH,
                  pFindSharpAlgoInfo->oisflag, 0);
      });
  // Two kinds of result come back here: 255 when the input check fails, and LoadCfgFromXml's own
  // nonzero code when the camera's tuning cannot be loaded.
  if (!step.scored) {
    return step.result;
  }
  if (step.scoreResult != 0) {
    // The frame is neither recorded nor counted in the burst.
    FS_LOG_AT(ANDROID_LOG_ERROR, "Findsharpframe", 36, "CalFrameSharpness is faild");
    return kNoFrame;
  }
  const float rankingValue = RankingValue(handle, *imageInfo, step.score);
  if (handle.Tuning().rankMode == kRankByImageMeasure) {
    // As designed, not a fault: the image measure needs the eye-open pass.
    FS_LOG_AS(ANDROID_LOG_INFO, "Findsharpframe",
              "rankMode 2: frameNo=%d has no RAW frame in this pass; ranked by its blur spread",
              imageInfo->frameNo);
  }
  // No open-eye count and no image measure are passed, since this pass has neither faces nor a RAW
  // buffer to take them from.
  return handle.SelectFrame(framesNum, imageInfo, rankingValue);
}

// Follows processInput and processOutput without testing them: the entry point must have refused
// null ones before this runs.
int32_t FindsharpframeCal(FrameSelectHandle& handle, FindSharpProcessParam* pProcessParam) {
  const FindSharpProcessInput* input = pProcessParam->processInput;
  ImageInfo* imageInfo = input->imageInfo;
  FindSharpProcessOutput* output = pProcessParam->processOutput;

  // A single frame: the burst state is neither read nor changed.
  const FrameStep step = ValidateTuneScore(
      handle, {"FindsharpframeCal", 54}, input->xmlPath, imageInfo, input->gyroInfo, input->oisInfo,
      1, [] { return true; }, [&] { output->algoInfo = handle.CalibrationBlock(); });
  // Nothing has been written to the output record on this path, because the calibration callback
  // runs only after a successful load. The caller's old values stay in it.
  if (!step.scored) {
    return step.result;
  }
  // Refers to the copy in the caller's record, which the callback above has already filled.
  const FindSharpAlgoInfo& block = output->algoInfo;
  FS_LOG_AT(ANDROID_LOG_INFO, "FindsharpframeCal", 66,
            "sencond xuanzhen imageInfo:deviceType= %f ,frontFlag=%f ,cameraID=%f,mGainX =%f, "
            "mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, focalLength=%f, offsetH = %d,oisflag = "
            "%d, Cal ret = %d",
            static_cast<double>(imageInfo->deviceType), static_cast<double>(imageInfo->frontFlag),
            static_cast<double>(imageInfo->cameraID), static_cast<double>(block.mGainX),
            static_cast<double>(block.mGainY), static_cast<double>(block.oisOffsetUs),
            static_cast<double>(block.gyroOffsetUs), static_cast<double>(block.focalLength),
            block.offsetH, block.oisflag, step.scoreResult);
  // A failed scoring leaves the score at 0; only "Cal ret" above tells.
  output->angularVelocity = PortableNan(static_cast<float>(step.score));
  FS_LOG_AT(ANDROID_LOG_INFO, "FindsharpframeCal", 77,
            "this is  the flag of sencond xuanzhen final so-files result :mFram=%d,"
            "pProcessParam->processOutput->angularVelocity=%f",
            imageInfo->frameNo, static_cast<double>(output->angularVelocity));
  return 0;
}

// Works in a fixed order: score, ranking value, optional image measure, the caller's record,
// open-eye count, burst record. A failure at the score or at the open-eye count returns before
// SelectFrame, so that frame never enters the burst.
int32_t FindsharpframeWithEyeOpen(FrameSelectHandle& handle, const char* xmlPath,
                                  const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                                  int32_t framesNum, int32_t faceNum, const FaceRect* faceRect,
                                  const FaceAngle* faceAngle, int32_t /*reserved*/,
                                  const uint8_t* buffer, int32_t rawBit, int32_t bayerPattern,
                                  FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen) {
  ScopedTrace trace("__FindsharpframeWithEyeOpen__");
  Stopwatch stopwatch;

  const FrameStep step = ValidateTuneScore(
      handle, {"FindsharpframeWithEyeOpen", 50}, xmlPath, imageInfo, gyroInfo, oisInfo, framesNum,
      [&] {
        // Refuses a null record before the tuning file is read. The writes to the record further
        // down rely on this test and do not repeat it.
        if (pFindSharpAlgoInfoWithEyeOpen != nullptr) return true;
        FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeWithEyeOpen", 54,
                  "pFindSharpAlgoInfoWithEyeOpen[%p] is  null",
                  static_cast<void*>(pFindSharpAlgoInfoWithEyeOpen));
        return false;
      },
      [] {});
  if (!step.scored) {
    return step.result;
  }
  // The scoring code is returned as it stands, where the first pass returns 255. GuardedCall
  // prints its no-frame warning for 255 only, so another code passes without it.
  if (step.scoreResult != 0) {
    return step.scoreResult;
  }
  // Right after the score: the ranking value reads the grid it sampled.
  const float rankingValue = RankingValue(handle, *imageInfo, step.score);
  // Stays empty unless rankMode 2 is set and the measurement succeeds; SelectFrame is then told
  // that there is no measure, which differs from a measure of 0.
  std::optional<ImageMeasure> imageMeasure;
  if (handle.Tuning().rankMode == kRankByImageMeasure) {
    uint64_t measure = 0;
    GreenGradient detail;
    // A result of 0 means success, and only then are measure and detail read.
    if (MeasureGreenGradient(buffer, imageInfo->imageW, imageInfo->imageH, rawBit, bayerPattern,
                             faceRect, faceNum, &measure, &detail) == 0) {
      imageMeasure = ImageMeasure{measure, detail.noise};
      if (GetDebugSwitches().debuglogEnable) {
        FS_LOG_AS(ANDROID_LOG_DEBUG, "FindsharpframeWithEyeOpen",
                  "rankMode 2: frameNo=%d, spread=%f, imageMeasure=%llu, noise=%llu",
                  imageInfo->frameNo, static_cast<double>(rankingValue),
                  static_cast<unsigned long long>(measure),
                  static_cast<unsigned long long>(detail.noise));
      }
    } else {
      FS_LOG_AS(ANDROID_LOG_WARN, "FindsharpframeWithEyeOpen",
                "rankMode 2: frameNo=%d has no image measure (imageW %d, rawBit %d, bayerPattern "
                "%d); ranked by its blur spread",
                imageInfo->frameNo, imageInfo->imageW, rawBit, bayerPattern);
    }
  }

  // Only these fields of the caller's record are ours to write.
  if (pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo != nullptr) {
    *pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo = handle.CalibrationBlock();
  }
  // The record is filled before the eyes are counted, so it is complete even when the detector
  // fails below and the pass returns 255.
  pFindSharpAlgoInfoWithEyeOpen->rawBit = rawBit;
  pFindSharpAlgoInfoWithEyeOpen->bayerPattern = bayerPattern;
  if (memcpy_s(pFindSharpAlgoInfoWithEyeOpen->faceRect, kFaceRectCopyBytes, faceRect,
               kFaceRectCopyBytes) != kEok) {
    FS_LOG_AT(ANDROID_LOG_WARN, "FindsharpframeWithEyeOpen", 77,
              "memcpy_s pFindSharpAlgoInfoWithEyeOpen->faceRect fail!");
  }

  // A frame of a new capture request starts its burst before its crops are
  // made: the dump files of the burst's first frame are numbered 0.
  handle.DropOtherRequest(imageInfo);
  // Empty means that no detector ran, which is not the same as a count of 0, where the detector
  // ran and found no open eyes.
  std::optional<int32_t> eyeOpenNum;
  if (handle.DetectorReady()) {
    const int32_t counted = handle.CalcFrameEyeOpen(imageInfo, faceNum, faceRect, faceAngle, buffer,
                                                    rawBit, bayerPattern);
    // Both a negative count and 255 mean failure: a count of 2 goes on, while -1 or 255 ends the
    // pass. DropOtherRequest has already run by then, so a failing first frame of a new request
    // can still have cleared the previous burst.
    if (counted < 0 || counted == kNoFrame) {
      FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeWithEyeOpen", 84,
                "DoEyeOpenDetect is faild, eyeOpenNum = %d", counted);
      return kNoFrame;
    }
    eyeOpenNum = counted;
  }

  const int32_t result =
      handle.SelectFrame(framesNum, imageInfo, rankingValue, eyeOpenNum, imageMeasure);
  // Reached only when the frame got as far as SelectFrame; the early returns above leave this
  // timing line out.
  FS_LOG_ALGOTIME_AT("FindsharpframeWithEyeOpen", 91, "__FindsharpframeWithEyeOpen__",
                     stopwatch.ElapsedMs());
  return result;
}

}  // namespace findsharp
