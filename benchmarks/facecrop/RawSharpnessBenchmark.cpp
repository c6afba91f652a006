// SPDX-License-Identifier: Apache-2.0
// Cost of the green gradient energy of one 12-megapixel frame (4000 x 3000,
// packed 10 and 12 bits), over its centre and over two crop-size faces:
// what rankMode 2 adds to each frame of the eye-open pass. The frame is a
// texture of pseudo-random codes, read in cache and after the caches were
// flushed by a buffer several times their size (outside the timing).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "eyeopen/RawSharpness.h"

namespace findsharp {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

std::vector<uint8_t> Frame(int32_t bits) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * bits / 8 * kHeight);
  uint32_t state = 12345u;
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

void Flush(std::vector<uint8_t>& buffer) {
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<uint8_t>(buffer[i] + 1);
  benchmark::ClobberMemory();
}

// range(0): bits; range(1): 0 the centre, 2 two faces of 600 x 600; range(2):
// 1 to flush the caches before each call.
void BM_MeasureGreenGradient(benchmark::State& state) {
  const int32_t bits = static_cast<int32_t>(state.range(0));
  const int32_t faceNum = static_cast<int32_t>(state.range(1));
  const bool flush = state.range(2) != 0;
  const std::vector<uint8_t> frame = Frame(bits);
  std::vector<uint8_t> flusher(flush ? 256u << 20 : 0);
  const FaceRect faces[2] = {{1000, 800, 1599, 1399}, {2400, 900, 2999, 1499}};
  uint64_t measure = 0;
  GreenGradient detail;
  for (auto _ : state) {
    if (flush) {
      state.PauseTiming();
      Flush(flusher);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(MeasureGreenGradient(frame.data(), kWidth, kHeight, bits, 1, faces,
                                                  faceNum, &measure, &detail));
    benchmark::DoNotOptimize(measure);
  }
  state.counters["differences"] = static_cast<double>(detail.differences);
  state.counters["row_step"] = detail.rowStep;
}
BENCHMARK(BM_MeasureGreenGradient)
    ->ArgNames({"bits", "faces", "flushed"})
    ->Args({10, 0, 0})
    ->Args({12, 0, 0})
    ->Args({10, 2, 0})
    ->Args({10, 0, 1})
    ->Args({12, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace findsharp
