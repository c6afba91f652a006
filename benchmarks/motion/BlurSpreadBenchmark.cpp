// SPDX-License-Identifier: Apache-2.0
// Cost of the blur spread of one 4000 x 3000 frame with 160-pixel bands and
// slices (19 x 26 cells), on the grid the score has just sampled: what
// rankMode 1 adds to each frame (no OIS). The gyro rates are scaled so that the
// tracks span from a few pixels to past the 60 bins of the finest grid.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "BenchmarkFrame.h"
#include "handle/FrameSelectHandle.h"
#include "motion/BlurSpread.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"

namespace findsharp {
namespace {

using benchmarks::BenchmarkFrame;

void BM_MeasureBlurSpread(benchmark::State& state) {
  BenchmarkFrame frame(4000);
  for (SensorSample& sample : frame.gyroOriginal) {
    sample.x *= static_cast<float>(state.range(0));
    sample.y *= static_cast<float>(state.range(0));
  }
  frame.Restore();
  CalibrationValues calibration{0.3f, -0.4f, -1320.0f, -161.0f, 1296.0f, 160, 160, 0};
  RowGrid grid;
  double score = 0.0;
  if (ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo, calibration, grid, &score) !=
      0) {
    state.SkipWithError("the frame does not score");
    return;
  }
  const int32_t rows = GridCount(frame.image.imageH, calibration.offsetH);
  const int32_t cols = GridCount(frame.image.imageW, calibration.offsetW);
  double spread = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(MeasureBlurSpread(frame.image, grid, rows, cols, calibration.oisflag,
                                               static_cast<double>(calibration.focalLength),
                                               &spread));
    benchmark::DoNotOptimize(spread);
  }
  state.counters["score_px"] = score;
  state.counters["spread_px"] = spread;
}
BENCHMARK(BM_MeasureBlurSpread)
    ->ArgName("rate_scale")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace findsharp
