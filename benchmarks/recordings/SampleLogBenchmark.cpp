// SPDX-License-Identifier: Apache-2.0
// Reading recorded gyro logs: rows per second through the reader and the
// frame windows, and the process's peak memory after reading, which stays
// that of one line plus the kept samples however long the log is.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "recordings/SampleLog.h"
#include "recordings/SampleWindows.h"

namespace {

using namespace findsharp::recordings;

// A 1 kHz IMU text log of the given number of rows, written once per size.
std::string TextLog(int64_t rows) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("findsharp-bench-" + std::to_string(rows) + ".gcsv"))
                               .string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path);
  out << "GYROFLOW IMU LOG\nversion,1.1\norientation,yXz\ntscale,0.001\ngscale,0.00122173047\n"
         "t,gx,gy,gz,ax,ay,az\n";
  for (int64_t t = 0; t < rows; ++t) {
    out << t << ',' << (t * 37) % 2001 - 1000 << ',' << (t * 53) % 1001 - 500 << ','
        << (t * 11) % 401 - 200 << ",10,-20,4096\n";
  }
  return path;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ReadTextLogIntoTenFrames(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::string path = TextLog(rows);
  std::vector<TimeWindow> windows;
  for (int i = 0; i < 10; ++i) {
    const int64_t start = (rows / 2 + i * 33) * 1000;
    windows.push_back({start - 30000, start + 50000});
  }
  for (auto _ : state) {
    SampleLogReader reader(path, {});
    SampleWindows kept(windows, 1000000);
    SensorSample sample{};
    while (reader.Next(&sample)) kept.Add(sample);
    benchmark::DoNotOptimize(kept.samples(0).size());
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["peak_kB"] = static_cast<double>(PeakKilobytes());
}
BENCHMARK(BM_ReadTextLogIntoTenFrames)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
