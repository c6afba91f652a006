// SPDX-License-Identifier: Apache-2.0
#include "support/PackedFrame.h"

#include <math.h>

#include <cstdlib>

namespace findsharp::test {

// Models packed RAW frames one bit at a time and computes the grey crop expected from them.
// PlaceOfBit is the single description of the layout: Pack writes through it and Pixel reads
// through it, so the two agree. ExpectedCrop samples a frame through Pixel and turns each weighted
// sum into grey with ExpectedGrey. A group is four pixels, 5 bytes when bits is 10, and any other
// depth takes the 6-byte path.
int32_t GroupBytes(int32_t bits) { return bits == 10 ? 5 : 6; }

BitPlace PlaceOfBit(int32_t bits, int32_t pixel, int32_t bit) {
  if (bits == 10) {
    // High 8 bits in byte `pixel`; low 2 bits in byte 4, pixel 0 in bits 7
    // and 6, pixel 3 in bits 1 and 0.
    if (bit >= 2) return {pixel, bit - 2};
    // Pixel 1, bit 0 gives 6 - 2 + 0, so byte 4, bit 4.
    return {4, 6 - 2 * pixel + bit};
  }
  // Two halves of 3 bytes; a half's bytes 0 and 1 hold the high 8 bits of its
  // two pixels, byte 2 the first pixel's low nibble on top, the second's below.
  const int32_t half = pixel / 2;
  const int32_t second = pixel % 2;
  // Pixel 2, bit 11 is in half 1 and comes first there, so it lands in byte 3, bit 7.
  if (bit >= 4) return {3 * half + second, bit - 4};
  return {3 * half + 2, second ? bit : bit + 4};
}

// Finds the group that holds x, then collects the value from the least significant bit up. The
// checked at() throws for a position past the buffer instead of returning a stray value.
int32_t PackedFrame::Pixel(int32_t x, int32_t y) const {
  const int64_t group = static_cast<int64_t>(y) * stride + (x / 4) * GroupBytes(bits);
  int32_t value = 0;
  for (int32_t bit = 0; bit < bits; ++bit) {
    const BitPlace place = PlaceOfBit(bits, x % 4, bit);
    const int32_t set = (bytes.at(static_cast<size_t>(group + place.byte)) >> place.bitInByte) & 1;
    value |= set << bit;
  }
  return value;
}

PackedFrame Pack(int32_t width, int32_t height, int32_t bits,
                 const std::function<int32_t(int32_t x, int32_t y)>& value) {
  PackedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.bits = bits;
  frame.stride = static_cast<int64_t>(width) * bits / 8;
  frame.bytes.assign(static_cast<size_t>(frame.stride * height), 0);
  // Rounds down: width 6 at 10 bits has a stride of 7 bytes and one whole group, so value is never
  // called for pixels 4 and 5.
  const int32_t wholeGroups = static_cast<int32_t>(frame.stride / GroupBytes(bits));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < wholeGroups * 4; ++x) {
      const int32_t v = value(x, y);
      const int64_t group = static_cast<int64_t>(y) * frame.stride + (x / 4) * GroupBytes(bits);
      for (int32_t bit = 0; bit < bits; ++bit) {
        const BitPlace place = PlaceOfBit(bits, x % 4, bit);
        if ((v >> bit) & 1) {
          frame.bytes[static_cast<size_t>(group + place.byte)] |=
              static_cast<uint8_t>(1u << place.bitInByte);
        }
      }
    }
  }
  return frame;
}

PackedFrame Uniform(int32_t width, int32_t height, int32_t bits, int32_t level) {
  // Pack one group and repeat its bytes: every group of a uniform frame is the same.
  const PackedFrame one = Pack(4, 1, bits, [level](int32_t, int32_t) { return level; });
  PackedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.bits = bits;
  frame.stride = static_cast<int64_t>(width) * bits / 8;
  frame.bytes.resize(static_cast<size_t>(frame.stride * height));
  for (size_t i = 0; i < frame.bytes.size(); ++i) {
    // Taking i modulo the stride first restarts the group at each row. With a stride of 7 and
    // 5-byte groups, byte 7 is row 1's first and takes one.bytes[0], not [2]. Unlike Pack, this
    // also fills a partial group at the row's end.
    frame.bytes[i] = one.bytes[static_cast<size_t>(i % frame.stride) % one.bytes.size()];
  }
  return frame;
}

uint8_t ExpectedGrey(int32_t luma, int32_t bits) {
  const float maxCode = bits == 10 ? 1023.0f : 4095.0f;
  const float exponent = 1.0f / 2.2f;
  const float grey = powf(static_cast<float>(luma) * (1.0f / maxCode), exponent) * 255.0f;
  // The cast drops the fraction: luma 100 at 10 bits gives about 88.6 and so 88.
  return static_cast<uint8_t>(static_cast<int32_t>(grey));
}

// Walks a 224 x 224 output grid. Each cell maps to a row and a byte offset in the frame, snaps to
// the group and four-row block there, and weighs a 2 x 2 set of pixels. The single-precision steps
// and their order matter, since regrouping them can shift a rounding and pick another group.
std::vector<uint8_t> ExpectedCrop(const PackedFrame& frame, const CropRequest& request) {
  // Luma weights (upper left, upper right, lower left, lower right) by
  // bayerPattern mod 5.
  static const float kWeights[4][4] = {{0.2935f, 0.299f, 0.114f, 0.2935f},
                                       {0.299f, 0.2935f, 0.2935f, 0.114f},
                                       {0.114f, 0.2935f, 0.2935f, 0.299f},
                                       {0.2935f, 0.114f, 0.299f, 0.2935f}};
  const float* w = kWeights[request.bayerPattern % 5];
  const float step = 0.004464286f;
  // Both edges belong to the box: left 0 and right 223 make 224.
  const int64_t rectW = request.right - request.left + 1;
  const int64_t rectH = request.bottom - request.top + 1;
  const bool quad = request.sampling == Sampling::kQuad;
  int64_t leftByte;
  float fx;
  // Horizontal stepping is in bytes, not pixels. At 10 bits a box 224 wide advances 1.25 bytes per
  // output column.
  if (!quad) {
    leftByte = request.left * frame.bits / 8;
    fx = (static_cast<float>(frame.bits) * 0.125f) * (static_cast<float>(rectW) * step);
  } else if (frame.bits == 10) {
    leftByte = request.left * 5 / 4;
    fx = static_cast<float>(rectW) * 0.0055803573f;
  } else {
    leftByte = request.left * 3 / 2;
    fx = static_cast<float>(rectW) * 0.0066964291f;
  }
  const float fy = static_cast<float>(rectH) * step;
  const int32_t leftPixel = quad ? 1 : 2;

  std::vector<uint8_t> crop(224 * 224);
  for (int32_t y = 0; y < 224; ++y) {
    int64_t row =
        static_cast<int64_t>(roundf(static_cast<float>(request.top) + static_cast<float>(y) * fy));
    if (row > frame.height - 1) row = frame.height - 1;
    // Row 7 snaps to 4, so rows 4 and 5 are read. Row upper + 1 must exist, which is why a height
    // of 1 over a multiple of 4 does not fit.
    const int32_t upper = static_cast<int32_t>(row - row % 4);
    for (int32_t x = 0; x < 224; ++x) {
      int64_t byte =
          static_cast<int64_t>(roundf(static_cast<float>(leftByte) + static_cast<float>(x) * fx));
      if (byte > frame.stride - 1) byte = frame.stride - 1;
      // Byte 7 at 10 bits is in group 1, so quad reads columns 5 and 6, Bayer 6 and 7.
      const int32_t column = static_cast<int32_t>(byte / GroupBytes(frame.bits)) * 4 + leftPixel;
      const float ul = static_cast<float>(frame.Pixel(column, upper));
      const float ur = static_cast<float>(frame.Pixel(column + 1, upper));
      const float ll = static_cast<float>(frame.Pixel(column, upper + 1));
      const float lr = static_cast<float>(frame.Pixel(column + 1, upper + 1));
      const float sum = ul * w[0] + ur * w[1] + ll * w[2] + lr * w[3];
      crop[static_cast<size_t>(y * 224 + x)] = ExpectedGrey(static_cast<int32_t>(sum), frame.bits);
    }
  }
  return crop;
}

}  // namespace findsharp::test
