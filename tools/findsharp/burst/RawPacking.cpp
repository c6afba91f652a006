// SPDX-License-Identifier: Apache-2.0
#include "burst/RawPacking.h"

#include <cstddef>

namespace findsharp::tool {
namespace {

// Converts frames between one 16-bit value per pixel and packed 10- or 12-bit rows. PackRaw and
// UnpackRawPixel each spell out the group layout, so a change to one needs the same change in the
// other; UnpackRaw only calls UnpackRawPixel for each pixel. Both directions take the row length
// from Stride, which is exact for widths that are multiples of 4.
size_t Stride(int width, int rawBit) {
  return static_cast<size_t>(width) * static_cast<size_t>(rawBit) / 8u;
}

}  // namespace

std::vector<uint8_t> PackRaw(const std::vector<uint16_t>& pixels, int width, int height,
                             int rawBit) {
  const size_t stride = Stride(width, rawBit);
  std::vector<uint8_t> raw(stride * static_cast<size_t>(height));
  // Four pixels fill 4 * 10 / 8 = 5 bytes or 4 * 12 / 8 = 6, so whole groups end exactly at the
  // stride.
  const size_t groupBytes = rawBit == 10 ? 5 : 6;
  for (int y = 0; y < height; ++y) {
    const uint16_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint8_t* out = raw.data() + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; x += 4, out += groupBytes) {
      const uint16_t* p = row + x;
      if (rawBit == 10) {
        uint8_t low = 0;
        for (int k = 0; k < 4; ++k) {
          out[k] = static_cast<uint8_t>(p[k] >> 2);
          // The shifts run 6, 4, 2, 0: low bits 1, 2, 3, 0 give 0x40 | 0x20 | 0x0C = 0x6C.
          low = static_cast<uint8_t>(low | ((p[k] & 0x3u) << (6 - 2 * k)));
        }
        out[4] = low;
      } else {
        for (int half = 0; half < 2; ++half) {
          const uint16_t first = p[2 * half];
          const uint16_t second = p[2 * half + 1];
          out[3 * half] = static_cast<uint8_t>(first >> 4);
          out[3 * half + 1] = static_cast<uint8_t>(second >> 4);
          // The pair 0xABC, 0x123 becomes the bytes 0xAB, 0x12, 0xC3.
          out[3 * half + 2] = static_cast<uint8_t>(((first & 0xFu) << 4) | (second & 0xFu));
        }
      }
    }
  }
  return raw;
}

std::vector<uint16_t> UnpackRaw(const std::vector<uint8_t>& raw, int width, int height,
                                int rawBit) {
  std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          UnpackRawPixel(raw, width, rawBit, x, y);
    }
  }
  return pixels;
}

uint16_t UnpackRawPixel(const std::vector<uint8_t>& raw, int width, int rawBit, int x, int y) {
  const uint8_t* row = raw.data() + static_cast<size_t>(y) * Stride(width, rawBit);
  const int k = x % 4;
  if (rawBit == 10) {
    const uint8_t* group = row + static_cast<size_t>(x / 4) * 5;
    // With a low byte of 0x6C, pixel 1 gets (0x6C >> 4) & 3 = 2.
    return static_cast<uint16_t>((group[k] << 2) | ((group[4] >> (6 - 2 * k)) & 0x3));
  }
  // For x = 6, k is 2 and the half starts at byte 6 + 3 = 9.
  const uint8_t* half = row + static_cast<size_t>(x / 4) * 6 + (k / 2) * 3;
  const int low = (k % 2 == 0) ? (half[2] >> 4) : (half[2] & 0xF);
  return static_cast<uint16_t>((half[k % 2] << 4) | low);
}

}  // namespace findsharp::tool
