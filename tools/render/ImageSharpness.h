// SPDX-License-Identifier: Apache-2.0
// The image measure of sharpness: the Tenengrad of the green plane, the
// mean of the squared Sobel gradient magnitude (3 x 3 kernels) of the green
// sites averaged per colour cell, in units of full scale. Larger is
// sharper; a blur of b pixels lowers it roughly as 1 / b for edges, and
// sensor noise raises it, so it compares frames of one scene and one
// exposure, not different scenes.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "ColourFilter.h"

namespace findsharp::render {

// Frame-pixel rectangles; empty: the whole frame.
double Tenengrad(const cv::Mat& codes, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions = {});
// The same measure made a band of rows at a time (ColourFilter's CodeRows):
// the memory of one band instead of the frame's planes.
double Tenengrad(const CodeRows& rows, int width, int height, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions = {}, int bandRows = 0);

// The same gradient energy along each image axis: the mean squared
// horizontal (x) and vertical (y) Sobel gradient of the green plane, both in
// units of full scale squared.
struct AxisEnergy {
  double x = 0.0;
  double y = 0.0;
  int64_t samples = 0;  // green-plane pixels averaged; 0: the band has none
};

// AxisEnergy of bands of frame rows [first, last] (inclusive; clipped to
// the frame), one result per band in the order given; the plane's border
// rows and columns are left out as in Tenengrad. A smear of b pixels along
// one axis lowers that axis's energy roughly as 1 / (b + w) for edges of
// width w, and leaves the other axis's energy nearly as it was.
struct RowBand {
  int first = 0;
  int last = 0;
};
std::vector<AxisEnergy> BandAxisEnergy(const cv::Mat& codes, int bayerPattern, int rawBit,
                                       const std::vector<RowBand>& bands);

}  // namespace findsharp::render
