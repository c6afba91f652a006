// SPDX-License-Identifier: Apache-2.0
// Test-side model of packed RAW frames and of the grey crop, written from the
// layout description bit by bit, independently of the library's readers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace findsharp::test {

// A RAW frame of imageH rows of imageW * bits / 8 bytes.
struct PackedFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  int64_t stride = 0;
  std::vector<uint8_t> bytes;

  // Pixel (x, y), gathered bit by bit.
  int32_t Pixel(int32_t x, int32_t y) const;
};

// Where bit `bit` (0 = least significant) of pixel `pixel` (0..3) of a group
// lives: byte within the group and bit within that byte.
struct BitPlace {
  int32_t byte;
  int32_t bitInByte;
};
BitPlace PlaceOfBit(int32_t bits, int32_t pixel, int32_t bit);

int32_t GroupBytes(int32_t bits);

// Packs value(x, y) for every pixel of the whole groups of each row; bytes
// past the last whole group of a row stay zero.
PackedFrame Pack(int32_t width, int32_t height, int32_t bits,
                 const std::function<int32_t(int32_t x, int32_t y)>& value);

// A frame of one level everywhere.
PackedFrame Uniform(int32_t width, int32_t height, int32_t bits, int32_t level);

// The expected roll-0 crop of one aligned box, for frames that fit the layout
// (width a multiple of 4, height not 1 over a multiple of 4).
enum class Sampling { kBayer, kQuad };
struct CropRequest {
  Sampling sampling;
  int32_t bayerPattern;
  int64_t left, top, right, bottom;  // the aligned, clipped box
};
std::vector<uint8_t> ExpectedCrop(const PackedFrame& frame, const CropRequest& request);

// Grey of a luma code: powf(luma / maxCode, 1 / 2.2) * 255, single precision.
uint8_t ExpectedGrey(int32_t luma, int32_t bits);

}  // namespace findsharp::test
