// SPDX-License-Identifier: Apache-2.0
// The pixel size an image file declares in its header, read before the file
// is decoded: a small compressed file may declare a picture of gigabytes.
#pragma once

#include <optional>
#include <string>

namespace findsharp::render {

struct ImageSize {
  long long width = 0;
  long long height = 0;
};

// The width and height in the header of a PNG or JPEG file (the format is
// told by its signature, not its name). Nullopt for another format, a file
// that cannot be read, or a header that does not give the size; the decoder
// then has the last word.
std::optional<ImageSize> ImageHeaderSize(const std::string& path);

}  // namespace findsharp::render
