// SPDX-License-Identifier: Apache-2.0
#include "ImageSharpness.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "ColourFilter.h"

namespace findsharp::render {

double Tenengrad(const cv::Mat& codes, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions) {
  const cv::Mat green = GreenPlane(codes, bayerPattern, rawBit);
  // A plane this small has no pixel inside the border.
  if (green.cols < 3 || green.rows < 3) return 0.0;
  cv::Mat gx, gy;
  // Sobel's 3 x 3 kernels sum to 8 for a unit step: scaled to a step of one.
  cv::Sobel(green, gx, CV_32F, 1, 0, 3, 0.125);
  cv::Sobel(green, gy, CV_32F, 0, 1, 3, 0.125);
  cv::Mat energy = gx.mul(gx) + gy.mul(gy);
  // The border rows and columns see the reflected image: left out.
  const cv::Rect inner(1, 1, green.cols - 2, green.rows - 2);
  const int step = GreenPlaneStep(bayerPattern);
  std::vector<cv::Rect> areas;
  for (const cv::Rect& region : regions) {
    // A region narrower than a colour cell still keeps one plane pixel.
    const cv::Rect scaled(region.x / step, region.y / step, std::max(1, region.width / step),
                          std::max(1, region.height / step));
    const cv::Rect area = scaled & inner;
    if (area.area() > 0) areas.push_back(area);
  }
  // With no regions given, or none that reaches the interior, the whole interior is measured.
  if (areas.empty()) areas.push_back(inner);
  double sum = 0.0, count = 0.0;
  for (const cv::Rect& area : areas) {
    // Sums are pooled before dividing, so larger areas weigh more and overlapping ones count
    // twice.
    sum += cv::sum(energy(area))[0];
    count += area.area();
  }
  return sum / count;
}

double Tenengrad(const CodeRows& rows, int width, int height, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions, int bandRows) {
  const int step = GreenPlaneStep(bayerPattern);
  const int planeW = width / step, planeH = height / step;
  if (planeW < 3 || planeH < 3) return 0.0;
  // The areas as the whole-plane measure takes them.
  const cv::Rect inner(1, 1, planeW - 2, planeH - 2);
  std::vector<cv::Rect> areas;
  for (const cv::Rect& region : regions) {
    const cv::Rect scaled(region.x / step, region.y / step, std::max(1, region.width / step),
                          std::max(1, region.height / step));
    const cv::Rect area = scaled & inner;
    if (area.area() > 0) areas.push_back(area);
  }
  if (areas.empty()) areas.push_back(inner);
  // Plane rows a band at a time, each with the rows that Sobel reads above
  // and below it; the frame's own first and last rows are reflected as the
  // whole-plane measure reflects them.
  constexpr int kMargin = 2;
  const int band = std::max(1, (bandRows > 0 ? bandRows : BandRows(width)) / step);
  std::vector<double> sums(areas.size(), 0.0);
  for (int first = 0; first < planeH; first += band) {
    const int last = std::min(planeH, first + band);
    const int from = std::max(0, first - kMargin);
    const int to = std::min(planeH, last + kMargin);
    const cv::Mat green = GreenPlane(rows(from * step, (to - from) * step), bayerPattern, rawBit);
    cv::Mat gx, gy;
    cv::Sobel(green, gx, CV_32F, 1, 0, 3, 0.125);
    cv::Sobel(green, gy, CV_32F, 0, 1, 3, 0.125);
    const cv::Mat energy = gx.mul(gx) + gy.mul(gy);
    for (size_t k = 0; k < areas.size(); ++k) {
      const cv::Rect part = areas[k] & cv::Rect(0, first, planeW, last - first);
      if (part.area() == 0) continue;
      sums[k] += cv::sum(energy(part - cv::Point(0, from)))[0];
    }
  }
  double sum = 0.0, count = 0.0;
  for (size_t k = 0; k < areas.size(); ++k) {
    sum += sums[k];
    count += areas[k].area();
  }
  return sum / count;
}

std::vector<AxisEnergy> BandAxisEnergy(const cv::Mat& codes, int bayerPattern, int rawBit,
                                       const std::vector<RowBand>& bands) {
  std::vector<AxisEnergy> energies(bands.size());
  const cv::Mat green = GreenPlane(codes, bayerPattern, rawBit);
  if (green.cols < 3 || green.rows < 3) return energies;
  cv::Mat gx, gy;
  cv::Sobel(green, gx, CV_32F, 1, 0, 3, 0.125);
  cv::Sobel(green, gy, CV_32F, 0, 1, 3, 0.125);
  const cv::Mat ex = gx.mul(gx);
  const cv::Mat ey = gy.mul(gy);
  const int step = GreenPlaneStep(bayerPattern);
  for (size_t i = 0; i < bands.size(); ++i) {
    // Plane rows whose colour cell lies in the band, without the border.
    const int first = std::max(1, bands[i].first / step);
    // For step 2, frame rows 10 to 19 become plane rows 5 to 9.
    const int last = std::min(green.rows - 2, bands[i].last / step);
    // A reversed or fully clipped band keeps its zero result, so the indices still match bands.
    if (bands[i].last < bands[i].first || last < first) continue;
    const cv::Rect area(1, first, green.cols - 2, last - first + 1);
    const double count = static_cast<double>(area.area());
    energies[i].x = cv::sum(ex(area))[0] / count;
    energies[i].y = cv::sum(ey(area))[0] / count;
    energies[i].samples = area.area();
  }
  return energies;
}

}  // namespace findsharp::render
