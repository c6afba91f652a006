// SPDX-License-Identifier: Apache-2.0
#include "api/RankingValue.h"

#include <android/log.h>

#include "config/RankMode.h"
#include "diag/Log.h"
#include "motion/BlurSpread.h"
#include "motion/RowGrid.h"

namespace findsharp {

// Picks the number that orders a frame within its burst: the blur spread when the tuning asks for
// it and it can be measured, otherwise the motion score handed in.
float RankingValue(const FrameSelectHandle& handle, const ImageInfo& image, double score) {
  const TuningValues& tuning = handle.Tuning();
  // Every rankMode other than 1 and 2 ends here, not just 0.
  if (tuning.rankMode != kRankByBlurSpread && tuning.rankMode != kRankByImageMeasure) {
    return static_cast<float>(score);
  }
  const CalibrationValues& calibration = tuning.calibration;
  // The grid's size is worked out again from the image and the calibration, so the handle must not
  // load another tuning between the scoring and this call.
  const int32_t rows = GridCount(image.imageH, calibration.offsetH);
  const int32_t cols = GridCount(image.imageW, calibration.offsetW);
  double spread = 0.0;
  if (MeasureBlurSpread(image, handle.Grid(), rows, cols, calibration.oisflag,
                        static_cast<double>(calibration.focalLength), &spread) != 0) {
    FS_LOG_AT(ANDROID_LOG_WARN, "RankingValue", 27,
              "rankMode %d: frameNo=%d has no blur spread; ranked by its motion score avgm=%f",
              tuning.rankMode, image.frameNo, score);
    return static_cast<float>(score);
  }
  if (GetDebugSwitches().debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_DEBUG, "RankingValue", 33, "rankMode %d: frameNo=%d, avgm=%f, spread=%f",
              tuning.rankMode, image.frameNo, score, spread);
  }
  return static_cast<float>(spread);
}

}  // namespace findsharp
