// SPDX-License-Identifier: Apache-2.0
// calibrate in a build without the renderer's image measures (no OpenCV):
// the command and its options stay, and running it says what is missing.
#include "burst/InputError.h"
#include "calibrate/CalibrateEstimate.h"
#include "calibrate/CalibratePlot.h"

namespace findsharp::tool {

CalibrationOutcome Calibrate(const std::vector<Burst>&, const std::vector<FindSharpAlgoInfo>&,
                             const CalibrationSettings&, bool) {
  throw UsageError("calibrate needs a findsharp built with OpenCV (libopencv-dev)");
}

void WriteCalibrationPlot(const CalibrationOutcome&, const std::string&) {
  throw UsageError("calibrate needs a findsharp built with OpenCV (libopencv-dev)");
}

}  // namespace findsharp::tool
