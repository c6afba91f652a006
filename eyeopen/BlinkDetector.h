// SPDX-License-Identifier: Apache-2.0
// The outside blink detector's three calls and the records they exchange.
//
// The detector is a separately built library, so every size and offset here
// is part of the interface and pinned below. Record sizes travel as int32.
// Call order: Init once per handle, Process once per frame with at least one
// crop, DeInit once while the instance slot is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

inline constexpr char kBlinkInitSymbol[] = "FaceAttributeBlinkInit";
inline constexpr char kBlinkProcessSymbol[] = "FaceAttributeBlinkProcess";
inline constexpr char kBlinkDeInitSymbol[] = "FaceAttributeBlinkDeInit";

// Crops are 224 x 224 grey bytes, rows top to bottom, one after another.
inline constexpr int32_t kBlinkCropSide = 224;
inline constexpr int32_t kBlinkCropBytes = kBlinkCropSide * kBlinkCropSide;
// The result array has room for this many entries whatever the crop count.
inline constexpr int32_t kBlinkMaxResults = 12;
// Size of the work block whose address the process record carries; its
// content is the detector's business.
inline constexpr int32_t kBlinkWorkBlockBytes = 40;
// Fixed descriptors of the crop image.
inline constexpr int32_t kBlinkImageChannels = 1;
inline constexpr int32_t kBlinkImageFormat = 6;
// Result state meaning "eyes open".
inline constexpr int32_t kBlinkEyesOpen = 1;

// The detector's records keep their pointers and 64-bit fields at 4-byte
// alignment.
#pragma pack(push, 4)

struct BlinkInitParam {
  FindSharpAllocator* pAllocator;  // the caller's allocator table, handed on untouched
  uint8_t reserved[20];            // zero
};

struct BlinkImage {
  uint8_t* crops;
  int64_t cropBytes;  // kBlinkCropBytes x crop count
  int32_t width;
  int32_t height;
  int32_t strideWidth;   // same as width
  int32_t strideHeight;  // same as height
  int32_t channels;      // kBlinkImageChannels
  int32_t format;        // kBlinkImageFormat
};

struct BlinkResult {
  int32_t eyeState;    // kBlinkEyesOpen when the face's eyes are open
  uint8_t detail[24];  // the detector's own; not read
};

struct BlinkProcessParam {
  BlinkResult* results;  // room for kBlinkMaxResults entries
  uint8_t* workBlock;    // kBlinkWorkBlockBytes, left unfilled
  BlinkImage* image;
  int32_t cropCount;
  int64_t frameNo;  // sign-extended
  uint8_t reserved[20];
};

#pragma pack(pop)

static_assert(sizeof(BlinkInitParam) == 28, "BlinkInitParam layout");
static_assert(alignof(BlinkInitParam) == 4, "BlinkInitParam layout");
static_assert(offsetof(BlinkInitParam, pAllocator) == 0, "BlinkInitParam layout");
static_assert(offsetof(BlinkInitParam, reserved) == 8, "BlinkInitParam layout");

static_assert(sizeof(BlinkImage) == 40, "BlinkImage layout");
static_assert(offsetof(BlinkImage, crops) == 0, "BlinkImage layout");
static_assert(offsetof(BlinkImage, cropBytes) == 8, "BlinkImage layout");
static_assert(offsetof(BlinkImage, width) == 16, "BlinkImage layout");
static_assert(offsetof(BlinkImage, height) == 20, "BlinkImage layout");
static_assert(offsetof(BlinkImage, strideWidth) == 24, "BlinkImage layout");
static_assert(offsetof(BlinkImage, strideHeight) == 28, "BlinkImage layout");
static_assert(offsetof(BlinkImage, channels) == 32, "BlinkImage layout");
static_assert(offsetof(BlinkImage, format) == 36, "BlinkImage layout");

static_assert(sizeof(BlinkResult) == 28, "BlinkResult layout");
static_assert(alignof(BlinkResult) == 4, "BlinkResult layout");
static_assert(offsetof(BlinkResult, eyeState) == 0, "BlinkResult layout");
static_assert(offsetof(BlinkResult, detail) == 4, "BlinkResult layout");

static_assert(sizeof(BlinkProcessParam) == 56, "BlinkProcessParam layout");
static_assert(alignof(BlinkProcessParam) == 4, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, results) == 0, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, workBlock) == 8, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, image) == 16, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, cropCount) == 24, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, frameNo) == 28, "BlinkProcessParam layout");
static_assert(offsetof(BlinkProcessParam, reserved) == 36, "BlinkProcessParam layout");

// The three calls. Init stores the detector's instance in *instanceSlot and
// returns 0; Process fills results[0 .. cropCount-1] and returns 0; DeInit
// releases the instance and nulls *instanceSlot, its result is not used.
using BlinkInitFunction = int32_t (*)(void** instanceSlot, BlinkInitParam* param,
                                      int32_t paramSize);
using BlinkProcessFunction = int32_t (*)(void* instance, BlinkProcessParam* param,
                                         int32_t paramSize);
using BlinkDeInitFunction = int32_t (*)(void** instanceSlot);

}  // namespace findsharp
