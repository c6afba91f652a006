// Five 600 x 600 faces cut from a 4000 x 3000 frame by each conversion, beside
// the per-pixel powf form of the same conversion that the gamma table replaces.
#include <math.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "handle/FrameSelectHandle.h"
#include "recording/RecordingLog.h"

namespace findsharp {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int32_t kFaces = 5;
constexpr size_t kSlot = 224 * 224;

enum class Conversion { kBin10, kQuad10, kQuad12 };

struct Setup {
  int32_t bits;
  int32_t bayerPattern;
  bool quad;
};

Setup SetupOf(Conversion conversion) {
  switch (conversion) {
    case Conversion::kBin10:
      return {10, 1, false};
    case Conversion::kQuad10:
      return {10, 6, true};
    case Conversion::kQuad12:
      return {12, 6, true};
  }
  return {10, 1, false};
}

// Any bytes are a valid packed frame: fill it with a cheap pseudo-random sequence.
std::vector<uint8_t> MakeFrame(int32_t bits) {
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * bits / 8 * kHeight);
  uint32_t state = 12345u;
  for (uint8_t& byte : frame) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return frame;
}

struct Faces {
  FaceRect rects[kFaces];
  FaceAngle angles[kFaces];
};

Faces MakeFaces() {
  Faces faces;
  const int32_t origins[kFaces][2] = {
      {100, 100}, {1700, 400}, {3300, 200}, {600, 2300}, {2800, 2300}};
  for (int32_t i = 0; i < kFaces; ++i) {
    faces.rects[i] = {origins[i][0], origins[i][1], origins[i][0] + 599, origins[i][1] + 599};
    faces.angles[i] = {0, 0.0f, 0.0f};
  }
  return faces;
}

// ---- The reference: every step per output pixel, powf included ----

int32_t ReadPixel(const uint8_t* group, int32_t bits, int32_t pixel) {
  if (bits == 10) return (group[pixel] << 2) | ((group[4] >> (6 - 2 * pixel)) & 3);
  const uint8_t* half = group + 3 * (pixel / 2);
  return (half[pixel % 2] << 4) | (pixel % 2 == 0 ? half[2] >> 4 : half[2] & 0xF);
}

int32_t ReferenceConvert(const uint8_t* raw, const Setup& setup, const Faces& faces,
                         uint8_t* grey) {
  static const float kWeights[4][4] = {{0.2935f, 0.299f, 0.114f, 0.2935f},
                                       {0.299f, 0.2935f, 0.2935f, 0.114f},
                                       {0.114f, 0.2935f, 0.2935f, 0.299f},
                                       {0.2935f, 0.114f, 0.299f, 0.2935f}};
  const float* w = kWeights[setup.bayerPattern % 5];
  const int32_t bits = setup.bits;
  const int64_t stride = static_cast<int64_t>(kWidth) * bits / 8;
  const int32_t groupBytes = bits == 10 ? 5 : 6;
  const int32_t leftPixel = setup.quad ? 1 : 2;
  const float reciprocal = 1.0f / static_cast<float>((1 << bits) - 1);
  int32_t accepted = 0;
  for (int32_t i = 0; i < kFaces; ++i) {
    const FaceRect& face = faces.rects[i];
    const int64_t left = (face.left + 1) & ~1, top = (face.top + 1) & ~1;
    const int64_t right = ((face.right < kWidth ? face.right : kWidth) + 1) / 2 * 2 - 1;
    const int64_t bottom = ((face.bottom < kHeight ? face.bottom : kHeight) + 1) / 2 * 2 - 1;
    const int64_t rectW = right - left + 1, rectH = bottom - top + 1;
    const float fy = static_cast<float>(rectH) * 0.004464286f;
    int64_t leftByte;
    float fx;
    if (!setup.quad) {
      leftByte = left * bits / 8;
      fx = (static_cast<float>(bits) * 0.125f) * (static_cast<float>(rectW) * 0.004464286f);
    } else if (bits == 10) {
      leftByte = left * 5 / 4;
      fx = static_cast<float>(rectW) * 0.0055803573f;
    } else {
      leftByte = left * 3 / 2;
      fx = static_cast<float>(rectW) * 0.0066964291f;
    }
    uint8_t* slot = grey + static_cast<size_t>(accepted) * kSlot;
    for (int32_t y = 0; y < 224; ++y) {
      for (int32_t x = 0; x < 224; ++x) {
        int64_t row =
            static_cast<int64_t>(roundf(static_cast<float>(top) + static_cast<float>(y) * fy));
        if (row > kHeight - 1) row = kHeight - 1;
        row &= ~int64_t{3};
        int64_t p =
            static_cast<int64_t>(roundf(static_cast<float>(leftByte) + static_cast<float>(x) * fx));
        if (p > stride - 1) p = stride - 1;
        p -= p % groupBytes;
        const uint8_t* upper = raw + row * stride + p;
        const uint8_t* lower = upper + stride;
        const float sum = static_cast<float>(ReadPixel(upper, bits, leftPixel)) * w[0] +
                          static_cast<float>(ReadPixel(upper, bits, leftPixel + 1)) * w[1] +
                          static_cast<float>(ReadPixel(lower, bits, leftPixel)) * w[2] +
                          static_cast<float>(ReadPixel(lower, bits, leftPixel + 1)) * w[3];
        const int32_t luma = static_cast<int32_t>(sum);
        const float g = powf(static_cast<float>(luma) * reciprocal, 0.45454544f) * 255.0f;
        slot[y * 224 + x] = static_cast<uint8_t>(static_cast<int32_t>(g));
      }
    }
    ++accepted;
  }
  return accepted;
}

int32_t LibraryConvert(FrameSelectHandle& handle, const uint8_t* raw, const Setup& setup,
                       const Faces& faces, uint8_t* grey) {
  return handle.RawDataPreProcess(raw, kWidth, kHeight, setup.bits, setup.bayerPattern, kFaces,
                                  faces.rects, faces.angles, grey);
}

void Run(benchmark::State& state, Conversion conversion, bool reference) {
  const Setup setup = SetupOf(conversion);
  const std::vector<uint8_t> frame = MakeFrame(setup.bits);
  const Faces faces = MakeFaces();
  FrameSelectHandle handle;
  std::vector<uint8_t> grey(kFaces * kSlot, 0);
  std::vector<uint8_t> expected(kFaces * kSlot, 0);
  // Same bytes, or the comparison means nothing.
  ReferenceConvert(frame.data(), setup, faces, expected.data());
  if (LibraryConvert(handle, frame.data(), setup, faces, grey.data()) != kFaces ||
      grey != expected) {
    state.SkipWithError("library crops differ from the per-pixel powf reference");
    return;
  }
  int64_t calls = 0;
  for (auto _ : state) {
    const int32_t count = reference
                              ? ReferenceConvert(frame.data(), setup, faces, grey.data())
                              : LibraryConvert(handle, frame.data(), setup, faces, grey.data());
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(grey.data());
    benchmark::ClobberMemory();
    // The recording log keeps every [ALGOTIME] line; keep it small.
    if ((++calls & 1023) == 0) test::ClearLog();
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
  test::ClearLog();
}

void BM_BinRaw10(benchmark::State& state) { Run(state, Conversion::kBin10, false); }
void BM_BinRaw10_PerPixelPowf(benchmark::State& state) { Run(state, Conversion::kBin10, true); }
void BM_QuaRaw10(benchmark::State& state) { Run(state, Conversion::kQuad10, false); }
void BM_QuaRaw10_PerPixelPowf(benchmark::State& state) { Run(state, Conversion::kQuad10, true); }
void BM_QuaRaw12(benchmark::State& state) { Run(state, Conversion::kQuad12, false); }
void BM_QuaRaw12_PerPixelPowf(benchmark::State& state) { Run(state, Conversion::kQuad12, true); }

BENCHMARK(BM_BinRaw10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinRaw10_PerPixelPowf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuaRaw10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuaRaw10_PerPixelPowf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuaRaw12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuaRaw12_PerPixelPowf)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace findsharp
