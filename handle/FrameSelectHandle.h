// The object behind the opaque handle of the entry points: one camera
// pipeline's tuning values and parsed tuning file, its row grid, the burst in
// progress and its binding to the blink detector, each a core of its own
// folder. The members are the steps the documented behaviour names; each
// delegates to its core with this handle's instance of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/TuningCache.h"
#include "diag/ResultCodes.h"
#include "eyeopen/Detector.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/GreyCrops.h"
#include "motion/RowGrid.h"
#include "motion/SampleConditioning.h"
#include "motion/ScoreDiagnostics.h"
#include "select/BurstState.h"

namespace findsharp {

class FrameSelectHandle {
 public:
  // The calibration a handle starts with, before any tuning file was read.
  static constexpr CalibrationValues kInitialCalibration = {0.3f,    -0.4f, 0.0f, 0.0f,
                                                            1296.0f, 160,   160,  0};

  FrameSelectHandle();
  virtual ~FrameSelectHandle();
  FrameSelectHandle(const FrameSelectHandle&) = delete;
  FrameSelectHandle& operator=(const FrameSelectHandle&) = delete;

  // ---- Lifecycle ----
  // Always 0: a detector that cannot be set up only leaves detection off.
  int32_t Init(const FindshrpeframeInitParams* param);
  void DeInit();
  // The calibration as the record that the passes copy out.
  FindSharpAlgoInfo CalibrationBlock() const { return mTuningValues.calibration; }

  // ---- Detector set-up and release (eyeopen/Detector.h) ----
  using DetectorSetUp = DetectorSession::SetUp;
  DetectorSetUp SetUpDetector(const FindshrpeframeInitParams* param) {
    return mDetector.SetUpDetector(param);
  }
  void ReleaseDetector() { mDetector.ReleaseDetector(); }

  // ---- Tuning file (config/) ----
  // TuneFrame with this handle's document and values.
  int32_t LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo, const GyroInfo* gyroInfo);
  // The entry scan of the loaded document into the eight outputs (left
  // alone when no entry is read).
  int32_t GetConfigFromXml(const ImageInfo* imageInfo, const GyroInfo* gyroInfo, float* gainX,
                           float* gainY, float* oisOffset, float* gyroOffset, float* focal,
                           int32_t* bandHeight, int32_t* sliceWidth, int32_t* oisMode);

  // ---- Motion analysis (motion/) ----
  int32_t CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                            const OisInfo* oisInfo, int32_t framesNum) const;
  int32_t MalloAllBuf(int32_t rows, int32_t cols) { return mGrid.Prepare(rows, cols); }
  int32_t GyroDataProcess(GyroInfo* gyroInfo);
  int32_t OisDataProcess(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY);
  int32_t SampleRowGrid(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                        const OisInfo* oisInfo, int32_t bandHeight, int32_t sliceWidth,
                        float oisOffset, float gyroOffset);
  // ScoreFrameMotion with this handle's calibration and grid.
  int32_t CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                            double* avgm, ScoreDiagnostics* diagnostics = nullptr);
  int32_t CalGyroOisAvg(const ImageInfo* imageInfo, double* avgm, int32_t rows, int32_t cols,
                        int32_t oisMode, double focal);

  // ---- Ranking (select/) ----
  // Records the frame with its score and open-eye count (none: the burst's
  // last count) in the burst (BurstState::SelectFrame with this handle's
  // lamda); with the burst's last frame ranks it and starts afresh. Returns
  // the chosen frameNo, or 255.
  int32_t SelectFrame(int32_t framesNum, const ImageInfo* imageInfo, float score,
                      std::optional<int32_t> eyeOpenNum = std::nullopt);
  // Drops an unfinished burst of another capture request than the frame's.
  void DropOtherRequest(const ImageInfo* imageInfo) { mBurst.DropOtherRequest(*imageInfo); }

  // ---- Face crops and the eye-open step (eyeopen/) ----
  int32_t RawDataPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                            int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                            const FaceAngle* faceAngle, uint8_t* grey) const;
  bool FaceOK(int32_t rectW, int32_t rectH, float faceYaw, float facePitch) const;
  int32_t CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum, const FaceRect* faceRect,
                           const FaceAngle* faceAngle, const uint8_t* buffer, int32_t rawBit,
                           int32_t bayerPattern);
  int32_t DoEyeOpenDetect(uint8_t* grey, int32_t width, int32_t height, int32_t cropCount,
                          int32_t frameNo) {
    return mDetector.DoEyeOpenDetect(grey, width, height, cropCount, frameNo);
  }

  // ---- The cores ----
  TuningValues& Tuning() { return mTuningValues; }
  const TuningValues& Tuning() const { return mTuningValues; }
  TuningCache& Documents() { return mDocuments; }
  RowGrid& Grid() { return mGrid; }
  const RowGrid& Grid() const { return mGrid; }
  BurstState& Burst() { return mBurst; }
  const BurstState& Burst() const { return mBurst; }
  DetectorSession& Detection() { return mDetector; }
  const DetectorSession& Detection() const { return mDetector; }
  FaceLimits& Faces() { return mFaceLimits; }
  // Calibration entries scanned (27).
  int32_t& EntryCount() { return mEntryCount; }

 private:
  TuningValues mTuningValues{kInitialCalibration, 0.0f};
  TuningCache mDocuments;
  int32_t mEntryCount = kCalibrationEntryCount;
  RowGrid mGrid;
  BurstState mBurst;
  DetectorSession mDetector;
  FaceLimits mFaceLimits;
  GreyCrops mCrops;
};

}  // namespace findsharp
