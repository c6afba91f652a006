// The image measure of sharpness: the Tenengrad of the green plane, the
// mean of the squared Sobel gradient magnitude (3 x 3 kernels) of the green
// sites averaged per colour cell, in units of full scale. Larger is
// sharper; a blur of b pixels lowers it roughly as 1 / b for edges, and
// sensor noise raises it, so it compares frames of one scene and one
// exposure, not different scenes.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace findsharp::render {

// Frame-pixel rectangles; empty: the whole frame.
double Tenengrad(const cv::Mat& codes, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions = {});

}  // namespace findsharp::render
