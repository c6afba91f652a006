#include "ImageSharpness.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "ColourFilter.h"

namespace findsharp::render {

double Tenengrad(const cv::Mat& codes, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions) {
  const cv::Mat green = GreenPlane(codes, bayerPattern, rawBit);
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
    const cv::Rect scaled(region.x / step, region.y / step, std::max(1, region.width / step),
                          std::max(1, region.height / step));
    const cv::Rect area = scaled & inner;
    if (area.area() > 0) areas.push_back(area);
  }
  if (areas.empty()) areas.push_back(inner);
  double sum = 0.0, count = 0.0;
  for (const cv::Rect& area : areas) {
    sum += cv::sum(energy(area))[0];
    count += area.area();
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
    const int last = std::min(green.rows - 2, bands[i].last / step);
    if (bands[i].last < bands[i].first || last < first) continue;
    const cv::Rect area(1, first, green.cols - 2, last - first + 1);
    const double count = static_cast<double>(area.area());
    energies[i].x = cv::sum(ex(area))[0] / count;
    energies[i].y = cv::sum(ey(area))[0] / count;
    energies[i].samples = area.area();
  }
  return energies;
}

std::vector<BandSpectrum> PlaneSpectra(const cv::Mat& green, int step,
                                       const std::vector<cv::Rect>& areas, double maxCycles) {
  std::vector<BandSpectrum> spectra(areas.size());
  constexpr double kNoiseCycles = 0.35;
  const cv::Rect plane(0, 0, green.cols, green.rows);
  for (size_t i = 0; i < areas.size(); ++i) {
    const cv::Rect& area = areas[i];
    if (area.width < 4 || area.height < 4 || (area & plane) != area) continue;
    cv::Mat patch = green(area).clone();
    patch -= cv::mean(patch)[0];
    cv::Mat window;
    cv::createHanningWindow(window, patch.size(), CV_32F);
    patch = patch.mul(window);
    cv::Mat spectrum;
    cv::dft(patch, spectrum, cv::DFT_COMPLEX_OUTPUT);
    const int w = spectrum.cols, h = spectrum.rows;
    BandSpectrum& out = spectra[i];
    double noiseSum = 0.0;
    int64_t noiseBins = 0;
    for (int ky = 0; ky <= h / 2; ++ky) {
      const double v = static_cast<double>(ky) / h;
      const cv::Vec2f* row = spectrum.ptr<cv::Vec2f>(ky);
      for (int kx = -(w - 1) / 2; kx <= w / 2; ++kx) {
        // One half plane: the other holds the same powers.
        if (ky == 0 && kx <= 0) continue;
        if ((ky == h / 2 && h % 2 == 0) && kx < 0) continue;
        const double u = static_cast<double>(kx) / w;
        const cv::Vec2f& c = row[kx < 0 ? kx + w : kx];
        const double power = static_cast<double>(c[0]) * c[0] + static_cast<double>(c[1]) * c[1];
        const double radius = std::hypot(u, v);
        if (radius > kNoiseCycles) {
          noiseSum += power;
          ++noiseBins;
        }
        if (radius > maxCycles) continue;
        out.u.push_back(static_cast<float>(u / step));
        out.v.push_back(static_cast<float>(v / step));
        out.power.push_back(static_cast<float>(power));
      }
    }
    out.noise = noiseBins > 0 ? noiseSum / static_cast<double>(noiseBins) : 0.0;
    out.samples = area.area();
  }
  return spectra;
}

}  // namespace findsharp::render
