// SPDX-License-Identifier: Apache-2.0
#include "SceneSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageHeader.h"
#include "RenderError.h"

namespace findsharp::render {
namespace {

// Produces the linear RGB scene that frames are rendered from, either from an image file or as a
// drawn test chart. LoadScene checks the file and its declared size before decoding, crops the
// picture to the frame's aspect ratio, linearises it and only then resizes it. ResolutionChart
// draws in 8-bit sRGB codes at the frame's size, so it needs no crop or resize. Both pass through
// ToLinearRgb, which expects 8- or 16-bit BGR, and refusals in LoadScene are thrown as
// RenderError.
constexpr double kPi = 3.14159265358979323846;

// An 8- or 16-bit BGR image to linear RGB floats.
cv::Mat ToLinearRgb(const cv::Mat& bgr) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  const double maxCode = bgr.depth() == CV_16U ? 65535.0 : 255.0;
  cv::Mat linear;
  // Besides scaling to 0 to 1, this allocates the float image that both branches fill. The 8-bit
  // branch overwrites it from a 256-entry table, which saves a pow per sample; code 128 becomes
  // about 0.216. The 16-bit branch converts the scaled values in place.
  rgb.convertTo(linear, CV_32FC3, 1.0 / maxCode);
  if (bgr.depth() == CV_8U) {
    float table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<float>(SrgbToLinear(i / 255.0));
    for (int y = 0; y < rgb.rows; ++y) {
      const uint8_t* in = rgb.ptr<uint8_t>(y);
      float* out = linear.ptr<float>(y);
      for (int i = 0; i < rgb.cols * 3; ++i) out[i] = table[in[i]];
    }
  } else {
    for (int y = 0; y < linear.rows; ++y) {
      float* row = linear.ptr<float>(y);
      for (int i = 0; i < linear.cols * 3; ++i) row[i] = static_cast<float>(SrgbToLinear(row[i]));
    }
  }
  return linear;
}

// A filled polygon, anti-aliased, with sub-pixel corners.
void FillPolygon(cv::Mat& image, const std::vector<cv::Point2d>& corners,
                 const cv::Scalar& colour) {
  // Corners are passed to OpenCV as integers with 4 fractional bits, so they land on sixteenths of
  // a pixel: 10.3 becomes 165, which is 10.3125.
  constexpr int kShift = 4;
  std::vector<cv::Point> points;
  for (const cv::Point2d& corner : corners) {
    points.emplace_back(static_cast<int>(std::lround(corner.x * (1 << kShift))),
                        static_cast<int>(std::lround(corner.y * (1 << kShift))));
  }
  cv::fillPoly(image, std::vector<std::vector<cv::Point>>{points}, colour, cv::LINE_AA, kShift);
}

}  // namespace

// Expects 0 to 1 and does not clamp. The linear piece near black joins the power curve at 0.04045.
double SrgbToLinear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The inverse of SrgbToLinear, with its input clamped first so that the result stays within 0 to
// 1. The thresholds correspond: 0.0031308 * 12.92 is about 0.04045.
double LinearToSrgb(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

Scene LoadScene(const std::string& path, int width, int height) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    throw RenderError("cannot open " + path + ": " + std::strerror(errno));
  }
  // stat follows symbolic links, so a link to a regular file passes, while directories, pipes and
  // devices stop here.
  if (!S_ISREG(info.st_mode)) throw RenderError(path + " is not a regular file");
  if (info.st_size > kMaxSourceFileBytes) {
    throw RenderError(path + " has " + std::to_string(info.st_size) + " bytes; source images of " +
                      "at most " + std::to_string(kMaxSourceFileBytes) + " bytes are read");
  }
  // The size a PNG or JPEG declares is checked before the decoder allocates
  // the picture: a few hundred kilobytes may declare gigabytes of pixels.
  if (const std::optional<ImageSize> size = ImageHeaderSize(path)) {
    if (size->width * size->height > kMaxSourcePixels) {
      throw RenderError(path + " has " + std::to_string(size->width) + " x " +
                        std::to_string(size->height) + " pixels; at most " +
                        std::to_string(kMaxSourcePixels) + " are rendered from");
    }
  }
  cv::Mat decoded;
  try {
    decoded = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_ANYDEPTH);
  } catch (const cv::Exception& error) {
    throw RenderError(path + ": OpenCV could not read it: " + error.what());
  }
  if (decoded.empty()) {
    throw RenderError(path + " is not an image that OpenCV reads (PNG, JPEG, TIFF, BMP, ...)");
  }
  // Checked again on the decoded picture because ImageHeaderSize gives no size for formats other
  // than PNG and JPEG.
  if (static_cast<long long>(decoded.total()) > kMaxSourcePixels) {
    throw RenderError(path + " has " + std::to_string(decoded.cols) + " x " +
                      std::to_string(decoded.rows) + " pixels; at most " +
                      std::to_string(kMaxSourcePixels) + " are rendered from");
  }
  if (decoded.depth() != CV_8U && decoded.depth() != CV_16U) {
    cv::Mat converted;
    // ToLinearRgb handles only 8 and 16 bits, so other depths are stretched until their smallest
    // value is 0 and their largest 65535; the absolute level is lost.
    cv::normalize(decoded, converted, 0.0, 65535.0, cv::NORM_MINMAX, CV_16U);
    decoded = converted;
  }

  // The largest centred region of the frame's aspect ratio.
  const double aspect = static_cast<double>(width) / height;
  // One side is kept whole and the other cut. A 4000 x 3000 source for a 1920 x 1080 frame keeps
  // its width and takes 4000 / 1.778 = 2250 rows, starting at row 375.
  double cropW = decoded.cols, cropH = decoded.rows;
  if (cropW / cropH > aspect) {
    cropW = cropH * aspect;
  } else {
    cropH = cropW / aspect;
  }
  const int cw = std::max(1, static_cast<int>(std::lround(cropW)));
  const int ch = std::max(1, static_cast<int>(std::lround(cropH)));
  const int cx = (decoded.cols - cw) / 2, cy = (decoded.rows - ch) / 2;
  // Linearised before the resize so that pixels are averaged as light: black and white mix to 0.5,
  // where averaging the encoded values would give about 0.21. Cropping first keeps the float image
  // small.
  const cv::Mat linear = ToLinearRgb(decoded(cv::Rect(cx, cy, cw, ch)));

  Scene scene;
  const bool shrinking = cw > width;
  cv::resize(linear, scene.linearRgb, cv::Size(width, height), 0, 0,
             shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
  scene.cropX = cx;
  scene.cropY = cy;
  // Frame pixels per source pixel, 0.48 for 4000 columns shown in 1920. The width alone is enough
  // because the crop has the frame's aspect ratio up to rounding.
  scene.scale = static_cast<double>(width) / cw;
  scene.name = path;
  return scene;
}

Scene ResolutionChart(int width, int height) {
  cv::Mat chart(height, width, CV_8UC3, cv::Scalar(128, 128, 128));
  const double side = std::min(width, height);
  const cv::Point2d centre(width * 0.5, height * 0.5);

  // Siemens star: 36 black wedges on white.
  const double radius = 0.3 * side;
  cv::circle(chart, centre, static_cast<int>(radius), cv::Scalar(235, 235, 235), cv::FILLED,
             cv::LINE_AA);
  constexpr int kSpokes = 36;
  for (int k = 0; k < kSpokes; ++k) {
    // Each wedge fills the first half of its 10 degree sector, so dark and light are equally wide.
    // A cycle shrinks towards the centre: at a radius of 46 pixels it is about 8 pixels long.
    const double a0 = 2.0 * kPi * k / kSpokes, a1 = 2.0 * kPi * (k + 0.5) / kSpokes;
    FillPolygon(chart,
                {centre,
                 {centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)},
                 {centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)}},
                cv::Scalar(20, 20, 20));
  }

  // Slanted edges (5 degrees) in the four corners.
  const double square = 0.16 * side;
  const double tilt = 5.0 * kPi / 180.0;
  const cv::Point2d corners[4] = {{0.12 * width, 0.14 * height},
                                  {0.88 * width, 0.14 * height},
                                  {0.12 * width, 0.86 * height},
                                  {0.88 * width, 0.86 * height}};
  for (const cv::Point2d& c : corners) {
    std::vector<cv::Point2d> box;
    for (int k = 0; k < 4; ++k) {
      // Corners lie at 50, 140, 230 and 320 degrees, which tilts the sides by 5 degrees. The
      // distance 0.7071 * square is half the diagonal, so each side is square pixels long.
      const double a = tilt + kPi / 4 + k * kPi / 2;
      box.emplace_back(c.x + square * 0.7071 * std::cos(a), c.y + square * 0.7071 * std::sin(a));
    }
    FillPolygon(chart, box, cv::Scalar(25, 25, 25));
  }

  // Bar groups above and below the star: 2, 3, 4, 6, 8, 12 and 16 pixels per
  // cycle, vertical bars on top, horizontal bars below.
  const int periods[] = {2, 3, 4, 6, 8, 12, 16};
  const int groupW = std::max(1, width / 8);
  const int barH = std::max(1, static_cast<int>(0.09 * height));
  for (int g = 0; g < 7; ++g) {
    const int x0 = width / 16 + g * groupW;
    const int period = periods[g];
    for (int x = x0; x < std::min(width, x0 + groupW - 4); ++x) {
      // The dark part is period / 2 columns, which for period 3 is only one; the extra test
      // darkens a second, giving two dark and one light, as (period + 1) / 2 does for the lower
      // bars.
      if ((x - x0) % period < period / 2 || (period == 3 && (x - x0) % 3 == 1)) {
        cv::line(chart, {x, 2}, {x, std::min(height - 1, 2 + barH)}, cv::Scalar(30, 30, 30));
      } else {
        cv::line(chart, {x, 2}, {x, std::min(height - 1, 2 + barH)}, cv::Scalar(230, 230, 230));
      }
    }
    // Mirrors the upper bars: both groups are barH + 1 rows tall and leave two rows free at the
    // frame's edge. For height 1000 they cover rows 2 to 92 and 907 to 997.
    const int y0 = height - 3 - barH;
    for (int y = std::max(0, y0); y < height - 2; ++y) {
      const bool dark = (y - y0) % period < (period + 1) / 2;
      cv::line(chart, {x0, y}, {std::min(width - 1, x0 + groupW - 5), y},
               dark ? cv::Scalar(30, 30, 30) : cv::Scalar(230, 230, 230));
    }
  }

  // Colour patches down the left and right edges (BGR).
  const cv::Scalar patches[6] = {{40, 40, 200},  {40, 180, 40},  {200, 60, 30},
                                 {40, 200, 220}, {200, 40, 200}, {220, 200, 40}};
  const int patch = std::max(1, static_cast<int>(0.07 * side));
  for (int k = 0; k < 6; ++k) {
    const int y = static_cast<int>(height * (0.3 + 0.07 * k));
    cv::rectangle(chart, cv::Rect(2, y, patch, patch), patches[k], cv::FILLED);
    // The right edge takes the colours in reverse order, so the two patches at one height differ.
    cv::rectangle(chart, cv::Rect(width - 2 - patch, y, patch, patch), patches[5 - k], cv::FILLED);
  }

  Scene scene;
  scene.linearRgb = ToLinearRgb(chart);
  scene.name = "resolution chart";
  return scene;
}

}  // namespace findsharp::render
