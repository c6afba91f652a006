// SPDX-License-Identifier: Apache-2.0
// The sharp scene a burst is rendered from: a photograph read with OpenCV
// (any format and size it reads) or the built-in resolution chart, fitted to
// the frame as the camera's reference view, in linear light.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace findsharp::render {

// Source files larger than this are refused before they are decoded, and
// images of more pixels than kMaxSourcePixels too: PNG and JPEG files by the
// size in their header, before decoding; other formats once decoded.
inline constexpr long long kMaxSourceFileBytes = 256ll << 20;
inline constexpr long long kMaxSourcePixels = 1ll << 28;

struct Scene {
  cv::Mat linearRgb;  // CV_32FC3, width x height, 0 to 1, channels R, G, B
  // Where a pixel (x, y) of the source lands in the frame:
  // (x - cropX) * scale, (y - cropY) * scale.
  double cropX = 0.0;
  double cropY = 0.0;
  double scale = 1.0;
  std::string name;  // the file, or "resolution chart"
};

// The source's centre, cut to the frame's aspect ratio and resized to
// width x height. RenderError for a missing, unreadable or oversized file.
Scene LoadScene(const std::string& path, int width, int height);

// The built-in chart: a Siemens star, slanted edges, bar groups of 2 to 16
// pixels per cycle and colour patches on a grey field, drawn at the frame's
// size.
Scene ResolutionChart(int width, int height);

// sRGB-encoded values (0 to 1) to linear light and back.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);

}  // namespace findsharp::render
