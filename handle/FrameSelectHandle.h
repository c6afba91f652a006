// SPDX-License-Identifier: Apache-2.0
// The object behind the opaque handle of the entry points: one camera
// pipeline's tuning values and parsed tuning file, its row grid, the burst in
// progress, its binding to the blink detector and its grey crop buffer, each
// a core of its own folder. The handle owns one instance of each and offers
// the passes what they need of them, and no more: tune a frame, score it,
// count its open eyes, record it with its score and open eyes. The cores know
// nothing of the handle; tests, the tool and the Python package use them on
// their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/TuningCache.h"
#include "eyeopen/Detector.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/GreyCrops.h"
#include "motion/RowGrid.h"
#include "select/BurstState.h"

namespace findsharp {

class FrameSelectHandle {
 public:
  // The calibration a handle starts with, before any tuning file was read.
  static constexpr CalibrationValues kInitialCalibration = {0.3f,    -0.4f, 0.0f, 0.0f,
                                                            1296.0f, 160,   160,  0};

  // A handle bound to the build's blink detector file, or to another one.
  FrameSelectHandle();
  explicit FrameSelectHandle(const std::string& detectorPath);
  ~FrameSelectHandle();
  FrameSelectHandle(const FrameSelectHandle&) = delete;
  FrameSelectHandle& operator=(const FrameSelectHandle&) = delete;

  // ---- Lifecycle ----
  // Sets up the detector (with init parameters and a detector file). Always
  // 0: a detector that cannot be set up only leaves detection off. May throw
  // what the set-up throws (std::bad_alloc, the detector's exceptions).
  int32_t Init(const FindshrpeframeInitParams* param);
  // Releases the detector's instance, if one was made.
  void DeInit();

  // ---- What the passes use ----
  // TuneFrame with this handle's document and values (config/TuningCache.h).
  int32_t LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo, const GyroInfo* gyroInfo);
  // The calibration in effect, as the record the passes copy out.
  FindSharpAlgoInfo CalibrationBlock() const { return mTuningValues.calibration; }
  // ScoreFrameMotion with this handle's calibration and grid (rewrites the
  // caller's samples).
  int32_t CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                            double* avgm);
  // Whether the detector was set up; the eye-open step runs only then.
  bool DetectorReady() const { return mDetector.Ready(); }
  // Drops an unfinished burst of another capture request than the frame's
  // (BurstState::DropOtherRequest), before the frame's crops are numbered.
  void DropOtherRequest(const ImageInfo* imageInfo) { mBurst.DropOtherRequest(*imageInfo); }
  // The eye-open step of one frame (eyeopen/EyeOpenPass.h) with this
  // handle's detector, face limits and crop buffer: the open-eyed faces, or
  // kNoFrame when the detection could not run.
  int32_t CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum, const FaceRect* faceRect,
                           const FaceAngle* faceAngle, const uint8_t* buffer, int32_t rawBit,
                           int32_t bayerPattern);
  // Records the frame with its score and open-eye count (none: the burst's
  // last count) in the burst (BurstState::SelectFrame with this handle's
  // lamda); with the burst's last frame ranks it and starts afresh. Returns
  // the chosen frameNo, or 255.
  // With rankMode 2 the frame's image measure (none: the pass had no RAW
  // frame, or could not measure it) goes with it.
  int32_t SelectFrame(int32_t framesNum, const ImageInfo* imageInfo, float score,
                      std::optional<int32_t> eyeOpenNum = std::nullopt,
                      std::optional<ImageMeasure> imageMeasure = std::nullopt);

  // ---- Read-only views: the tuning values in effect and the row grid the
  // last score sampled (the ranking value of api/RankingValue.h reads them),
  // and for checks from outside (tests, the parity run, the fuzz targets) the
  // burst in progress and the detector binding ----
  const TuningValues& Tuning() const { return mTuningValues; }
  const BurstState& Burst() const { return mBurst; }
  const DetectorSession& Detection() const { return mDetector; }
  const RowGrid& Grid() const { return mGrid; }

 private:
  TuningValues mTuningValues{kInitialCalibration, 0.0f};
  TuningCache mDocuments;
  RowGrid mGrid;
  BurstState mBurst;
  DetectorSession mDetector;
  FaceLimits mFaceLimits;
  GreyCrops mCrops;
};

}  // namespace findsharp
