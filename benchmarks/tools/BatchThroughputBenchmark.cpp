// SPDX-License-Identifier: Apache-2.0
// Bursts per second of `findsharp select` with many bursts: 10-frame bursts
// with about 1000 gyro samples per frame through the first pass, each in its
// own library handle, with the tool's whole report per burst (coverage and
// JSON document included), on 1 to N workers. Linear scaling gives
// burstsPerSecondPerWorker equal to the one-worker figure.
//
//   build/release/benchmarks/tools/batch_throughput_benchmark
#include <sys/resource.h>

#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "batch/BatchRunner.h"
#include "report/LibraryCommand.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

constexpr int kDistinctBursts = 16;
constexpr size_t kSamplesPerFrame = 1000;

struct Bursts {
  std::vector<Burst> bursts;
  size_t gyroSamples = 0;
};

const Bursts& TheBursts() {
  static const Bursts made = [] {
    SynthSettings settings;
    settings.frames = 10;
    settings.camera.cameraID = 2.0f;  // the ultra-wide camera: gyro only
    settings.shake.tremorRadPerS = 0.02;
    settings.tuningPath = std::string(FINDSHARP_EXAMPLES) + "/tuning.xml";
    // Rate for about kSamplesPerFrame samples in a frame's window.
    settings.gyroHz = 20000.0;
    const size_t first = SynthesizeBurst(settings).frames[0].gyro.size();
    settings.gyroHz *= static_cast<double>(kSamplesPerFrame) / static_cast<double>(first);
    Bursts result;
    for (int i = 0; i < kDistinctBursts; ++i) {
      settings.shake.seed = static_cast<uint64_t>(i + 1);
      result.bursts.push_back(SynthesizeBurst(settings));
      result.bursts.back().manifestPath = "burst" + std::to_string(i);
    }
    result.gyroSamples = result.bursts[0].frames[0].gyro.size();
    LibraryCommandOptions options;
    StartLibrary(options, true);  // the library's log goes nowhere, as in a batch run
    return result;
  }();
  return made;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void BM_SelectManyBursts(benchmark::State& state) {
  const Bursts& made = TheBursts();
  const unsigned workers = static_cast<unsigned>(state.range(0));
  const size_t bursts = 8 * static_cast<size_t>(workers);
  const LibraryCommandOptions options;
  size_t chosen = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    RunInOrder(
        bursts, workers,
        [&](size_t i) {
          return SelectBurstDocument(made.bursts[i % made.bursts.size()], options, true).document;
        },
        [&](size_t, OrderedJson line) { chosen += line["chosenFrame"].is_null() ? 0 : 1; },
        [](size_t) {});
  }
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  benchmark::DoNotOptimize(chosen);
  const double total = static_cast<double>(bursts) * static_cast<double>(state.iterations());
  state.counters["bursts/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["bursts/s/worker"] =
      benchmark::Counter(total / workers, benchmark::Counter::kIsRate);
  // CPU of all threads per burst: it stays flat when the workers do not
  // hold each other up, whatever else the machine runs.
  state.counters["cpuMsPerBurst"] = 1000.0 * cpu / total;
  state.counters["gyroSamplesPerFrame"] = static_cast<double>(made.gyroSamples);
}

void WorkerCounts(benchmark::internal::Benchmark* benchmark) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned workers : {1u, 2u, 4u, 8u}) {
    if (workers <= cores) benchmark->Arg(workers);
  }
  if (cores != 1 && cores != 2 && cores != 4 && cores != 8) benchmark->Arg(cores);
}

// The same pool with a fixed piece of arithmetic per job instead of a burst:
// what the machine gives to N threads right now, as the yardstick for the
// scaling above on a machine shared with other work.
void BM_ArithmeticReference(benchmark::State& state) {
  const unsigned workers = static_cast<unsigned>(state.range(0));
  const size_t jobs = 8 * static_cast<size_t>(workers);
  for (auto _ : state) {
    RunInOrder(
        jobs, workers,
        [](size_t i) {
          double x = static_cast<double>(i);
          for (int k = 0; k < 2000000; ++k) x = x * 1.0000001 + 1e-9;
          return OrderedJson(x);
        },
        [](size_t, OrderedJson value) { benchmark::DoNotOptimize(value); }, [](size_t) {});
  }
  const double total = static_cast<double>(jobs) * static_cast<double>(state.iterations());
  state.counters["jobs/s/worker"] =
      benchmark::Counter(total / workers, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ArithmeticReference)
    ->Apply(WorkerCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectManyBursts)->Apply(WorkerCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace findsharp::tool
