// SPDX-License-Identifier: Apache-2.0
// The sensor's colour filter: a linear RGB image sampled to the Bayer or
// quad-Bayer mosaic of a RAW frame and quantised to its codes (with shot
// and read noise on request), and the way back for looking at RAW frames:
// the green plane and a demosaiced picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

namespace findsharp::render {

enum class Colour { kRed = 0, kGreen = 1, kBlue = 2 };

// Patterns 0 to 3 give the top-left 2 x 2 cell (upper-left, upper-right,
// lower-left, lower-right): 0 G R B G, 1 R G G B, 2 B G G R, 3 G B R G;
// 5 to 8 are the same orders with every site a 2 x 2 block (quad-Bayer).
bool IsValidPattern(int bayerPattern);
Colour ColourAt(int bayerPattern, int x, int y);

struct SensorModel {
  int rawBit = 10;
  // Electrons at a linear value of 1 (white); 0 leaves out the shot noise.
  double fullWellElectrons = 0.0;
  double readNoiseCodes = 0.0;  // Gaussian, standard deviation in codes
  uint64_t seed = 1;
};

// Each pixel's filter colour of a linear RGB image (CV_32FC3), scaled to
// the codes 0 to 2^rawBit - 1, rounded, with the noise; row by row.
std::vector<uint16_t> MosaicCodes(const cv::Mat& linearRgb, int bayerPattern,
                                  const SensorModel& sensor);

// The RAW codes (width x height, row by row) as an image (CV_16UC1).
cv::Mat CodesImage(const std::vector<uint16_t>& codes, int width, int height);

// The green sites averaged per colour cell (2 x 2, or 4 x 4 for quad-Bayer),
// scaled to 0 to 1 (CV_32FC1, a half or a quarter of the size).
cv::Mat GreenPlane(const cv::Mat& codes, int bayerPattern, int rawBit);
// How many frame pixels one pixel of the green plane stands for.
int GreenPlaneStep(int bayerPattern);

// A demosaiced, gamma-encoded 8-bit BGR picture of the frame's size.
cv::Mat DemosaicPicture(const cv::Mat& codes, int bayerPattern, int rawBit);

// A frame's codes a band of rows at a time, so that a large frame is never
// held whole: rows(first, count) gives rows first to first + count - 1 as a
// CV_16UC1 image of the frame's width.
using CodeRows = std::function<cv::Mat(int first, int count)>;

// The rows of a band: a multiple of 4 (whole colour cells of every pattern)
// of about 2 megapixels, at least 16.
int BandRows(int width);

// DemosaicPicture of the whole frame made a band at a time (each with a
// margin of rows that the demosaicing reads around it): the memory of the
// picture and of one band. Bands start on a multiple of 4 rows, so that each
// keeps the pattern's phase; with rows a multiple of 4 the picture is the
// whole frame's pixel for pixel, otherwise only the last band is resized to
// the frame's rows (the whole frame's picture is stretched by a fraction of
// a row).
cv::Mat DemosaicPicture(const CodeRows& rows, int width, int height, int bayerPattern, int rawBit,
                        int bandRows = 0);

}  // namespace findsharp::render
