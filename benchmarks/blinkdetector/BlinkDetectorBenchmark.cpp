// SPDX-License-Identifier: Apache-2.0
// The reference blink detector through its exported process call, as the
// library calls it: one crop of each kind, and a frame of five faces. The
// detector runs on the calling thread only, so the times are those of one
// core.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "eyeopen/BlinkDetector.h"

namespace findsharp {
namespace {

// Times the blink detector module by loading it once, feeding it crops read from image files and
// calling its process function in a loop. RunProcess does the timing for both benchmarks; they
// differ only in the crops they pass. The detector is shared by all runs, and loading it and
// reading the files happen outside the timed loop. Any set-up failure aborts the program, so no
// times are reported for a detector that did not start.
struct Detector {
  Detector() {
    void* library = dlopen(FINDSHARP_BLINK_MODULE, RTLD_NOW);
    if (library == nullptr) {
      std::fprintf(stderr, "cannot open %s: %s\n", FINDSHARP_BLINK_MODULE, dlerror());
      std::abort();
    }
    auto init = reinterpret_cast<BlinkInitFunction>(dlsym(library, kBlinkInitSymbol));
    process = reinterpret_cast<BlinkProcessFunction>(dlsym(library, kBlinkProcessSymbol));
    BlinkInitParam param{};
    param.pAllocator = &allocator;
    if (init == nullptr || process == nullptr ||
        init(&instance, &param, static_cast<int32_t>(sizeof(param))) != 0) {
      std::fprintf(stderr, "the detector did not start\n");
      std::abort();
    }
  }
  // A member rather than a local of the constructor, so the address handed to init stays valid for
  // as long as the instance does.
  FindSharpAllocator allocator{};
  BlinkProcessFunction process = nullptr;
  void* instance = nullptr;
};

// The static is built on the first call only, so later benchmarks reuse the same loaded library
// and instance.
Detector& TheDetector() {
  static Detector detector;
  return detector;
}

std::vector<uint8_t> Fixture(const char* name) {
  const std::string path = std::string(FINDSHARP_BLINK_FIXTURES) + "/" + name + ".png";
  const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
  // An unreadable file gives an empty image with a total of 0, so this one test catches both a
  // missing file and a crop of the wrong size.
  if (image.total() != static_cast<size_t>(kBlinkCropBytes)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  return std::vector<uint8_t>(image.data, image.data + kBlinkCropBytes);
}

void RunProcess(benchmark::State& state, std::vector<uint8_t> crops) {
  Detector& detector = TheDetector();
  // The crops lie back to back in one buffer, so its length gives their number: five fixtures make
  // five times kBlinkCropBytes and a count of 5.
  const int32_t count = static_cast<int32_t>(crops.size() / kBlinkCropBytes);
  BlinkResult results[kBlinkMaxResults] = {};
  uint8_t workBlock[kBlinkWorkBlockBytes] = {};
  BlinkImage image{crops.data(),        static_cast<int64_t>(crops.size()),
                   kBlinkCropSide,      kBlinkCropSide,
                   kBlinkCropSide,      kBlinkCropSide,
                   kBlinkImageChannels, kBlinkImageFormat};
  BlinkProcessParam param{};
  param.results = results;
  param.workBlock = workBlock;
  param.image = &image;
  param.cropCount = count;
  // Each iteration reuses the same crops, results and work block, so no allocation of this
  // benchmark's own is timed.
  for (auto _ : state) {
    const int32_t rc =
        detector.process(detector.instance, &param, static_cast<int32_t>(sizeof(param)));
    // Keeps the compiler from dropping the results as unused.
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(results[0].eyeState);
  }
  // Crops per second; a crop takes its inverse.
  state.counters["crops"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OneCrop(benchmark::State& state, const char* fixture) {
  RunProcess(state, Fixture(fixture));
}
// The second argument only names the run; the third is the fixture's file name without its
// extension.
BENCHMARK_CAPTURE(BM_OneCrop, open, "open_roll0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneCrop, shut, "shut_roll0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneCrop, nonface, "nonface")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneCrop, noise, "noise")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneCrop, black, "black")->Unit(benchmark::kMillisecond);

// A frame of five faces, as a group photograph gives: two open, three shut.
void BM_FiveCropFrame(benchmark::State& state) {
  std::vector<uint8_t> crops;
  // The crops are joined in this order before timing starts, so one process call handles all five.
  for (const char* name :
       {"open_roll0", "shut_roll0", "open_quad12", "shut_quad12", "shut_roll2"}) {
    const std::vector<uint8_t> crop = Fixture(name);
    crops.insert(crops.end(), crop.begin(), crop.end());
  }
  RunProcess(state, crops);
}
BENCHMARK(BM_FiveCropFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace findsharp
