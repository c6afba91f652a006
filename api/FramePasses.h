// SPDX-License-Identifier: Apache-2.0
// The three passes over a handle: the first pass (one frame of a burst), the
// second pass (one frame's score alone) and the eye-open pass. Each runs the
// same step first: validate the inputs, read the tuning file, score.
#pragma once

#include <android/log.h>

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "handle/FrameSelectHandle.h"
#include "motion/InputValidation.h"

namespace findsharp {

// Where a pass's part of the shared step reports: its name and the line of
// its "imageInfo para check failed" message.
struct PassSite {
  const char* pass;
  int checkFailedLine;
};

// What the shared step came to.
struct FrameStep {
  bool scored = false;        // the step got to the score (scoreResult tells how it went)
  int32_t result = kNoFrame;  // when not scored: what the pass returns
  int32_t scoreResult = 0;    // CalFrameSharpness's result
  double score = 0.0;         // the score, 0 when scoring failed
};

// Validates the frame (CheckDataPraError with framesNum), asks admit()
// whether the pass goes on, looks the camera up in xmlPath (LoadCfgFromXml),
// calls tuned() and scores the frame (CalFrameSharpness, rewriting the
// caller's samples). A failed check is logged under the pass's name; admit()
// logs its own refusal. Throws what the steps throw (std::bad_alloc).
template <typename Admit, typename Tuned>
FrameStep ValidateTuneScore(FrameSelectHandle& handle, const PassSite& site, const char* xmlPath,
                            const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                            int32_t framesNum, Admit&& admit, Tuned&& tuned) {
  FrameStep step;
  if (CheckDataPraError(imageInfo, gyroInfo, oisInfo, framesNum) != 0) {
    FS_LOG_AT(ANDROID_LOG_ERROR, site.pass, site.checkFailedLine, "imageInfo para check failed");
    step.result = kNoFrame;
    return step;
  }
  if (!admit()) {
    step.result = kNoFrame;
    return step;
  }
  const int32_t loaded = handle.LoadCfgFromXml(xmlPath, imageInfo, gyroInfo);
  if (loaded != 0) {
    step.result = loaded;
    return step;
  }
  tuned();
  step.scored = true;
  step.scoreResult = handle.CalFrameSharpness(imageInfo, gyroInfo, oisInfo, &step.score);
  return step;
}

// Findsharpframe: the shared step, the calibration copied out (when asked
// for), then the frame's record with the burst. Returns the chosen frameNo
// with the burst's last frame, else 255 (also for a frame that fails any
// step: it is neither recorded nor counted).
int32_t Findsharpframe(FrameSelectHandle& handle, const char* xmlPath, const ImageInfo* imageInfo,
                       GyroInfo* gyroInfo, OisInfo* oisInfo, int32_t framesNum,
                       FindSharpAlgoInfo* pFindSharpAlgoInfo);

// FindsharpframeCal: the shared step for a single frame, without the burst;
// the calibration and the score (0 when scoring failed) go to the output
// record. Returns 0, or the step's failure result.
int32_t FindsharpframeCal(FrameSelectHandle& handle, FindSharpProcessParam* pProcessParam);

// FindsharpframeWithEyeOpen: the shared step, then, with the detector ready,
// the frame's open-eye count, then the frame's record with the burst.
int32_t FindsharpframeWithEyeOpen(FrameSelectHandle& handle, const char* xmlPath,
                                  const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                                  int32_t framesNum, int32_t faceNum, const FaceRect* faceRect,
                                  const FaceAngle* faceAngle, int32_t reserved,
                                  const uint8_t* buffer, int32_t rawBit, int32_t bayerPattern,
                                  FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen);

}  // namespace findsharp
