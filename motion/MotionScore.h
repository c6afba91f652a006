// SPDX-License-Identifier: Apache-2.0
// The motion score of one frame: how far, in pixels, hand shake moves an
// image point during the exposure, averaged over the rolling-shutter bands.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"

namespace findsharp {

// CalFrameSharpness, the step every pass runs: prepares the grid for the
// calibration's band height and slice width, integrates the gyro samples
// and scales the OIS samples in place (the caller's arrays are rewritten),
// samples both onto the grid and averages the bands' motion into *score.
// ois may be null (a frame without OIS samples). Returns 0, or 255 (logged)
// when the grid cannot be prepared, the OIS mode is invalid or a band
// cannot be scored; *score is then left as it was. With a diagnostics
// record, also fills it (rows, cols, score and one entry per band; emptied
// first, so a failed score leaves it empty); without one, nothing of it is
// computed.
int32_t ScoreFrameMotion(const ImageInfo& image, GyroInfo& gyro, OisInfo* ois,
                         const CalibrationValues& calibration, RowGrid& grid, double* score,
                         ScoreDiagnostics* diagnostics = nullptr);

// CalGyroOisAvg: the mean over bands 0 .. rows of each band's track extent,
// from a grid already sampled for rows x cols. Reads the grid only; writes
// *score (0 when rows is negative) and, when given, the diagnostics' bands.
// Returns 0, or the general failure code (logged) when a cell's map cannot
// be built.
int32_t AverageBandMotion(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* score,
                          ScoreDiagnostics* diagnostics = nullptr);

}  // namespace findsharp
