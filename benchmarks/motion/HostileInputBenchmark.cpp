// SPDX-License-Identifier: Apache-2.0
// One second-pass call through the exported function, on inputs that a
// device can hand over: timestamps out of order in several ways, huge
// readouts and frames, many samples. Each hostile case is measured beside the
// normal case of the same sample count and grid size, so that the ratio of
// the two is the cost that the input adds (docs/performance.md has the
// table).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <findsharpframe/findsharpframe.h>

#include "BenchmarkFrame.h"

namespace {

enum Order : int64_t {
  kInOrder,
  kOneSwappedPair,
  kReversed,
  kRandomOrder,
  kOneFarSample,  // in order but for one sample far in the future
};

const char* OrderName(int64_t order) {
  switch (order) {
    case kInOrder:
      return "in_order";
    case kOneSwappedPair:
      return "swapped_pair";
    case kReversed:
      return "reversed";
    case kRandomOrder:
      return "random_order";
    case kOneFarSample:
      return "one_far_sample";
  }
  return "?";
}

// A tuning file with one entry for the benchmark's camera: OIS in both axes,
// 160-pixel bands and slices.
const std::string& TuningPath() {
  static const std::string path = [] {
    std::string name = "/tmp/findsharp_hostile_benchmark_" + std::to_string(getpid()) + ".xml";
    FILE* file = std::fopen(name.c_str(), "w");
    if (file != nullptr) {
      std::fputs(
          "<Config><Full_of_view_Params>"
          "<param0>0 0 0 0.3 -0.4 -1320 -161 3000 160 2 icm426 main</param0>"
          "</Full_of_view_Params><QP_XML_BestFrame_PARAMS><lamda>1.25</lamda>"
          "</QP_XML_BestFrame_PARAMS></Config>\n",
          file);
      std::fclose(file);
    }
    return name;
  }();
  return path;
}

// A benchmark frame whose samples are then put in the given order.
struct HostileFrame : findsharp::benchmarks::BenchmarkFrame {
  HostileFrame(int32_t num, Order order, int32_t imageH, float readoutTimeUs)
      : BenchmarkFrame(num, imageH, readoutTimeUs) {
    std::mt19937 random(static_cast<uint32_t>(num));
    for (std::vector<SensorSample>* samples : {&gyroOriginal, &oisOriginal}) {
      switch (order) {
        case kInOrder:
          break;
        case kOneSwappedPair:
          std::swap((*samples)[samples->size() / 2], (*samples)[samples->size() / 2 + 1]);
          break;
        case kReversed:
          std::reverse(samples->begin(), samples->end());
          break;
        case kRandomOrder:
          std::shuffle(samples->begin(), samples->end(), random);
          break;
        case kOneFarSample:
          (*samples)[samples->size() / 3].timestampUs =
              findsharp::benchmarks::kFrameTimeUs + 50000000;
          break;
      }
    }
    Restore();
  }
};

// Arguments: order, samples, image height, readout in microseconds.
void BM_SecondPass(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(0));
  HostileFrame frame(static_cast<int32_t>(state.range(1)), order,
                     static_cast<int32_t>(state.range(2)), static_cast<float>(state.range(3)));
  void* handle = nullptr;
  if (FindsharpframeInit(&handle, nullptr, 0) != 1) {
    state.SkipWithError("FindsharpframeInit refused");
    return;
  }
  const std::string& tuning = TuningPath();
  FindSharpProcessInput input{tuning.c_str(), &frame.image, &frame.gyroInfo, &frame.oisInfo};
  FindSharpProcessOutput output{};
  FindSharpProcessParam param{&input, &output};
  for (auto _ : state) {
    state.PauseTiming();
    frame.Restore();
    state.ResumeTiming();
    benchmark::DoNotOptimize(FindsharpframeProcessSencond(handle, &param));
    benchmark::DoNotOptimize(output.angularVelocity);
  }
  state.SetLabel(OrderName(order));
  FindsharpframeDeinit(&handle);
}

void HostileCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"order", "samples", "height", "readout"});
  for (int64_t samples : {1000, 8000, 65536}) {
    for (int64_t order : {kInOrder, kOneSwappedPair, kReversed, kRandomOrder, kOneFarSample}) {
      benchmark->Args({order, samples, 3000, 30000});
    }
  }
  // A readout far beyond the samples: most cells are outside every pair.
  for (int64_t order : {kInOrder, kOneSwappedPair}) {
    benchmark->Args({order, 8000, 3000, 1000000000});
  }
  // A frame of 300,000 rows: 1,875 bands of 26 cells.
  for (int64_t order : {kInOrder, kOneSwappedPair, kRandomOrder}) {
    benchmark->Args({order, 8000, 300000, 30000});
  }
}
BENCHMARK(BM_SecondPass)->Apply(HostileCases)->Unit(benchmark::kMicrosecond);

}  // namespace
