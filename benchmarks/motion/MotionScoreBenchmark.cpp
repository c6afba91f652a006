// SPDX-License-Identifier: Apache-2.0
// Cost of scoring one 4000 x 3000 frame with 160-pixel bands and slices
// (19 x 26 cells) against the number of gyro and OIS samples around it.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkFrame.h"
#include "motion/MotionScore.h"
#include "motion/SampleConditioning.h"
#include "support/Cores.h"

namespace findsharp {
namespace {

using benchmarks::BenchmarkFrame;

void Calibrate(test::Cores& cores) {
  cores.Tuning().calibration.mGainX = 0.3f;
  cores.Tuning().calibration.mGainY = -0.4f;
  cores.Tuning().calibration.oisOffsetUs = -1320.0f;
  cores.Tuning().calibration.gyroOffsetUs = -161.0f;
  cores.Tuning().calibration.focalLength = 1296.0f;
  cores.Tuning().calibration.offsetH = 160;
  cores.Tuning().calibration.offsetW = 160;
  cores.Tuning().calibration.oisflag = 2;
}

void BM_CalFrameSharpness(benchmark::State& state) {
  BenchmarkFrame frame(static_cast<int32_t>(state.range(0)));
  test::Cores cores;
  Calibrate(cores);
  for (auto _ : state) {
    state.PauseTiming();
    frame.Restore();
    state.ResumeTiming();
    double avgm = 0.0;
    benchmark::DoNotOptimize(
        cores.CalFrameSharpness(&frame.image, &frame.gyroInfo, &frame.oisInfo, &avgm));
    benchmark::DoNotOptimize(avgm);
  }
}
BENCHMARK(BM_CalFrameSharpness)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The score without a cores, without and with its per-band diagnostics
// (what a tool asks for): the plain score must cost what it always did.
void BM_ScoreFrameMotion(benchmark::State& state) {
  BenchmarkFrame frame(4000);
  test::Cores calibrated;
  Calibrate(calibrated);
  const CalibrationValues calibration = calibrated.Tuning().calibration;
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  ScoreDiagnostics* asked = state.range(0) != 0 ? &diagnostics : nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    frame.Restore();
    state.ResumeTiming();
    double score = 0.0;
    benchmark::DoNotOptimize(ScoreFrameMotion(frame.image, frame.gyroInfo, &frame.oisInfo,
                                              calibration, grid, &score, asked));
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(BM_ScoreFrameMotion)
    ->ArgName("diagnostics")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The sampling step alone, by binary search over increasing timestamps and
// by the full walk that non-increasing timestamps fall back to.
void BM_SampleRowGrid(benchmark::State& state) {
  BenchmarkFrame frame(static_cast<int32_t>(state.range(0)));
  const PairLookup lookup =
      state.range(1) == 0 ? PairLookup::kSearchWhenInOrder : PairLookup::kFullWalk;
  test::Cores cores;
  Calibrate(cores);
  cores.MalloAllBuf(18, 25);
  for (auto _ : state) {
    SampleRowGrid(cores.Grid(), &frame.image, &frame.gyroInfo, &frame.oisInfo, 160, 160, -1320.0f,
                  -161.0f, lookup);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleRowGrid)
    ->ArgNames({"samples", "walk"})
    ->Args({1000, 0})
    ->Args({8000, 0})
    ->Args({1000, 1})
    ->Args({8000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace findsharp
