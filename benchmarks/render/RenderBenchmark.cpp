// SPDX-License-Identifier: Apache-2.0
// What a rendered frame costs. Each row averages one warp per 0.2 px that it
// travels, so the time grows with the blur: scripts/evaluate-rendered's 288
// frames of 640 x 480 (blurs of a few to 40 px) take about a minute of one
// core, and a frame of 40 px blur is the one to watch.
#include <benchmark/benchmark.h>

#include "CameraPath.h"
#include "ColourFilter.h"
#include "FrameRenderer.h"
#include "SceneSource.h"

namespace findsharp::render {
namespace {

constexpr double kStartUs = 1000000.0;
constexpr double kExposureUs = 20000.0;

// A frame of width x height (arguments 0 and 1) whose centre is smeared by
// about blur pixels (argument 2) by a steady turn.
void BM_RenderFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const double blurPx = static_cast<double>(state.range(2));
  const double focalPx = 1.25 * width;
  const Scene scene = ResolutionChart(width, height);
  const SteadyTurn turn({blurPx / focalPx / (kExposureUs * 1e-6), 0.0, 0.0});
  const CameraPath path(turn, kStartUs, kStartUs + 60000.0);
  const Pinhole camera{focalPx, 0.5 * width, 0.5 * height};
  const FrameTiming timing{kStartUs + 25000.0, kExposureUs, 16000.0};
  for (auto _ : state) {
    const cv::Mat frame = RenderFrame(scene, path, camera, timing);
    benchmark::DoNotOptimize(MosaicCodes(frame, 1, SensorModel{}).data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_RenderFrame)
    ->Args({320, 240, 10})
    ->Args({640, 480, 10})
    ->Args({640, 480, 40})
    ->Unit(benchmark::kMillisecond);

// The ground truth of a frame: 16 bands, each followed in 20 us steps.
void BM_MeasureBlur(benchmark::State& state) {
  const SteadyTurn turn({0.5, 0.3, 0.1});
  const CameraPath path(turn, kStartUs, kStartUs + 200000.0);
  const Pinhole camera{800.0, 320.0, 240.0};
  const FrameTiming timing{kStartUs + 110000.0, 100000.0, 16000.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(MeasureBlur(path, camera, timing, 640, 480, 16).meanPx);
  }
}
BENCHMARK(BM_MeasureBlur)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace findsharp::render
