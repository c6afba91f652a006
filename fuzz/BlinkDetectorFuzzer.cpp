// SPDX-License-Identifier: Apache-2.0
// The reference blink detector's process call with records drawn from the
// input: a crop count from -2 to 14, one field of the records spoiled or
// none, and crop bytes tiled from the rest of the input. The crop buffer
// holds exactly the bytes that both the count and the byte count allow, so a
// detector that trusted either one alone would read past it. Checks besides
// the sanitizers: a call succeeds exactly when the records are well formed;
// a refused call writes no result entry; a successful one writes entries 0 to
// count - 1 only, each with state 0 or 1 and eye boxes inside the crop.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "eyeopen/BlinkDetector.h"
#include "support/FuzzSupport.h"

extern "C" int32_t FaceAttributeBlinkInit(void** instanceSlot, findsharp::BlinkInitParam* param,
                                          int32_t paramSize);
extern "C" int32_t FaceAttributeBlinkProcess(void* instance, findsharp::BlinkProcessParam* param,
                                             int32_t paramSize);

namespace findsharp::fuzz {
namespace {

constexpr uint8_t kGuard = 0xc3;
constexpr int32_t kProcessSize = static_cast<int32_t>(sizeof(BlinkProcessParam));

void* Instance() {
  static void* instance = [] {
    static FindSharpAllocator allocator{};
    BlinkInitParam param{};
    param.pAllocator = &allocator;
    void* made = nullptr;
    if (FaceAttributeBlinkInit(&made, &param, static_cast<int32_t>(sizeof(param))) != 0) {
      Fail("the reference detector did not initialise");
    }
    return made;
  }();
  return instance;
}

enum class Spoil : uint8_t {
  kNone,
  kParamSize,
  kNullParam,
  kNullResults,
  kNullImage,
  kNullCrops,
  kCropBytes,
  kWidth,
  kHeight,
  kStrideWidth,
  kStrideHeight,
  kChannels,
  kFormat,
  kCount,
};

void CheckEntry(const BlinkResult& result, int32_t index) {
  if (result.eyeState != 0 && result.eyeState != kBlinkEyesOpen) {
    Fail("entry %d has state %d", index, result.eyeState);
  }
  int32_t eyesFound = 0;
  int16_t boxes[2][4];
  std::memcpy(&eyesFound, result.detail, sizeof(eyesFound));
  std::memcpy(boxes, result.detail + 4, sizeof(boxes));
  // Eyes seen, open or shut: none to two, and both for a face with its eyes
  // open.
  if (eyesFound < 0 || eyesFound > 2 || (result.eyeState == kBlinkEyesOpen && eyesFound != 2)) {
    Fail("entry %d: %d eyes found, state %d", index, eyesFound, result.eyeState);
  }
  for (const auto& box : boxes) {
    if (box[0] < 0 || box[1] < 0 || box[2] < 0 || box[3] < 0 || box[0] + box[2] > kBlinkCropSide ||
        box[1] + box[3] > kBlinkCropSide) {
      Fail("entry %d: eye box %d,%d %dx%d outside the crop", index, box[0], box[1], box[2], box[3]);
    }
  }
}

}  // namespace
}  // namespace findsharp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp;
  using namespace findsharp::fuzz;
  FuzzedDataProvider input(data, size);
  const int32_t count = input.ConsumeIntegralInRange<int32_t>(-2, kBlinkMaxResults + 2);
  const auto spoil = static_cast<Spoil>(
      input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(Spoil::kCount) * 2) %
      static_cast<uint8_t>(Spoil::kCount));
  const int32_t value = input.ConsumeIntegral<int32_t>();
  const std::vector<uint8_t> pattern = input.ConsumeRemainingBytes<uint8_t>();

  BlinkImage image{};
  image.cropBytes = int64_t{kBlinkCropBytes} * count;
  image.width = image.height = image.strideWidth = image.strideHeight = kBlinkCropSide;
  image.channels = kBlinkImageChannels;
  image.format = kBlinkImageFormat;
  int32_t paramSize = kProcessSize;
  bool nullParam = false;
  bool nullResults = false;
  bool nullImage = false;
  bool nullCrops = false;
  switch (spoil) {
    case Spoil::kNone:
      break;
    case Spoil::kParamSize:
      paramSize = value;
      break;
    case Spoil::kNullParam:
      nullParam = true;
      break;
    case Spoil::kNullResults:
      nullResults = true;
      break;
    case Spoil::kNullImage:
      nullImage = true;
      break;
    case Spoil::kNullCrops:
      nullCrops = true;
      break;
    case Spoil::kCropBytes:
      image.cropBytes = value;
      break;
    case Spoil::kWidth:
      image.width = value;
      break;
    case Spoil::kHeight:
      image.height = value;
      break;
    case Spoil::kStrideWidth:
      image.strideWidth = value;
      break;
    case Spoil::kStrideHeight:
      image.strideHeight = value;
      break;
    case Spoil::kChannels:
      image.channels = value;
      break;
    case Spoil::kFormat:
      image.format = value;
      break;
    case Spoil::kCount:
      break;
  }
  const bool wellFormed =
      paramSize == kProcessSize && !nullParam && !nullResults && !nullImage && !nullCrops &&
      count >= 1 && count <= kBlinkMaxResults &&
      image.cropBytes == int64_t{kBlinkCropBytes} * count && image.width == kBlinkCropSide &&
      image.height == kBlinkCropSide && image.strideWidth == kBlinkCropSide &&
      image.strideHeight == kBlinkCropSide && image.channels == kBlinkImageChannels &&
      image.format == kBlinkImageFormat;

  // Only the bytes that both counts allow, and at least one so that the
  // buffer has an address of its own.
  const int64_t held = std::max<int64_t>(
      1, std::min<int64_t>(std::max<int64_t>(image.cropBytes, 0),
                           int64_t{kBlinkCropBytes} * std::clamp(count, 0, kBlinkMaxResults)));
  std::vector<uint8_t> crops(static_cast<size_t>(held));
  for (size_t i = 0; i < crops.size(); ++i) {
    crops[i] = pattern.empty() ? 0 : pattern[i % pattern.size()];
  }
  image.crops = nullCrops ? nullptr : crops.data();

  BlinkResult results[kBlinkMaxResults];
  std::memset(results, kGuard, sizeof(results));
  uint8_t workBlock[kBlinkWorkBlockBytes] = {};
  BlinkProcessParam param{};
  param.results = nullResults ? nullptr : results;
  param.workBlock = workBlock;
  param.image = nullImage ? nullptr : &image;
  param.cropCount = count;
  param.frameNo = value;

  const int32_t rc = FaceAttributeBlinkProcess(Instance(), nullParam ? nullptr : &param, paramSize);
  Note("count %d, spoil %d, value %d: result %d (well formed: %d)\n", count,
       static_cast<int>(spoil), value, rc, wellFormed);
  if ((rc == 0) != wellFormed) {
    Fail("the call returned %d for %s records", rc, wellFormed ? "well-formed" : "malformed");
  }
  const int32_t written = rc == 0 ? count : 0;
  for (int32_t i = 0; i < written; ++i) CheckEntry(results[i], i);
  const auto* bytes = reinterpret_cast<const uint8_t*>(results);
  for (size_t b = sizeof(BlinkResult) * static_cast<size_t>(written); b < sizeof(results); ++b) {
    if (bytes[b] != kGuard) Fail("byte %zu of the result entries was written", b);
  }
  for (uint8_t byte : workBlock) {
    if (byte != 0) Fail("the work block was written");
  }
  return 0;
}
