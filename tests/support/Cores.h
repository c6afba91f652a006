// SPDX-License-Identifier: Apache-2.0
// The cores that a handle owns, held by a test on their own: the tuning
// document and values, the row grid and the face limits. Each member is one
// call of a core's own function with these instances, named after the step
// it is, so that a test reads as a pass does without going through a handle.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/TuningCache.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/RawToGrey.h"
#include "handle/FrameSelectHandle.h"
#include "motion/InputValidation.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/SampleConditioning.h"
#include "motion/ScoreDiagnostics.h"

namespace findsharp::test {

struct Cores {
  TuningCache documents;
  // As a new handle starts: before any tuning file was read.
  TuningValues tuning{FrameSelectHandle::kInitialCalibration, 0.0f};
  int32_t entryCount = kCalibrationEntryCount;
  RowGrid grid;
  FaceLimits faces;

  TuningValues& Tuning() { return tuning; }
  RowGrid& Grid() { return grid; }
  const RowGrid& Grid() const { return grid; }
  FaceLimits& Faces() { return faces; }
  FindSharpAlgoInfo CalibrationBlock() const { return tuning.calibration; }

  int32_t LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo,
                         const GyroInfo* gyroInfo) {
    return TuneFrame(documents, xmlPath, imageInfo, gyroInfo, entryCount, &tuning);
  }
  int32_t CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                            const OisInfo* oisInfo, int32_t framesNum) const {
    return findsharp::CheckDataPraError(imageInfo, gyroInfo, oisInfo, framesNum);
  }
  int32_t MalloAllBuf(int32_t rows, int32_t cols) { return grid.Prepare(rows, cols); }
  int32_t GyroDataProcess(GyroInfo* gyroInfo) {
    SampleOrder order;
    return IntegrateGyroSamples(gyroInfo, &order);
  }
  int32_t OisDataProcess(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY) {
    SampleOrder order;
    return ScaleOisSamples(oisInfo, oisMode, gainX, gainY, &order);
  }
  int32_t SampleRowGrid(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                        const OisInfo* oisInfo, int32_t bandHeight, int32_t sliceWidth,
                        float oisOffset, float gyroOffset) {
    findsharp::SampleRowGrid(grid, imageInfo, gyroInfo, oisInfo, bandHeight, sliceWidth, oisOffset,
                             gyroOffset, PairLookup::kSearchWhenInOrder);
    return 0;
  }
  int32_t CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                            double* avgm, ScoreDiagnostics* diagnostics = nullptr) {
    return ScoreFrameMotion(*imageInfo, *gyroInfo, oisInfo, tuning.calibration, grid, avgm,
                            diagnostics);
  }
  int32_t CalGyroOisAvg(const ImageInfo* imageInfo, double* avgm, int32_t rows, int32_t cols,
                        int32_t oisMode, double focal) {
    return AverageBandMotion(*imageInfo, grid, rows, cols, oisMode, focal, avgm);
  }
  int32_t RawDataPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                            int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                            const FaceAngle* faceAngle, uint8_t* grey) const {
    return findsharp::RawDataPreProcess(faces, raw, imageW, imageH, rawBit, bayerPattern, faceNum,
                                        faceRect, faceAngle, grey);
  }
  bool FaceOK(int32_t rectW, int32_t rectH, float faceYaw, float facePitch) const {
    return findsharp::FaceOK(faces, rectW, rectH, faceYaw, facePitch);
  }
};

}  // namespace findsharp::test
