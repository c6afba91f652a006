// SPDX-License-Identifier: Apache-2.0
// Grey face crops straight from packed RAW frames: each output pixel of the
// 224 x 224 grid reads two neighbouring pixels of one group in two adjacent
// rows, weighs them into luma and applies the gamma curve.
#include "eyeopen/RawToGrey.h"

#include <math.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "diag/DebugSwitches.h"
#include "diag/Log.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/GammaTable.h"
#include "eyeopen/PackedRaw.h"
#include "numeric/CpuClones.h"

namespace findsharp {
namespace {

// The nearest single-precision value to 1/224, and 1.25 and 1.5 times it.
constexpr float kPerOutputStep = 0.004464286f;
constexpr float kQuad10BytesPerOutputStep = 0.0055803573f;
constexpr float kQuad12BytesPerOutputStep = 0.0066964291f;
constexpr float kReciprocal10 = 0.0009775171f;
constexpr float kReciprocal12 = 0.00024420026f;
// The gamma tables are built with 1.0f / maxCode; the quad-Bayer conversions
// state their reciprocals as constants. They must be the same floats.
static_assert(1.0f / 1023.0f == kReciprocal10, "10-bit reciprocal");
static_assert(1.0f / 4095.0f == kReciprocal12, "12-bit reciprocal");

// Luma weights per sample (upper left, upper right, lower left, lower right),
// one row per colour order: BT.601 with the green share split over the two
// green sites.
constexpr float kLumaWeights[4][4] = {
    {0.2935f, 0.299f, 0.114f, 0.2935f},
    {0.299f, 0.2935f, 0.2935f, 0.114f},
    {0.114f, 0.2935f, 0.2935f, 0.299f},
    {0.2935f, 0.114f, 0.299f, 0.2935f},
};

// Where the value of output row y and column x goes in its slot:
// start + y * rowStep + x * colStep, per faceRoll of the first face.
struct Rotation {
  int32_t start;
  int32_t rowStep;
  int32_t colStep;
};
constexpr Rotation kRotations[4] = {
    {0, 224, 1},        // as sampled
    {223, -1, 224},     // a quarter turn clockwise
    {50175, -224, -1},  // half a turn
    {49952, 1, -224},   // a quarter turn counter-clockwise
};

enum class Layout { kBayer, kQuad10, kQuad12 };

struct Conversion {
  Layout layout;
  const char* name;     // reporting name of its messages
  const char* section;  // trace section and [ALGOTIME] label
};

constexpr Conversion kBinRaw{Layout::kBayer, "BinRawPreProcess", "__BinRawPreProcess__"};
constexpr Conversion kQuaRaw10{Layout::kQuad10, "QuaRaw10BitPreProcess",
                               "__QuaRaw10BitPreProcess__"};
constexpr Conversion kQuaRaw12{Layout::kQuad12, "QuaRaw12BitPreProcess",
                               "__QuaRaw12BitPreProcess__"};

struct Frame {
  const uint8_t* raw;
  int32_t imageW;
  int32_t imageH;
  int32_t bits;
  int64_t stride;  // bytes per row
};

// Where the samples of each output pixel come from, worked out once per face:
// the byte offset of the upper sample row per output row, and the sample group
// per output column. Neighbouring columns often share a group (and
// neighbouring rows a row pair) and so share their value: the groups are kept
// once each, in column order, with each column's index into them.
struct SamplingGrid {
  std::array<int64_t, kCropSide> rowOffset;
  std::array<int64_t, kCropSide> groupOffset;  // the first groupCount are used
  size_t groupCount = 0;
  std::array<uint8_t, kCropSide> groupOfColumn;
};

int64_t LeftByte(Layout layout, int32_t bits, int64_t left) {
  switch (layout) {
    case Layout::kBayer:
      return left * bits / 8;
    case Layout::kQuad10:
      return left * 5 / 4;
    case Layout::kQuad12:
      return left * 3 / 2;
  }
  return 0;
}

float BytesPerOutputColumn(Layout layout, int32_t bits, int64_t rectW) {
  const float width = static_cast<float>(rectW);
  switch (layout) {
    case Layout::kBayer:
      return (static_cast<float>(bits) * 0.125f) * (width * kPerOutputStep);
    case Layout::kQuad10:
      return width * kQuad10BytesPerOutputStep;
    case Layout::kQuad12:
      return width * kQuad12BytesPerOutputStep;
  }
  return 0.0f;
}

// Needs a frame of at least two rows and one whole group per row, which the
// screening guarantees (a 224-pixel crop needs 223 rows and columns).
//
// Frames whose height leaves 1 over a multiple of 4 would pair their last row
// with the row after the frame, and rows whose width is not a multiple of 4
// end in a partial group: the pair and the group move back by one whole step
// of the layout (4 rows, one group), which keeps the colour order of the
// samples. Frames that fit the layout never need the move.
SamplingGrid MakeSamplingGrid(const Frame& frame, Layout layout, const CropBox& box,
                              int32_t groupBytes) {
  SamplingGrid grid;
  const float rowStep = static_cast<float>(box.Height()) * kPerOutputStep;
  const int64_t lastPairRow = (static_cast<int64_t>(frame.imageH) - 2) & ~int64_t{3};
  for (int32_t y = 0; y < kCropSide; ++y) {
    int64_t row = RoundToNearest(static_cast<float>(box.top) + static_cast<float>(y) * rowStep);
    row = std::min<int64_t>(row, frame.imageH - 1);
    int64_t pairRow = row & ~int64_t{3};
    pairRow = std::min(pairRow, lastPairRow);
    grid.rowOffset[static_cast<size_t>(y)] = pairRow * frame.stride;
  }
  const int64_t leftByte = LeftByte(layout, frame.bits, box.left);
  const float columnStep = BytesPerOutputColumn(layout, frame.bits, box.Width());
  const int64_t lastGroup = (frame.stride / groupBytes - 1) * groupBytes;
  for (int32_t x = 0; x < kCropSide; ++x) {
    int64_t byte =
        RoundToNearest(static_cast<float>(leftByte) + static_cast<float>(x) * columnStep);
    byte = std::min(byte, frame.stride - 1);
    byte -= byte % groupBytes;
    byte = std::min(byte, lastGroup);
    if (grid.groupCount == 0 || grid.groupOffset[grid.groupCount - 1] != byte) {
      grid.groupOffset[grid.groupCount++] = byte;
    }
    grid.groupOfColumn[static_cast<size_t>(x)] = static_cast<uint8_t>(grid.groupCount - 1);
  }
  return grid;
}

// The bytes of a group that hold pixels LeftPixel and LeftPixel + 1, as one
// little-endian word of four bytes from kStart in the group, plus one byte
// before it where the two pixels span five bytes (12 bits, pixels 1 and 2).
// Gives the same codes as PackedGroup<Bits>::Read, from bytes gathered once
// per group so that the unpacking runs as vector code over a row pair.
template <int Bits, int LeftPixel>
struct PixelPair;

template <>
struct PixelPair<10, 2> {  // bytes 2, 3 and 4
  static constexpr int64_t kStart = 1;
  static constexpr bool kExtra = false;
  static int32_t Left(uint32_t w, uint32_t) { return ((w >> 6) & 0x3FC) | ((w >> 26) & 0x3); }
  static int32_t Right(uint32_t w, uint32_t) { return ((w >> 14) & 0x3FC) | ((w >> 24) & 0x3); }
};

template <>
struct PixelPair<10, 1> {  // bytes 1, 2 and 4
  static constexpr int64_t kStart = 1;
  static constexpr bool kExtra = false;
  static int32_t Left(uint32_t w, uint32_t) { return ((w << 2) & 0x3FC) | ((w >> 28) & 0x3); }
  static int32_t Right(uint32_t w, uint32_t) { return ((w >> 6) & 0x3FC) | ((w >> 26) & 0x3); }
};

template <>
struct PixelPair<12, 2> {  // bytes 3, 4 and 5
  static constexpr int64_t kStart = 2;
  static constexpr bool kExtra = false;
  static int32_t Left(uint32_t w, uint32_t) { return ((w >> 4) & 0xFF0) | ((w >> 28) & 0xF); }
  static int32_t Right(uint32_t w, uint32_t) { return ((w >> 12) & 0xFF0) | ((w >> 24) & 0xF); }
};

template <>
struct PixelPair<12, 1> {  // bytes 1, 2, 3 and 5
  static constexpr int64_t kStart = 2;
  static constexpr bool kExtra = true;  // byte 1
  static int32_t Left(uint32_t w, uint32_t extra) { return ((extra << 4) & 0xFF0) | (w & 0xF); }
  static int32_t Right(uint32_t w, uint32_t) { return ((w >> 4) & 0xFF0) | ((w >> 28) & 0xF); }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");

uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word;
}

// One face: group pixels LeftPixel and LeftPixel + 1 of the upper and lower
// row give the four samples of each output pixel.
//
// Output rows that share a row pair share their values, so the work runs per
// row pair: one word per group and row is gathered, the words are unpacked
// and weighed into luma in a loop that the compiler turns into vector code
// (each lane keeps the products and the sums of the scalar form, in their
// order), and each group's grey is looked up and stored into its columns.
// The lines of the row pair after next are prefetched while a pair is
// worked: a large face reads a short stretch of each of many rows, too
// little of any one row for the hardware prefetchers to follow.
template <int Bits, int LeftPixel>
FINDSHARP_INLINE_INTO_CLONES void SampleFaceOf(const Frame& frame, const SamplingGrid& grid,
                                               const float* weights, const Rotation& rotation,
                                               uint8_t* slot) {
  using Group = PackedGroup<Bits>;
  using Pair = PixelPair<Bits, LeftPixel>;
  // Row pairs ahead of the one being worked: one pair ahead left the loads
  // waiting, more than two measured no better.
  constexpr size_t kPrefetchAhead = 2;
  const uint8_t* gamma = GammaTable(Bits);
  const float reciprocal = 1.0f / static_cast<float>(Group::kMaxCode);
  const float wUpperLeft = weights[0];
  const float wUpperRight = weights[1];
  const float wLowerLeft = weights[2];
  const float wLowerRight = weights[3];
  const int64_t stride = frame.stride;
  const size_t groupCount = grid.groupCount;
  // The weights add up to 1 within rounding, so the code stays within the
  // table; the formula covers any rounding beyond it.
  const auto GreyOfCode = [gamma, reciprocal](int32_t code) {
    return code <= Group::kMaxCode ? gamma[code] : GreyFromLuma(code, reciprocal);
  };
  // The luma loop runs over whole blocks of lanes; the words past groupCount
  // are set to zero and their results are never read.
  constexpr size_t kLanes = 8;
  const size_t laneCount = (groupCount + kLanes - 1) / kLanes * kLanes;
  alignas(32) std::array<uint32_t, kCropSide> upperWord;
  alignas(32) std::array<uint32_t, kCropSide> lowerWord;
  alignas(32) std::array<uint32_t, kCropSide> upperExtra;
  alignas(32) std::array<uint32_t, kCropSide> lowerExtra;
  alignas(32) std::array<int32_t, kCropSide> lumaOfGroup;
  for (size_t k = groupCount; k < laneCount; ++k) {
    upperWord[k] = lowerWord[k] = upperExtra[k] = lowerExtra[k] = 0;
  }
  // A row's values, with room for the last eight-byte store of a run.
  std::array<uint8_t, kCropSide + 8> greyRow;
  std::array<uint8_t, kCropSide> greyOfGroup;
  // How many columns each group gives its value to. Runs of up to eight
  // columns (every face of at least 224 / 8 pixels) are stored eight bytes
  // at a time, each store overwritten past its run by the next.
  std::array<uint8_t, kCropSide> runOfGroup{};
  for (size_t x = 0; x < static_cast<size_t>(kCropSide); ++x) ++runOfGroup[grid.groupOfColumn[x]];
  const bool shortRuns =
      *std::max_element(runOfGroup.begin(), runOfGroup.begin() + groupCount) <= 8;
  // Large faces: a group of its own for every column.
  const bool singleColumns = groupCount == static_cast<size_t>(kCropSide);
  // The row pairs in output order, each once (rows never go back), and the
  // output row where each starts.
  std::array<int64_t, kCropSide> pairOffset;
  std::array<int32_t, kCropSide + 1> pairStart;
  size_t pairCount = 0;
  for (int32_t y = 0; y < kCropSide; ++y) {
    const int64_t offset = grid.rowOffset[static_cast<size_t>(y)];
    if (pairCount == 0 || pairOffset[pairCount - 1] != offset) {
      pairOffset[pairCount] = offset;
      pairStart[pairCount] = y;
      ++pairCount;
    }
  }
  pairStart[pairCount] = kCropSide;
  // Each row of a pair is read from the first group's word to the last
  // group's. The lines of the pair kPrefetchAhead ahead are prefetched a few
  // per block of the luma loop, which reads nothing from memory, instead of
  // all at once before the gather: a burst as long as a row pair of a whole
  // frame (over 150 lines) made that face slower than no prefetch at all,
  // presumably by filling the queue of outstanding misses ahead of the
  // gather's loads. Prefetches never fault, so the addresses are only
  // worked out.
  const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(frame.raw);
  const uintptr_t readFrom = static_cast<uintptr_t>(grid.groupOffset[0]);
  const uintptr_t readTo = static_cast<uintptr_t>(grid.groupOffset[groupCount - 1]) + 8;
  // No fewer than a pair's lines, so the blocks together reach them all.
  const size_t linesPerPair = 2 * ((readTo - readFrom) / 64 + 2);
  const size_t linesPerBlock = (linesPerPair + laneCount / kLanes - 1) / (laneCount / kLanes);
  uintptr_t nextLine = 0;  // the next line to prefetch
  uintptr_t rowEnd = 0;    // the end of the row that nextLine lies in
  uintptr_t lowerRow = 0;  // the lower row of the pair ahead while its upper row is prefetched
  const auto PrefetchLines = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (nextLine >= rowEnd) {
        if (lowerRow == 0) return;
        nextLine = (lowerRow + readFrom) & ~uintptr_t{63};
        rowEnd = lowerRow + readTo;
        lowerRow = 0;
      }
      __builtin_prefetch(reinterpret_cast<const void*>(nextLine));
      nextLine += 64;
    }
  };
  for (size_t pair = 0; pair < pairCount; ++pair) {
    const int64_t rowOffset = pairOffset[pair];
    int32_t y = pairStart[pair];
    const int32_t runEnd = pairStart[pair + 1];
    const uint8_t* upper = frame.raw + rowOffset;
    const uint8_t* lower = upper + stride;
    if (pair + kPrefetchAhead < pairCount) {
      const uintptr_t upperRow =
          rawAddress + static_cast<uintptr_t>(pairOffset[pair + kPrefetchAhead]);
      nextLine = (upperRow + readFrom) & ~uintptr_t{63};
      rowEnd = upperRow + readTo;
      lowerRow = upperRow + static_cast<uintptr_t>(stride);
    }
    for (size_t k = 0; k < groupCount; ++k) {
      const int64_t word = grid.groupOffset[k] + Pair::kStart;
      upperWord[k] = LoadWord(upper + word);
      lowerWord[k] = LoadWord(lower + word);
      if (Pair::kExtra) {
        upperExtra[k] = upper[word - 1];
        lowerExtra[k] = lower[word - 1];
      }
    }
    // Codes and weights are not negative, so no luma is: every luma is
    // within the table exactly when their bits together are.
    int32_t lumaBits = 0;
    for (size_t block = 0; block < laneCount; block += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane) {
        const size_t k = block + lane;
        // Only the five-byte pairs read the byte before the word.
        const uint32_t upperByte = Pair::kExtra ? upperExtra[k] : 0u;
        const uint32_t lowerByte = Pair::kExtra ? lowerExtra[k] : 0u;
        const float upperLeft = static_cast<float>(Pair::Left(upperWord[k], upperByte));
        const float upperRight = static_cast<float>(Pair::Right(upperWord[k], upperByte));
        const float lowerLeft = static_cast<float>(Pair::Left(lowerWord[k], lowerByte));
        const float lowerRight = static_cast<float>(Pair::Right(lowerWord[k], lowerByte));
        float sum = upperLeft * wUpperLeft;
        sum = sum + upperRight * wUpperRight;
        sum = sum + lowerLeft * wLowerLeft;
        sum = sum + lowerRight * wLowerRight;
        lumaOfGroup[k] = static_cast<int32_t>(sum);
        lumaBits |= lumaOfGroup[k];
      }
      PrefetchLines(linesPerBlock);
    }
    const bool inTable = lumaBits <= Group::kMaxCode;
    const uint8_t* rowValues = greyRow.data();
    if (singleColumns && inTable) {
      for (size_t k = 0; k < groupCount; ++k) greyRow[k] = gamma[lumaOfGroup[k]];
    } else if (shortRuns && inTable) {
      uint8_t* column = greyRow.data();
      for (size_t k = 0; k < groupCount; ++k) {
        const uint64_t eight = uint64_t{gamma[lumaOfGroup[k]]} * 0x0101010101010101ull;
        std::memcpy(column, &eight, sizeof(eight));
        column += runOfGroup[k];
      }
    } else if (shortRuns) {
      uint8_t* column = greyRow.data();
      for (size_t k = 0; k < groupCount; ++k) {
        const uint64_t eight = uint64_t{GreyOfCode(lumaOfGroup[k])} * 0x0101010101010101ull;
        std::memcpy(column, &eight, sizeof(eight));
        column += runOfGroup[k];
      }
    } else {
      for (size_t k = 0; k < groupCount; ++k) greyOfGroup[k] = GreyOfCode(lumaOfGroup[k]);
      for (size_t x = 0; x < static_cast<size_t>(kCropSide); ++x) {
        greyRow[x] = greyOfGroup[grid.groupOfColumn[x]];
      }
    }
    for (; y < runEnd; ++y) {
      uint8_t* out = slot + rotation.start + y * rotation.rowStep;
      if (rotation.colStep == 1) {
        std::memcpy(out, rowValues, static_cast<size_t>(kCropSide));
      } else {
        const int32_t colStep = rotation.colStep;
        for (int32_t x = 0; x < kCropSide; ++x) out[x * colStep] = rowValues[x];
      }
    }
  }
}

// One function per packing and pixel pair, each with its copies and out of
// line: inlined into the face loop, the counters and weights of the
// sampling lost their registers to the surrounding code.
FINDSHARP_AVX2_CLONES void SampleFace10Pixels1And2(const Frame& frame, const SamplingGrid& grid,
                                                   const float* weights, const Rotation& rotation,
                                                   uint8_t* slot) {
  SampleFaceOf<10, 1>(frame, grid, weights, rotation, slot);
}
FINDSHARP_AVX2_CLONES void SampleFace10Pixels2And3(const Frame& frame, const SamplingGrid& grid,
                                                   const float* weights, const Rotation& rotation,
                                                   uint8_t* slot) {
  SampleFaceOf<10, 2>(frame, grid, weights, rotation, slot);
}
FINDSHARP_AVX2_CLONES void SampleFace12Pixels1And2(const Frame& frame, const SamplingGrid& grid,
                                                   const float* weights, const Rotation& rotation,
                                                   uint8_t* slot) {
  SampleFaceOf<12, 1>(frame, grid, weights, rotation, slot);
}
FINDSHARP_AVX2_CLONES void SampleFace12Pixels2And3(const Frame& frame, const SamplingGrid& grid,
                                                   const float* weights, const Rotation& rotation,
                                                   uint8_t* slot) {
  SampleFaceOf<12, 2>(frame, grid, weights, rotation, slot);
}

void SampleFace(const Frame& frame, Layout layout, const SamplingGrid& grid, const float* weights,
                const Rotation& rotation, uint8_t* slot) {
  // Bayer frames use group pixels 2 and 3, quad-Bayer frames pixels 1 and 2.
  const bool quad = layout != Layout::kBayer;
  if (frame.bits == 10 && quad) {
    SampleFace10Pixels1And2(frame, grid, weights, rotation, slot);
  } else if (frame.bits == 10) {
    SampleFace10Pixels2And3(frame, grid, weights, rotation, slot);
  } else if (quad) {
    SampleFace12Pixels1And2(frame, grid, weights, rotation, slot);
  } else {
    SampleFace12Pixels2And3(frame, grid, weights, rotation, slot);
  }
}

// Only layouts with a defined packing, weight row and rotation are read. The
// entry point already guarantees them; a direct call with anything else makes
// no crops instead of reading outside the tables or the frame.
bool Readable(int32_t bits, int32_t weightRow, int32_t faceNum, const uint8_t* raw,
              const FaceRect* faceRect, const FaceAngle* faceAngle, const uint8_t* grey) {
  if (bits != 10 && bits != 12) return false;
  if (weightRow < 0 || weightRow > 3) return false;
  if (faceNum < 1) return true;  // nothing will be read
  if (raw == nullptr || faceRect == nullptr || faceAngle == nullptr || grey == nullptr) {
    return false;
  }
  return faceAngle[0].faceRoll >= 0 && faceAngle[0].faceRoll <= 3;
}

// Shared by the three conversions; `bits` is fixed by the quad-Bayer ones.
int32_t ConvertFaces(const FaceLimits& limits, const Conversion& conversion, const uint8_t* raw,
                     int32_t imageW, int32_t imageH, int32_t bits, int32_t bayerPattern,
                     int32_t faceNum, const FaceRect* faceRect, const FaceAngle* faceAngle,
                     uint8_t* grey) {
  ScopedTrace trace(conversion.section);
  Stopwatch stopwatch;
  const int32_t weightRow = bayerPattern % 5;
  int32_t accepted = 0;
  if (Readable(bits, weightRow, faceNum, raw, faceRect, faceAngle, grey)) {
    const int32_t groupBytes = bits == 10 ? PackedGroup<10>::kBytes : PackedGroup<12>::kBytes;
    const Frame frame{raw, imageW, imageH, bits, static_cast<int64_t>(imageW) * bits / 8};
    // The first face's roll turns every face; read only when there is one.
    const Rotation& rotation = kRotations[faceNum >= 1 ? faceAngle[0].faceRoll : 0];
    const float* weights = kLumaWeights[weightRow];
    for (int32_t i = 0; i < faceNum; ++i) {
      const FaceRect& face = faceRect[i];
      const FaceAngle& angle = faceAngle[i];
      const CropBox box = AlignCropBox(face, imageW, imageH);
      const int32_t rectW = SaturateToInt32(box.Width());
      const int32_t rectH = SaturateToInt32(box.Height());
      if (!FaceOK(limits, rectW, rectH, angle.faceYaw, angle.facePitch)) {
        FS_LOG_AT(ANDROID_LOG_WARN, conversion.name, 263,
                  "face %d is not suitable, rectW = %d, rectH = %d, faceYaw = %f, facePitch = %f",
                  i, rectW, rectH, static_cast<double>(angle.faceYaw),
                  static_cast<double>(angle.facePitch));
        continue;
      }
      // Unreachable after the screening; keeps the reads inside even so.
      if (frame.imageH < 2 || frame.stride < groupBytes) continue;
      if (GetDebugSwitches().debuglogEnable) {
        const float facW = static_cast<float>(rectW) / static_cast<float>(kCropSide);
        const float facH = static_cast<float>(rectH) / static_cast<float>(kCropSide);
        FS_LOG_AT(ANDROID_LOG_INFO, conversion.name, 274,
                  "face %d, faceRect.left = %d, faceRect.right = %d, faceRect.top = %d, "
                  "faceRect.bottom = %d,rectCrop.left = %d, rectCrop.right = %d, "
                  "rectCrop.top = %d, rectCrop.bottom = %d, bayerPattern = %d,rectW = %d, "
                  "rectH = %d, facW = %f, facH = %f, faceRoll = %d, facePitch = %f, "
                  "faceYaw = %f",
                  i, face.left, face.right, face.top, face.bottom, SaturateToInt32(box.left),
                  SaturateToInt32(box.right), SaturateToInt32(box.top), SaturateToInt32(box.bottom),
                  bayerPattern, rectW, rectH, static_cast<double>(facW), static_cast<double>(facH),
                  angle.faceRoll, static_cast<double>(angle.facePitch),
                  static_cast<double>(angle.faceYaw));
      }
      const SamplingGrid grid = MakeSamplingGrid(frame, conversion.layout, box, groupBytes);
      uint8_t* slot = grey + static_cast<size_t>(accepted) * kCropBytes;
      SampleFace(frame, conversion.layout, grid, weights, rotation, slot);
      ++accepted;
    }
  }
  FS_LOG_ALGOTIME_AT(conversion.name, 292, conversion.section, stopwatch.ElapsedMs());
  return accepted;
}

}  // namespace

int32_t RawDataPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                          int32_t imageH, int32_t rawBit, int32_t bayerPattern, int32_t faceNum,
                          const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey) {
  if (bayerPattern >= 5 && bayerPattern <= 8) {
    if (rawBit == 10) {
      return QuaRaw10BitPreProcess(limits, raw, imageW, imageH, bayerPattern, faceNum, faceRect,
                                   faceAngle, grey);
    }
    if (rawBit == 12) {
      return QuaRaw12BitPreProcess(limits, raw, imageW, imageH, bayerPattern, faceNum, faceRect,
                                   faceAngle, grey);
    }
    return 0;  // no quad-Bayer conversion for this depth; silent by design
  }
  if (bayerPattern >= 0 && bayerPattern <= 3) {
    return BinRawPreProcess(limits, raw, imageW, imageH, rawBit, bayerPattern, faceNum, faceRect,
                            faceAngle, grey);
  }
  FS_LOG_AT(ANDROID_LOG_ERROR, "RawDataPreProcess", 317,
            "FrameSelectHandle::RawDataPreProcess param incorrect!");
  return 0;
}

int32_t BinRawPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                         int32_t imageH, int32_t rawBit, int32_t bayerPattern, int32_t faceNum,
                         const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey) {
  return ConvertFaces(limits, kBinRaw, raw, imageW, imageH, rawBit, bayerPattern, faceNum, faceRect,
                      faceAngle, grey);
}

int32_t QuaRaw12BitPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                              int32_t imageH, int32_t bayerPattern, int32_t faceNum,
                              const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey) {
  return ConvertFaces(limits, kQuaRaw12, raw, imageW, imageH, 12, bayerPattern, faceNum, faceRect,
                      faceAngle, grey);
}

int32_t QuaRaw10BitPreProcess(const FaceLimits& limits, const uint8_t* raw, int32_t imageW,
                              int32_t imageH, int32_t bayerPattern, int32_t faceNum,
                              const FaceRect* faceRect, const FaceAngle* faceAngle, uint8_t* grey) {
  return ConvertFaces(limits, kQuaRaw10, raw, imageW, imageH, 10, bayerPattern, faceNum, faceRect,
                      faceAngle, grey);
}

}  // namespace findsharp
