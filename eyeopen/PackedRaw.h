// SPDX-License-Identifier: Apache-2.0
// Pixels of packed RAW rows, read straight from their bytes. Pixels come in
// groups of four:
// - 10 bits, 5 bytes: bytes 0..3 are the high 8 bits of pixels 0..3, byte 4
//   their low 2 bits, pixel 0 in bits 7..6 down to pixel 3 in bits 1..0;
// - 12 bits, 6 bytes: two halves of 3 bytes (pixels 0, 1 and 2, 3); a half's
//   bytes 0 and 1 are the high 8 bits of its pixels, its byte 2 the first
//   pixel's low 4 bits in bits 7..4 and the second's in bits 3..0.
#pragma once

#include <cstdint>

namespace findsharp {

template <int Bits>
struct PackedGroup;

template <>
struct PackedGroup<10> {
  static constexpr int32_t kBytes = 5;
  static constexpr int32_t kMaxCode = 1023;

  template <int Pixel>
  static int32_t Read(const uint8_t* group) {
    static_assert(Pixel >= 0 && Pixel < 4, "four pixels per group");
    return (static_cast<int32_t>(group[Pixel]) << 2) | ((group[4] >> (6 - 2 * Pixel)) & 0x3);
  }
};

template <>
struct PackedGroup<12> {
  static constexpr int32_t kBytes = 6;
  static constexpr int32_t kMaxCode = 4095;

  template <int Pixel>
  static int32_t Read(const uint8_t* group) {
    static_assert(Pixel >= 0 && Pixel < 4, "four pixels per group");
    const uint8_t* half = group + 3 * (Pixel / 2);
    const int32_t low = (Pixel % 2 == 0) ? (half[2] >> 4) : (half[2] & 0xF);
    return (static_cast<int32_t>(half[Pixel % 2]) << 4) | low;
  }
};

}  // namespace findsharp
