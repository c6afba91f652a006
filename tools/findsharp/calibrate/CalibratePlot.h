// SPDX-License-Identifier: Apache-2.0
// The picture of a calibration: the match curve of every value estimated,
// with the estimate and its interval, and the bands' predicted against
// measured smear at the best values (OpenCV drawing, PNG).
#pragma once

#include <string>

#include "calibrate/CalibrateEstimate.h"

namespace findsharp::tool {

// InputError when the file cannot be written.
void WriteCalibrationPlot(const CalibrationOutcome& outcome, const std::string& path);

}  // namespace findsharp::tool
