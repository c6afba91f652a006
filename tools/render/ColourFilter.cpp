// SPDX-License-Identifier: Apache-2.0
#include "ColourFilter.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

#include "SceneSource.h"

namespace findsharp::render {
namespace {

// Upper-left, upper-right, lower-left, lower-right of each order.
constexpr Colour kCells[4][4] = {
    {Colour::kGreen, Colour::kRed, Colour::kBlue, Colour::kGreen},
    {Colour::kRed, Colour::kGreen, Colour::kGreen, Colour::kBlue},
    {Colour::kBlue, Colour::kGreen, Colour::kGreen, Colour::kRed},
    {Colour::kGreen, Colour::kBlue, Colour::kRed, Colour::kGreen},
};

// Patterns 0 to 3 are the plain orders, 5 to 8 the same orders with each cell site widened to 2 x
// 2. The pattern modulo 5 is thus the row of kCells for both.
bool IsQuad(int bayerPattern) { return bayerPattern >= 5; }

// OpenCV's conversion for each order of the top-left cell.
int DemosaicCode(int order) {
  switch (order) {
    case 0:
      return cv::COLOR_BayerGRBG2BGR;
    case 1:
      return cv::COLOR_BayerRGGB2BGR;
    case 2:
      return cv::COLOR_BayerBGGR2BGR;
    default:
      return cv::COLOR_BayerGBRG2BGR;
  }
}

}  // namespace

// 4 is left out because 4 % 5 would point past the four rows of kCells. The functions below expect
// a pattern that passes this test.
bool IsValidPattern(int bayerPattern) {
  return bayerPattern >= 0 && bayerPattern <= 8 && bayerPattern != 4;
}

// Pattern 6 at (2, 1): step 2 gives cell (1, 0), and row 1 of kCells has green there. Coordinates
// must not be negative, or the index would be too.
Colour ColourAt(int bayerPattern, int x, int y) {
  const int step = IsQuad(bayerPattern) ? 2 : 1;
  const int cellX = (x / step) % 2, cellY = (y / step) % 2;
  return kCells[bayerPattern % 5][cellY * 2 + cellX];
}

int GreenPlaneStep(int bayerPattern) { return IsQuad(bayerPattern) ? 4 : 2; }

// Takes one channel per site, scales it to codes, adds noise and rounds. The generator starts from
// the sensor's seed and sites are visited row by row, so equal input gives equal noise; another
// loop order or number of draws would change it.
std::vector<uint16_t> MosaicCodes(const cv::Mat& linearRgb, int bayerPattern,
                                  const SensorModel& sensor) {
  const int width = linearRgb.cols, height = linearRgb.rows;
  const double maxCode = std::ldexp(1.0, sensor.rawBit) - 1.0;
  std::vector<uint16_t> codes(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::mt19937_64 random(sensor.seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  const bool noisy = sensor.fullWellElectrons > 0.0 || sensor.readNoiseCodes > 0.0;
  for (int y = 0; y < height; ++y) {
    const float* row = linearRgb.ptr<float>(y);
    for (int x = 0; x < width; ++x) {
      // The Colour value doubles as the channel index, so the enumeration and the channels of
      // linearRgb must keep the same order.
      const int channel = static_cast<int>(ColourAt(bayerPattern, x, y));
      double value = std::clamp(static_cast<double>(row[x * 3 + channel]), 0.0, 1.0) * maxCode;
      if (noisy) {
        double variance = sensor.readNoiseCodes * sensor.readNoiseCodes;
        // Shot noise: value codes are value x fullWell / maxCode electrons, with a variance of the
        // same number, turned back into codes squared. With maxCode 1023, a full well of 10230 and
        // value 500 it adds 50.
        if (sensor.fullWellElectrons > 0.0) variance += value * maxCode / sensor.fullWellElectrons;
        value += std::sqrt(variance) * normal(random);
      }
      // Noise can push the value past either end, where the cast to 16 bits would give a wrong
      // code, hence the second clamp.
      codes[static_cast<size_t>(y) * width + x] =
          static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, maxCode)));
    }
  }
  return codes;
}

// The inner Mat only borrows the vector's memory; clone gives the result its own, so it may
// outlive codes.
cv::Mat CodesImage(const std::vector<uint16_t>& codes, int width, int height) {
  return cv::Mat(height, width, CV_16UC1, const_cast<uint16_t*>(codes.data())).clone();
}

// Each output pixel is the mean of the green sites in one block, scaled to 0..1: 2 of 4 sites for
// a plain pattern, 8 of 16 for a quad one, so count is not zero. Rows and columns beyond the last
// whole block are dropped.
cv::Mat GreenPlane(const cv::Mat& codes, int bayerPattern, int rawBit) {
  const int step = GreenPlaneStep(bayerPattern);
  const int width = codes.cols / step, height = codes.rows / step;
  const double scale = 1.0 / (std::ldexp(1.0, rawBit) - 1.0);
  cv::Mat plane(height, width, CV_32FC1);
  for (int gy = 0; gy < height; ++gy) {
    float* out = plane.ptr<float>(gy);
    for (int gx = 0; gx < width; ++gx) {
      double sum = 0.0;
      int count = 0;
      for (int dy = 0; dy < step; ++dy) {
        const uint16_t* in = codes.ptr<uint16_t>(gy * step + dy);
        for (int dx = 0; dx < step; ++dx) {
          const int x = gx * step + dx;
          if (ColourAt(bayerPattern, x, gy * step + dy) == Colour::kGreen) {
            sum += in[x];
            ++count;
          }
        }
      }
      out[gx] = static_cast<float>(sum * scale / count);
    }
  }
  return plane;
}

cv::Mat DemosaicPicture(const cv::Mat& codes, int bayerPattern, int rawBit) {
  cv::Mat bayer;
  if (IsQuad(bayerPattern)) {
    // Each 2 x 2 block of one colour becomes one site of a half-size Bayer
    // frame.
    cv::Mat binned;
    codes.convertTo(binned, CV_32F);
    cv::resize(binned, binned, cv::Size(codes.cols / 2, codes.rows / 2), 0, 0, cv::INTER_AREA);
    binned.convertTo(bayer, CV_16U);
  } else {
    // Shares the pixels of codes without a copy, so bayer must only be read from here on.
    bayer = codes;
  }
  // Even sizes keep the demosaicing's colour cells whole.
  bayer = bayer(cv::Rect(0, 0, bayer.cols & ~1, bayer.rows & ~1));
  // Too small for one whole colour cell: the picture is black, in the size of codes.
  if (bayer.cols < 2 || bayer.rows < 2)
    return cv::Mat(codes.rows, codes.cols, CV_8UC3, cv::Scalar::all(0));
  cv::Mat bgr;
  cv::cvtColor(bayer, bgr, DemosaicCode(bayerPattern % 5));
  cv::Mat linear;
  bgr.convertTo(linear, CV_32FC3, 1.0 / (std::ldexp(1.0, rawBit) - 1.0));
  // The curve is evaluated once for 4096 even levels instead of per channel value; each value
  // takes the nearest level, so 0.5 gives 2047.5 and entry 2048.
  uint8_t table[4096];
  for (int i = 0; i < 4096; ++i) {
    table[i] = static_cast<uint8_t>(std::lround(255.0 * LinearToSrgb(i / 4095.0)));
  }
  cv::Mat picture(linear.rows, linear.cols, CV_8UC3);
  for (int y = 0; y < linear.rows; ++y) {
    const float* in = linear.ptr<float>(y);
    uint8_t* out = picture.ptr<uint8_t>(y);
    for (int i = 0; i < linear.cols * 3; ++i) {
      const double v = std::clamp(static_cast<double>(in[i]), 0.0, 1.0);
      out[i] = table[static_cast<int>(std::lround(v * 4095.0))];
    }
  }
  // Binning halves the size and the cut to even sizes may drop a row or column; stretching
  // restores the size that callers expect.
  if (picture.cols != codes.cols || picture.rows != codes.rows) {
    cv::resize(picture, picture, cv::Size(codes.cols, codes.rows), 0, 0, cv::INTER_LINEAR);
  }
  return picture;
}

// About 2^21 sites per band, in a multiple of 4 rows and at least 16: width 3000 gives 699, cut to
// 696.
int BandRows(int width) {
  const int rows = static_cast<int>((2ll << 20) / std::max(1, width));
  return std::max(16, rows & ~3);
}

// Builds the picture band by band, asking rows for a first row and a row count, so the whole
// mosaic is not needed at once. Each band is demosaiced with its margin, and only its own rows are
// copied.
cv::Mat DemosaicPicture(const CodeRows& rows, int width, int height, int bayerPattern, int rawBit,
                        int bandRows) {
  // The demosaicing reads a cell around each site, the quad pattern's
  // binning and resizing twice that: 8 rows cover both.
  constexpr int kMargin = 8;
  // A given height is rounded up, 10 to 12. With bands in multiples of 4 and a margin of 8, each
  // part starts on a multiple of 4 rows; otherwise its colours would be read from the wrong cell
  // sites.
  const int band = bandRows > 0 ? (bandRows + 3) & ~3 : BandRows(width);
  cv::Mat picture(height, width, CV_8UC3);
  for (int first = 0; first < height; first += band) {
    const int last = std::min(height, first + band);
    const int from = std::max(0, first - kMargin);
    const int to = std::min(height, last + kMargin);
    const cv::Mat part = DemosaicPicture(rows(from, to - from), bayerPattern, rawBit);
    part.rowRange(first - from, last - from).copyTo(picture.rowRange(first, last));
  }
  return picture;
}

}  // namespace findsharp::render
