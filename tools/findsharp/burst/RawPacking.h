// SPDX-License-Identifier: Apache-2.0
// Packed RAW frames as the library reads them: rows without padding, pixels
// in groups of four. 10 bits: the high 8 bits of the four pixels, then one
// byte with their low 2 bits (pixel k in bits 7-2k and 6-2k). 12 bits: two
// halves of three bytes, the high 8 bits of two pixels, then their low 4 bits
// (the first pixel's in bits 7 to 4).
#pragma once

#include <cstdint>
#include <vector>

namespace findsharp::tool {

// pixels: width * height values below 2^rawBit, row by row; width a multiple
// of 4; rawBit 10 or 12.
std::vector<uint8_t> PackRaw(const std::vector<uint16_t>& pixels, int width, int height,
                             int rawBit);

// Every pixel of a packed frame, row by row (the inverse of PackRaw).
std::vector<uint16_t> UnpackRaw(const std::vector<uint8_t>& raw, int width, int height, int rawBit);

// The value of pixel (x, y) of a packed frame.
uint16_t UnpackRawPixel(const std::vector<uint8_t>& raw, int width, int rawBit, int x, int y);

}  // namespace findsharp::tool
