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

namespace findsharp::render {

// Frame-pixel rectangles; empty: the whole frame.
double Tenengrad(const cv::Mat& codes, int bayerPattern, int rawBit,
                 const std::vector<cv::Rect>& regions = {});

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

// The power spectrum of areas of a green plane (GreenPlane; `step` frame
// pixels per plane pixel), each less its mean and under a 2-D Hann window:
// the bins of one half plane whose frequency lies within maxCycles cycles
// per plane pixel (the constant term left out), their frequencies in cycles
// per frame pixel. A smear k multiplies a static scene's spectrum by |K|^2
// whatever the scene, so the ratio of two frames' spectra of the same part
// of the scene is that of their smears. `noise` is the mean power of the
// bins beyond 0.35 cycles per plane pixel, where sensor noise dominates a
// blurred area. An area not inside the plane, or smaller than 4 x 4, gives
// an empty spectrum.
struct BandSpectrum {
  std::vector<float> u, v;  // cycles per frame pixel along x and y
  std::vector<float> power;
  double noise = 0.0;
  int64_t samples = 0;  // plane pixels transformed; 0: none
};
std::vector<BandSpectrum> PlaneSpectra(const cv::Mat& green, int step,
                                       const std::vector<cv::Rect>& areas, double maxCycles);

}  // namespace findsharp::render
