// SPDX-License-Identifier: Apache-2.0
// The synthesiser's RAW frames must be laid out exactly as the library's
// face crops read them.
#include <gtest/gtest.h>

#include "burst/RawPacking.h"

namespace findsharp::tool {
namespace {

TEST(RawPackingTest, TenBitGroupHoldsHighBytesThenLowBits) {
  // Low bits 3, 1, 0, 2: pixel k's in bits 7-2k and 6-2k.
  const std::vector<uint16_t> pixels = {0x3FF, 0x001, 0x200, 0x156};
  const std::vector<uint8_t> raw = PackRaw(pixels, 4, 1, 10);
  EXPECT_EQ(raw, (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0x55, 0b11'01'00'10}));
}

TEST(RawPackingTest, TwelveBitGroupHoldsTwoHalves) {
  const std::vector<uint16_t> pixels = {0xABC, 0x123, 0xFFF, 0x00F};
  const std::vector<uint8_t> raw = PackRaw(pixels, 4, 1, 12);
  EXPECT_EQ(raw, (std::vector<uint8_t>{0xAB, 0x12, 0xC3, 0xFF, 0x00, 0xFF}));
}

TEST(RawPackingTest, RowsHaveNoPaddingAndUnpackGivesEveryPixelBack) {
  for (int rawBit : {10, 12}) {
    const int width = 12;
    const int height = 3;
    std::vector<uint16_t> pixels;
    for (int i = 0; i < width * height; ++i) {
      pixels.push_back(static_cast<uint16_t>((i * 2654435761u) & ((1u << rawBit) - 1)));
    }
    const std::vector<uint8_t> raw = PackRaw(pixels, width, height, rawBit);
    ASSERT_EQ(raw.size(), static_cast<size_t>(width * rawBit / 8 * height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        EXPECT_EQ(UnpackRawPixel(raw, width, rawBit, x, y), pixels[y * width + x])
            << rawBit << " bits, pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace findsharp::tool
