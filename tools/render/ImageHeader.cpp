// SPDX-License-Identifier: Apache-2.0
#include "ImageHeader.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace findsharp::render {
namespace {

uint32_t BigEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// PNG: the signature, then the IHDR chunk, whose data starts with the width
// and the height.
std::optional<ImageSize> PngSize(std::istream& in) {
  unsigned char header[24];
  if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) return std::nullopt;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i) {
    if (header[i] != kSignature[i]) return std::nullopt;
  }
  if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R') {
    return std::nullopt;
  }
  return ImageSize{BigEndian(header + 16, 4), BigEndian(header + 20, 4)};
}

// JPEG: the segments after the start of image until a start-of-frame
// marker, whose data holds the precision, the height and the width.
std::optional<ImageSize> JpegSize(std::istream& in) {
  unsigned char start[2];
  if (!in.read(reinterpret_cast<char*>(start), 2) || start[0] != 0xFF || start[1] != 0xD8) {
    return std::nullopt;
  }
  // A header is far shorter; a file that never gets to a frame is left to
  // the decoder.
  constexpr int kMaxSegments = 1000;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    int byte = in.get();
    if (byte != 0xFF) return std::nullopt;
    while (byte == 0xFF) byte = in.get();  // fill bytes
    if (byte == EOF) return std::nullopt;
    const int marker = byte;
    // Markers without a length: TEM, RST0 to RST7.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data before a frame
    unsigned char lengthBytes[2];
    if (!in.read(reinterpret_cast<char*>(lengthBytes), 2)) return std::nullopt;
    const uint32_t length = BigEndian(lengthBytes, 2);
    if (length < 2) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      unsigned char data[5];
      if (length < 7 || !in.read(reinterpret_cast<char*>(data), 5)) return std::nullopt;
      return ImageSize{BigEndian(data + 3, 2), BigEndian(data + 1, 2)};
    }
    in.seekg(length - 2, std::ios::cur);
    if (!in) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageSize> ImageHeaderSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  if (std::optional<ImageSize> png = PngSize(in)) return png;
  in.clear();
  in.seekg(0);
  return JpegSize(in);
}

}  // namespace findsharp::render
