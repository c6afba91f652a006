// SPDX-License-Identifier: Apache-2.0
// Face crops of each conversion cut from a 4000 x 3000 frame, at face sizes
// from the smallest accepted to the whole frame, with the frame in cache and
// not in cache, beside the per-pixel powf form of the same conversion that
// the gamma table replaces and beside the memory floor of the crop.
//
// Every row times one call on the calling thread's CPU clock (manual time),
// so that the figures are one core's work. A row "not cached" reads a buffer
// several times the last-level cache between calls, outside the timing, and
// then zero-fills the grey buffer as the eye-open pass does. A row "not
// cached, huge pages" does the same with the frame in transparent huge pages
// (madvise), so that its pages' translations cost little: the difference to
// "not cached" is the frame's 4 KB page walks.
//
// Counters of the library rows:
// - floor_us: the bytes the crops must read (the distinct 64-byte lines that
//   hold the sampled bytes of their row pairs) over the streaming read
//   bandwidth measured by this program (BM_StreamingRead's figure);
// - x_floor: the row's time over floor_us;
// - touch_us (rows not cached): one load of each of those lines in the order
//   the crops first need them, after the same eviction, and nothing else;
//   the time that reading this pattern takes on this machine, page walks
//   included (the median of the row's calls);
// - x_touch: the row's time over touch_us;
// - x_powf: the time of the powf row of the same case, run just before it in
//   the same program, over the row's time.
#include <math.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "recording/RecordingLog.h"
#include "support/Cores.h"

namespace findsharp {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr size_t kSlot = 224 * 224;
constexpr int32_t kMaxFaces = 5;
// Several times the last-level cache of the machines this runs on.
constexpr size_t kEvictBytes = size_t{192} << 20;

enum class Conversion { kBin10, kQuad10, kQuad12 };

// Where the frame is when a call starts.
enum class Memory { kCached, kNotCached, kNotCachedHugePages };

const char* NameOf(Memory memory) {
  switch (memory) {
    case Memory::kCached:
      return "cached";
    case Memory::kNotCached:
      return "not_cached";
    case Memory::kNotCachedHugePages:
      return "not_cached_huge_pages";
  }
  return "";
}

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

const char* NameOf(Conversion conversion) {
  switch (conversion) {
    case Conversion::kBin10:
      return "BinRaw10";
    case Conversion::kQuad10:
      return "QuaRaw10";
    case Conversion::kQuad12:
      return "QuaRaw12";
  }
  return "";
}

// A frame's bytes, 2 MB aligned so that huge pages can hold them.
class FrameBytes {
 public:
  FrameBytes(size_t size, bool hugePages)
      : size_(size), bytes_(static_cast<uint8_t*>(std::aligned_alloc(kAlign, Rounded(size)))) {
    if (bytes_ != nullptr && hugePages) {
      hugePages_ = madvise(bytes_.get(), Rounded(size), MADV_HUGEPAGE) == 0;
    }
  }
  bool ok() const { return bytes_ != nullptr; }
  bool hugePages() const { return hugePages_; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t* begin() { return bytes_.get(); }
  uint8_t* end() { return bytes_.get() + size_; }

 private:
  static constexpr size_t kAlign = size_t{2} << 20;
  static size_t Rounded(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  size_t size_;
  std::unique_ptr<uint8_t, Free> bytes_;
  bool hugePages_ = false;
};

// Whether madvise(MADV_HUGEPAGE) can give this process huge pages at all.
bool TransparentHugePagesOn() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string text{std::istreambuf_iterator<char>(setting), {}};
  return !text.empty() && text.find("[never]") == std::string::npos;
}

// Any bytes are a valid packed frame: fill it with a cheap pseudo-random sequence.
FrameBytes MakeFrame(int32_t bits, bool hugePages) {
  FrameBytes frame(static_cast<size_t>(kWidth) * bits / 8 * kHeight, hugePages);
  uint32_t state = 12345u;
  if (!frame.ok()) return frame;
  for (uint8_t& byte : frame) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return frame;
}

struct Faces {
  int32_t count = 0;
  FaceRect rects[kMaxFaces];
  FaceAngle angles[kMaxFaces];
};

// Face sizes of the rows: up to five faces of one size that do not overlap.
struct FaceSize {
  const char* name;
  int32_t width;
  int32_t height;
};
// "no_faces" is the call's own cost: the timing line, and in a row not
// cached, the code and data of the call that the eviction took too.
constexpr FaceSize kFaceSizes[] = {
    {"no_faces", 0, 0}, {"224", 224, 224},         {"600", 600, 600},
    {"900", 900, 900},  {"1333x1500", 1333, 1500}, {"whole_frame", kWidth, kHeight},
};

Faces MakeFaces(const FaceSize& size) {
  Faces faces;
  if (size.width == 0) return faces;
  if (size.width == kWidth && size.height == kHeight) {
    faces.count = 1;
    faces.rects[0] = {0, 0, kWidth - 1, kHeight - 1};
    faces.angles[0] = {0, 0.0f, 0.0f};
    return faces;
  }
  const int32_t small[kMaxFaces][2] = {
      {100, 100}, {1550, 100}, {3000, 100}, {600, 1900}, {2300, 1900}};
  const int32_t large[kMaxFaces][2] = {{0, 0}, {1333, 0}, {2666, 0}, {0, 1500}, {1333, 1500}};
  const auto& origins = size.width > 900 ? large : small;
  faces.count = kMaxFaces;
  for (int32_t i = 0; i < kMaxFaces; ++i) {
    faces.rects[i] = {origins[i][0], origins[i][1], origins[i][0] + size.width - 1,
                      origins[i][1] + size.height - 1};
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

// The bytes of a group that hold a pixel: the high bits, then the low bits.
void BytesOfPixel(int32_t bits, int32_t pixel, int32_t bytes[2]) {
  if (bits == 10) {
    bytes[0] = pixel;
    bytes[1] = 4;
  } else {
    bytes[0] = 3 * (pixel / 2) + pixel % 2;
    bytes[1] = 3 * (pixel / 2) + 2;
  }
}

// Calls visit(y, x, upper, lower) with the upper and lower group of every
// output pixel of every face, in the reference's order.
template <typename Visit>
void ForEachSample(const uint8_t* raw, const Setup& setup, const Faces& faces, Visit&& visit) {
  const int32_t bits = setup.bits;
  const int64_t stride = static_cast<int64_t>(kWidth) * bits / 8;
  const int32_t groupBytes = bits == 10 ? 5 : 6;
  for (int32_t i = 0; i < faces.count; ++i) {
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
        visit(i, y, x, upper, upper + stride);
      }
    }
  }
}

int32_t ReferenceConvert(const uint8_t* raw, const Setup& setup, const Faces& faces,
                         uint8_t* grey) {
  static const float kWeights[4][4] = {{0.2935f, 0.299f, 0.114f, 0.2935f},
                                       {0.299f, 0.2935f, 0.2935f, 0.114f},
                                       {0.114f, 0.2935f, 0.2935f, 0.299f},
                                       {0.2935f, 0.114f, 0.299f, 0.2935f}};
  const float* w = kWeights[setup.bayerPattern % 5];
  const int32_t bits = setup.bits;
  const int32_t leftPixel = setup.quad ? 1 : 2;
  const float reciprocal = 1.0f / static_cast<float>((1 << bits) - 1);
  ForEachSample(
      raw, setup, faces,
      [&](int32_t face, int32_t y, int32_t x, const uint8_t* upper, const uint8_t* lower) {
        const float sum = static_cast<float>(ReadPixel(upper, bits, leftPixel)) * w[0] +
                          static_cast<float>(ReadPixel(upper, bits, leftPixel + 1)) * w[1] +
                          static_cast<float>(ReadPixel(lower, bits, leftPixel)) * w[2] +
                          static_cast<float>(ReadPixel(lower, bits, leftPixel + 1)) * w[3];
        const int32_t luma = static_cast<int32_t>(sum);
        const float g = powf(static_cast<float>(luma) * reciprocal, 0.45454544f) * 255.0f;
        grey[static_cast<size_t>(face) * kSlot + static_cast<size_t>(y) * 224 +
             static_cast<size_t>(x)] = static_cast<uint8_t>(static_cast<int32_t>(g));
      });
  return faces.count;
}

// Every 64-byte line that holds a byte of a sampled pixel, once each, in the
// order the crops first need them.
std::vector<uintptr_t> LinesRead(const uint8_t* raw, const Setup& setup, const Faces& faces) {
  const int32_t leftPixel = setup.quad ? 1 : 2;
  std::vector<uintptr_t> lines;
  ForEachSample(raw, setup, faces,
                [&](int32_t, int32_t, int32_t, const uint8_t* upper, const uint8_t* lower) {
                  for (const uint8_t* group : {upper, lower}) {
                    for (int32_t pixel : {leftPixel, leftPixel + 1}) {
                      int32_t bytes[2];
                      BytesOfPixel(setup.bits, pixel, bytes);
                      for (int32_t b : bytes) {
                        lines.push_back(reinterpret_cast<uintptr_t>(group + b) >> 6);
                      }
                    }
                  }
                });
  std::unordered_set<uintptr_t> seen;
  std::vector<uintptr_t> firstNeeded;
  for (uintptr_t line : lines) {
    if (seen.insert(line).second) firstNeeded.push_back(line);
  }
  return firstNeeded;
}

// One load of each line, independent of each other, so that as many misses
// are in flight as the core allows.
uint64_t TouchLines(const std::vector<uintptr_t>& lines) {
  uint64_t sum = 0;
  for (uintptr_t line : lines) sum += *reinterpret_cast<const volatile uint8_t*>(line << 6);
  return sum;
}

// ---- This machine's streaming read bandwidth and the cache eviction ----

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<uint64_t>& LargeBuffer() {
  static std::vector<uint64_t> buffer = [] {
    std::vector<uint64_t> words(kEvictBytes / sizeof(uint64_t));
    for (size_t i = 0; i < words.size(); ++i) words[i] = i * 0x9E3779B97F4A7C15ull;
    return words;
  }();
  return buffer;
}

// A sequential sum over the whole buffer, four independent sums so that the
// loads, not the additions, set the pace.
uint64_t SumLargeBuffer() {
  const std::vector<uint64_t>& words = LargeBuffer();
  uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (size_t i = 0; i + 4 <= words.size(); i += 4) {
    s0 += words[i];
    s1 += words[i + 1];
    s2 += words[i + 2];
    s3 += words[i + 3];
  }
  return s0 + s1 + s2 + s3;
}

// Bytes per second, the best of a few passes.
double StreamingBandwidth() {
  static const double bandwidth = [] {
    double best = 0.0;
    for (int pass = 0; pass < 5; ++pass) {
      const double start = ThreadSeconds();
      benchmark::DoNotOptimize(SumLargeBuffer());
      const double seconds = ThreadSeconds() - start;
      best = std::max(best, static_cast<double>(kEvictBytes) / seconds);
    }
    return best;
  }();
  return bandwidth;
}

void BM_StreamingRead(benchmark::State& state) {
  SumLargeBuffer();
  for (auto _ : state) {
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(SumLargeBuffer());
    state.SetIterationTime(ThreadSeconds() - start);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kEvictBytes));
  state.counters["best_GBps"] = StreamingBandwidth() * 1e-9;
}

// ---- The rows ----

using CaseKey = std::tuple<Conversion, int32_t, Memory>;
std::map<CaseKey, double>& PowfSeconds() {
  static std::map<CaseKey, double> seconds;
  return seconds;
}

void Run(benchmark::State& state, Conversion conversion, int32_t sizeIndex, Memory memory,
         bool reference) {
  const bool cached = memory == Memory::kCached;
  const bool hugePages = memory == Memory::kNotCachedHugePages;
  if (hugePages && !TransparentHugePagesOn()) {
    state.SkipWithError("transparent huge pages are off on this machine");
    return;
  }
  const Setup setup = SetupOf(conversion);
  const FrameBytes frame = MakeFrame(setup.bits, hugePages);
  if (!frame.ok() || (hugePages && !frame.hugePages())) {
    state.SkipWithError("no memory for the frame, or madvise refused huge pages");
    return;
  }
  const Faces faces = MakeFaces(kFaceSizes[sizeIndex]);
  test::Cores cores;
  std::vector<uint8_t> grey(kMaxFaces * kSlot, 0);
  std::vector<uint8_t> expected(kMaxFaces * kSlot, 0);
  const auto library = [&] {
    return cores.RawDataPreProcess(frame.data(), kWidth, kHeight, setup.bits, setup.bayerPattern,
                                   faces.count, faces.rects, faces.angles, grey.data());
  };
  // Same bytes, or the comparison means nothing.
  ReferenceConvert(frame.data(), setup, faces, expected.data());
  if (library() != faces.count || grey != expected) {
    state.SkipWithError("library crops differ from the per-pixel powf reference");
    return;
  }
  if (!cached) LargeBuffer();
  double total = 0.0;
  int64_t calls = 0;
  for (auto _ : state) {
    if (!cached) {
      benchmark::DoNotOptimize(SumLargeBuffer());
      // Only the frame leaves the cache: the eye-open pass hands the
      // conversion a grey buffer that it has just zero-filled.
      std::fill(grey.begin(), grey.end(), uint8_t{0});
      benchmark::ClobberMemory();
    }
    const double start = ThreadSeconds();
    const int32_t count =
        reference ? ReferenceConvert(frame.data(), setup, faces, grey.data()) : library();
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(grey.data());
    benchmark::ClobberMemory();
    const double seconds = ThreadSeconds() - start;
    state.SetIterationTime(seconds);
    total += seconds;
    // The recording log keeps every [ALGOTIME] line; keep it small.
    if ((++calls & 1023) == 0) test::ClearLog();
  }
  test::ClearLog();
  state.SetItemsProcessed(state.iterations() * faces.count);
  const double mean = total / static_cast<double>(state.iterations());
  const CaseKey key{conversion, sizeIndex, memory};
  if (reference) {
    PowfSeconds()[key] = mean;
    return;
  }
  const std::vector<uintptr_t> lines = LinesRead(frame.data(), setup, faces);
  const double floor = static_cast<double>(lines.size()) * 64.0 / StreamingBandwidth();
  state.counters["floor_us"] = floor * 1e6;
  if (floor > 0.0) state.counters["x_floor"] = mean / floor;
  if (!cached && !lines.empty()) {
    std::vector<double> touches;
    for (int pass = 0; pass < 15; ++pass) {
      benchmark::DoNotOptimize(SumLargeBuffer());
      const double start = ThreadSeconds();
      benchmark::DoNotOptimize(TouchLines(lines));
      touches.push_back(ThreadSeconds() - start);
    }
    std::nth_element(touches.begin(), touches.begin() + 7, touches.end());
    const double touch = touches[7];
    state.counters["touch_us"] = touch * 1e6;
    if (touch > 0.0) state.counters["x_touch"] = mean / touch;
  }
  const auto powf = PowfSeconds().find(key);
  if (powf != PowfSeconds().end() && faces.count > 0) {
    state.counters["x_powf"] = powf->second / mean;
  }
}

void RegisterRows() {
  benchmark::RegisterBenchmark("BM_StreamingRead", BM_StreamingRead)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  for (Conversion conversion : {Conversion::kBin10, Conversion::kQuad10, Conversion::kQuad12}) {
    for (int32_t size = 0; size < static_cast<int32_t>(std::size(kFaceSizes)); ++size) {
      for (Memory memory : {Memory::kCached, Memory::kNotCached, Memory::kNotCachedHugePages}) {
        for (bool reference : {true, false}) {
          const std::string name = std::string("BM_") + NameOf(conversion) +
                                   (reference ? "_PerPixelPowf" : "") + "/" +
                                   kFaceSizes[size].name + "/" + NameOf(memory);
          auto* row = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            Run(state, conversion, size, memory, reference);
          });
          row->UseManualTime()->Unit(benchmark::kMicrosecond);
          // Each call not in cache first reads the whole eviction buffer.
          if (memory != Memory::kCached) row->Iterations(reference ? 10 : 40);
        }
      }
    }
  }
}

const int kRegistered = (RegisterRows(), 0);

}  // namespace
}  // namespace findsharp
