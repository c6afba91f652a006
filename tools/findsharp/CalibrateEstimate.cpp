#include "CalibrateEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include <opencv2/imgproc.hpp>

#include "BurstManifest.h"
#include "ColourFilter.h"
#include "ImageSharpness.h"
#include "LibraryLog.h"
#include "RawPacking.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"

namespace findsharp::tool {
namespace {

// A burst moves enough when some band's predicted smear differs by this
// much between two of its frames.
constexpr double kMinMotionSpreadPx = 1.0;
// A match curve whose minimum lies less than this share below its median
// says nothing.
constexpr double kMinCurveDepth = 0.01;
// The readout is placed by how the frames' rows shift against the next
// frame's (below): a curve whose minimum lies less than this share below
// its median says nothing.
constexpr double kMinReadoutCurveDepth = 0.01;
// The strips whose shift between two frames is measured: this many rows of
// the green plane on either side of a band's first row.
constexpr int kStripHalfRows = 16;
// A strip's phase correlation with a weaker peak than this (0 to 1) is
// left out: too little texture, or the scene does not match.
constexpr double kMinStripResponse = 0.1;
constexpr int kStripRounds = 3;
// A strip's squared miss counts at most as much as one of this many robust
// standard deviations of all the strips' misses at the frames' readout: a
// strip with too little texture, or on what the correlation confused,
// weighs no more than that.
constexpr double kShiftOutliers = 3.0;
// The predicted shift between two frames follows the motion's path in
// steps of about this many microseconds.
constexpr double kShiftPartUs = 2000.0;
// The gain between the measured and the predicted shifts of the frames
// (the focal length's error, and the image axes' sign) must lie within
// these bounds in size.
constexpr double kMinShiftGain = 0.5, kMaxShiftGain = 2.0;
// Predicted smears that differ by less than this across the frames give a
// band no slope to fit.
constexpr double kFlatSpreadPx2 = 1e-6;
// The smears, in frame pixels, that a band may show without motion (edge
// width and the green plane's half resolution): its gradient energy goes as
// 1 / (w + b), and each burst's fit takes the w of these that matches best.
constexpr double kEdgeWidthsPx[] = {2.0, 3.0, 4.5, 6.0, 9.0, 13.0, 20.0};
// The predicted smear is summed over the track boxes of this many parts of
// the exposure (PartSmears); 4 and 8 parts matched the rendered sets about
// as well, one part (the whole box) worse.
constexpr int kSmearParts = 2;

struct PreparedFrame {
  const BurstFrame* frame = nullptr;
  std::vector<render::RowBand> rows;
  std::vector<render::AxisEnergy> energy;  // per band
  // Per band of the reference frame, where its part of the scene lies in
  // this frame's bands: between band `source` and the next, `weight` of the
  // way (the camera moves between frames, and the energies are measured on
  // the same part of the scene in every frame).
  std::vector<size_t> source;
  std::vector<double> weight;
  // Towards the next frame of the burst (empty for the last): per band, how
  // far the rows about the band's first row moved (px along x and y), from
  // the phase correlation of strips of the green planes; not-a-number
  // where a strip leaves a frame or its correlation is weak.
  std::vector<std::array<double, 2>> shift;
  double shiftRows = 0.0;  // the whole frame's vertical shift to the next, rows
};

struct PreparedBurst {
  const Burst* burst = nullptr;
  std::vector<PreparedFrame> frames;
  std::vector<int64_t> bandRows;  // each band's first row
};

// How far the rows about each band's first row move from one frame to the
// next: the whole frame's shift (phase correlation of the green planes,
// whole pixels), then per band a strip kStripHalfRows above and below the
// band's first row against the same strip moved by that shift.
void StripShifts(const std::vector<cv::Mat>& greens, int step, PreparedBurst* burst) {
  for (size_t f = 0; f + 1 < greens.size(); ++f) {
    PreparedFrame& frame = burst->frames[f];
    frame.shift.assign(burst->bandRows.size(), {NAN, NAN});
    const cv::Mat& a = greens[f];
    const cv::Mat& b = greens[f + 1];
    if (a.size() != b.size() || a.rows < 2 * kStripHalfRows || a.cols < 16) continue;
    cv::Mat window;
    cv::createHanningWindow(window, a.size(), CV_32F);
    const cv::Point2d whole = cv::phaseCorrelate(a, b, window);
    if (!std::isfinite(whole.x) || !std::isfinite(whole.y)) continue;
    const int sx = static_cast<int>(std::lround(whole.x));
    const int sy = static_cast<int>(std::lround(whole.y));
    frame.shiftRows = whole.y * step;
    const int left = std::max(0, -sx), right = std::min(a.cols, a.cols - sx);
    if (right - left < 16) continue;
    cv::Mat stripWindow;
    cv::createHanningWindow(stripWindow, cv::Size(right - left, 2 * kStripHalfRows), CV_32F);
    for (size_t k = 0; k < burst->bandRows.size(); ++k) {
      const int centre = static_cast<int>(burst->bandRows[k] / step);
      const int top = centre - kStripHalfRows;
      if (top < 0 || top + 2 * kStripHalfRows > a.rows || top + sy < 0 ||
          top + sy + 2 * kStripHalfRows > a.rows) {
        continue;
      }
      const cv::Mat from = a(cv::Rect(left, top, right - left, 2 * kStripHalfRows));
      // The correlation's peak leans towards whole pixels: the strip is
      // taken again where the last estimate puts it (interpolated) until
      // what remains is a small part of a pixel.
      cv::Point2d moved(sx, sy);
      bool measured = true;
      for (int round = 0; round < kStripRounds && measured; ++round) {
        cv::Mat to;
        cv::getRectSubPix(b, from.size(),
                          cv::Point2f(static_cast<float>(left + moved.x + 0.5 * (right - left - 1)),
                                      static_cast<float>(top + moved.y + kStripHalfRows - 0.5)),
                          to, CV_32F);
        double response = 0.0;
        const cv::Point2d rest = cv::phaseCorrelate(from, to, stripWindow, &response);
        measured = response >= kMinStripResponse && std::isfinite(rest.x) &&
                   std::isfinite(rest.y) && std::fabs(rest.x) < kStripHalfRows &&
                   std::fabs(rest.y) < kStripHalfRows;
        moved += rest;
      }
      if (!measured) continue;
      frame.shift[k] = {moved.x * step, moved.y * step};
    }
  }
}

// The bands' gradient energies, each frame's measured where the reference
// frame's band lies in it: the shift of every frame against the first is
// the phase correlation of their green planes, the reference is the frame
// in the middle of those shifts, and a band whose rows leave a frame is
// measured in none.
void AlignedEnergies(const std::vector<cv::Mat>& images, const RawFormat& format, int64_t bandRows,
                     PreparedBurst* burst) {
  const size_t frames = images.size();
  const int step = render::GreenPlaneStep(format.bayerPattern);
  bandRows = std::max<int64_t>(1, bandRows);
  std::vector<cv::Mat> greens;
  for (const cv::Mat& image : images) {
    greens.push_back(render::GreenPlane(image, format.bayerPattern, format.rawBit));
  }
  StripShifts(greens, step, burst);
  const cv::Mat& reference = greens.front();
  std::vector<int> shifts(frames, 0);  // frame rows
  if (reference.cols >= 8 && reference.rows >= 8) {
    cv::Mat window;
    cv::createHanningWindow(window, reference.size(), CV_32F);
    for (size_t f = 1; f < frames; ++f) {
      if (greens[f].size() != reference.size()) continue;
      const cv::Point2d shift = cv::phaseCorrelate(reference, greens[f], window);
      if (std::isfinite(shift.y)) shifts[f] = static_cast<int>(std::lround(shift.y * step));
    }
  }
  // Measured against the frame in the middle of their positions, the bands
  // leave the fewest frames.
  std::vector<int> sorted = shifts;
  std::nth_element(sorted.begin(), sorted.begin() + frames / 2, sorted.end());
  const int middle = sorted[frames / 2];
  for (int& shift : shifts) shift -= middle;
  const size_t bands = burst->frames.front().rows.size();
  std::vector<bool> inside(bands, true);
  const int height = images.front().rows;
  for (size_t k = 0; k < bands; ++k) {
    for (size_t f = 0; f < frames; ++f) {
      const render::RowBand& rows = burst->frames.front().rows[k];
      if (rows.first + shifts[f] < 0 || rows.last + shifts[f] > height - 1 ||
          rows.last < rows.first) {
        inside[k] = false;
      }
    }
  }
  const std::vector<render::RowBand> referenceRows = burst->frames.front().rows;
  for (size_t f = 0; f < frames; ++f) {
    PreparedFrame& frame = burst->frames[f];
    std::vector<render::RowBand> rows = referenceRows;
    frame.source.assign(bands, 0);
    frame.weight.assign(bands, 0.0);
    for (size_t k = 0; k < bands; ++k) {
      rows[k].first += shifts[f];
      rows[k].last += shifts[f];
      const double position =
          std::clamp(static_cast<double>(k) + static_cast<double>(shifts[f]) / bandRows, 0.0,
                     static_cast<double>(bands - 1));
      frame.source[k] = std::min(bands - 1, static_cast<size_t>(std::floor(position)));
      frame.weight[k] = frame.source[k] + 1 < bands ? position - frame.source[k] : 0.0;
    }
    frame.energy = render::BandAxisEnergy(images[f], format.bayerPattern, format.rawBit, rows);
    for (size_t k = 0; k < bands; ++k) {
      if (!inside[k]) frame.energy[k] = render::AxisEnergy{};
    }
  }
}

// predicted[axis][band][frame]: the smear along x (0) and y (1), px.
using Predicted = std::vector<std::vector<std::vector<double>>>;

// The residual and total sums of squares of one burst at one trial.
struct BurstCost {
  double sse = 0.0;
  double sst = 0.0;
  // Per band, its share of the slope's sums (sxx, sxm, smm): the interval
  // resamples the bands within a burst as well.
  std::vector<std::array<double, 3>> bands;
  bool covered = true;  // every cell of every frame had its samples
  bool scored = true;
  // For the readout's trials, per frame pair and axis, per band: the
  // measured shift less the predicted one, and the measured one
  // (not-a-number where not measured): the cost is their spread about the
  // pair's mean over the bands.
  std::vector<std::vector<std::array<double, 2>>> shifts;
  double clip = 0.0;  // the largest miss that counts in full, px
};

struct TrialCosts {
  double value = 0.0;
  std::vector<BurstCost> bursts;
  bool usable = true;  // every burst scored and covered
};

// The library's score of one frame with the trial's values, and its record.
bool ScoreTrial(const BurstFrame& frame, FindSharpAlgoInfo calibration,
                const CalibrationTrial& trial, ScoreDiagnostics* diagnostics, bool* covered,
                const ImageInfo* window = nullptr) {
  // Fresh copies: scoring rewrites the samples in place.
  std::vector<SensorSample> gyro = frame.gyro;
  std::vector<SensorSample> ois = frame.ois;
  GyroInfo gyroInfo{frame.deviceName ? frame.deviceName->c_str() : nullptr,
                    gyro.empty() ? nullptr : gyro.data(), static_cast<int32_t>(gyro.size())};
  OisInfo oisInfo{nullptr, ois.empty() ? nullptr : ois.data(), static_cast<int32_t>(ois.size())};
  ImageInfo image = window ? *window : frame.imageInfo;
  image.readoutTimeUs = static_cast<float>(image.readoutTimeUs * trial.readoutScale);
  calibration.gyroOffsetUs = static_cast<float>(trial.gyroOffsetUs);
  calibration.oisOffsetUs = static_cast<float>(trial.oisOffsetUs);
  RowGrid grid;
  double score = 0.0;
  int32_t result = 0;
  {
    const MutedLibraryLog muted;
    result = ScoreFrameMotion(image, gyroInfo, &oisInfo, calibration, grid, &score, diagnostics);
  }
  if (result != 0) return false;
  *covered = true;
  for (const BandDiagnostics& band : diagnostics->bands) {
    if (band.gyroUncovered > 0 || (calibration.oisflag == 2 && band.oisUncovered > 0)) {
      *covered = false;
    }
  }
  return true;
}

// Each band's predicted smear along x and y as the sum of its track boxes
// over kSmearParts sub-windows of the score's window: the library's score of
// the frame with the exposure cut into parts that tile the window it scores
// (the exposure and one slice past it). A box describes a straight smear;
// one that turns or runs back within the exposure is described by the boxes
// of its parts, each straighter than the whole. Leaves `predicted` as it is
// where the exposure cannot be cut.
bool PartSmears(const BurstFrame& frame, const FindSharpAlgoInfo& calibration,
                const CalibrationTrial& trial, size_t bands, size_t f, Predicted* predicted) {
  const int32_t exposure = frame.imageInfo.exposureTimeUs;
  const int32_t part = exposure / kSmearParts;
  const int32_t cols = GridCount(frame.imageInfo.imageW, calibration.offsetW);
  if (part < 1 || cols < 1) return true;
  std::vector<double> sum(2 * bands, 0.0);
  for (int s = 0; s < kSmearParts; ++s) {
    // A part's window is its exposure and one of its slices past it, as
    // the whole one is: consecutive parts start (cols + 1) / cols of a
    // part apart, the last ending where the whole window ends.
    ImageInfo window = frame.imageInfo;
    window.exposureTimeUs = part;
    window.frameTimeUs = frame.imageInfo.frameTimeUs - exposure + part +
                         std::llround(s * static_cast<double>(part) * (cols + 1.0) / cols);
    ScoreDiagnostics diagnostics;
    bool covered = false;
    if (!ScoreTrial(frame, calibration, trial, &diagnostics, &covered, &window) ||
        diagnostics.bands.size() != bands) {
      return false;
    }
    for (size_t k = 0; k < bands; ++k) {
      const BandDiagnostics& band = diagnostics.bands[k];
      sum[2 * k] += static_cast<double>(band.xMax) - band.xMin;
      sum[2 * k + 1] += static_cast<double>(band.yMax) - band.yMin;
    }
  }
  for (size_t k = 0; k < bands; ++k) {
    (*predicted)[0][k][f] = sum[2 * k];
    (*predicted)[1][k][f] = sum[2 * k + 1];
  }
  return true;
}

// Matches one burst at one trial; with `matches`, also the bands read back.
BurstCost CostOf(const PreparedBurst& burst, const FindSharpAlgoInfo& calibration,
                 const CalibrationTrial& trial, BurstMatch* matches) {
  BurstCost cost;
  const size_t frames = burst.frames.size();
  const size_t bands = burst.frames.front().rows.size();
  Predicted predicted(2, std::vector<std::vector<double>>(bands, std::vector<double>(frames, 0.0)));
  for (size_t f = 0; f < frames; ++f) {
    ScoreDiagnostics diagnostics;
    bool covered = false;
    if (!ScoreTrial(*burst.frames[f].frame, calibration, trial, &diagnostics, &covered) ||
        diagnostics.bands.size() != bands) {
      cost.scored = false;
      return cost;
    }
    cost.covered = cost.covered && covered;
    for (size_t k = 0; k < bands; ++k) {
      const BandDiagnostics& band = diagnostics.bands[k];
      predicted[0][k][f] = static_cast<double>(band.xMax) - band.xMin;
      predicted[1][k][f] = static_cast<double>(band.yMax) - band.yMin;
    }
    if (!PartSmears(*burst.frames[f].frame, calibration, trial, bands, f, &predicted)) {
      cost.scored = false;
      return cost;
    }
    if (matches) {
      FrameMatch frame;
      frame.frameNo = burst.frames[f].frame->imageInfo.frameNo;
      frame.score = diagnostics.score;
      for (size_t k = 0; k < bands; ++k) {
        BandMatch match;
        match.band = static_cast<int>(k);
        match.firstRow = burst.frames[f].rows[k].first;
        match.lastRow = burst.frames[f].rows[k].last;
        match.predictedX = predicted[0][k][f];
        match.predictedY = predicted[1][k][f];
        frame.bands.push_back(match);
      }
      matches->frames.push_back(frame);
    }
  }
  // Each band's predicted smear where its part of the scene lies in the
  // frame (between two of the frame's bands when the camera moved).
  Predicted smears = predicted;
  for (size_t f = 0; f < frames; ++f) {
    const PreparedFrame& frame = burst.frames[f];
    if (frame.source.size() != bands) continue;
    for (size_t k = 0; k < bands; ++k) {
      const size_t j = frame.source[k], next = std::min(j + 1, bands - 1);
      const double w = frame.weight[k];
      for (int axis = 0; axis < 2; ++axis) {
        smears[axis][k][f] = (1.0 - w) * predicted[axis][j][f] + w * predicted[axis][next][f];
      }
    }
  }
  if (matches) {
    for (size_t f = 0; f < frames && f < matches->frames.size(); ++f) {
      for (size_t k = 0; k < bands; ++k) {
        matches->frames[f].bands[k].predictedX = smears[0][k][f];
        matches->frames[f].bands[k].predictedY = smears[1][k][f];
      }
    }
  }
  // Per band and axis, over the frames: the inverse energy's logarithm
  // (measured) and log(w + predicted smear), both less their mean over the
  // frames, which takes the scene's share out. One slope for the burst, and
  // one edge width w: the one of kEdgeWidthsPx that fits best (how wide the
  // scene's edges are, as the band's pixels show them without motion).
  struct Series {
    size_t band = 0;
    int axis = 0;
    double meanX = 0.0, meanM = 0.0;
    std::vector<double> x, m;
  };
  struct Fit {
    double width = 0.0;
    double sxx = 0.0, sxm = 0.0, smm = 0.0, sse = 0.0;
    std::vector<std::array<double, 3>> bands;
    std::vector<Series> series;
  };
  const auto fitWith = [&](double width) {
    Fit fit;
    fit.width = width;
    fit.bands.assign(bands, {0.0, 0.0, 0.0});
    for (size_t k = 0; k < bands; ++k) {
      const double bandSxx = fit.sxx, bandSxm = fit.sxm, bandSmm = fit.smm;
      for (int axis = 0; axis < 2; ++axis) {
        Series one{k, axis, 0.0, 0.0, std::vector<double>(frames), std::vector<double>(frames)};
        bool measured = true;
        for (size_t f = 0; f < frames; ++f) {
          const render::AxisEnergy& e = burst.frames[f].energy[k];
          const double energy = axis == 0 ? e.x : e.y;
          if (e.samples == 0 || !(energy > 0.0)) {
            measured = false;
            break;
          }
          one.m[f] = -std::log(energy);
          one.x[f] = std::log(width + smears[axis][k][f]);
          one.meanM += one.m[f];
          one.meanX += one.x[f];
        }
        if (!measured) continue;
        one.meanM /= static_cast<double>(frames);
        one.meanX /= static_cast<double>(frames);
        for (size_t f = 0; f < frames; ++f) {
          const double dx = one.x[f] - one.meanX, dm = one.m[f] - one.meanM;
          fit.sxx += dx * dx;
          fit.sxm += dx * dm;
          fit.smm += dm * dm;
        }
        fit.series.push_back(std::move(one));
      }
      fit.bands[k] = {fit.sxx - bandSxx, fit.sxm - bandSxm, fit.smm - bandSmm};
    }
    fit.sse = fit.smm;
    if (fit.sxx > kFlatSpreadPx2 && fit.sxm > 0.0) {
      fit.sse = std::max(0.0, fit.smm - fit.sxm * fit.sxm / fit.sxx);
    }
    return fit;
  };
  Fit best = fitWith(kEdgeWidthsPx[0]);
  for (const double width : kEdgeWidthsPx) {
    Fit fit = fitWith(width);
    if (fit.sse < best.sse) best = std::move(fit);
  }
  cost.bands = best.bands;
  cost.sst = best.smm;
  cost.sse = best.sse;
  const bool sloped = best.sxx > kFlatSpreadPx2 && best.sxm > 0.0;
  if (matches && sloped) {
    const double slope = best.sxm / best.sxx;
    for (const Series& one : best.series) {
      for (size_t f = 0; f < frames; ++f) {
        const double back = std::exp(one.meanX + (one.m[f] - one.meanM) / slope) - best.width;
        BandMatch& band = matches->frames[f].bands[one.band];
        (one.axis == 0 ? band.measuredX : band.measuredY) = back;
      }
    }
  }
  return cost;
}

// The signed displacement of a band's point over a window in which it
// moves one way: the side of its track's box away from the start point.
double Displacement(float start, float low, float high) {
  const double up = static_cast<double>(high) - start, down = static_cast<double>(start) - low;
  return up >= down ? up : -down;
}

// The line through the points (i * step, path[i]) averaged over [a, b].
double MeanOver(const std::vector<double>& path, double step, double a, double b) {
  const auto at = [&](double t) {
    const double position = std::clamp(t / step, 0.0, static_cast<double>(path.size() - 1));
    const size_t i = std::min(path.size() - 2, static_cast<size_t>(position));
    return path[i] + (path[i + 1] - path[i]) * (position - static_cast<double>(i));
  };
  // The integral of the line between the knots that [a, b] spans.
  double sum = 0.0;
  double t = a;
  for (size_t knot = static_cast<size_t>(std::max(0.0, std::floor(a / step))) + 1;
       t < b && knot <= path.size(); ++knot) {
    const double next = std::min(b, static_cast<double>(knot) * step);
    if (next > t) sum += 0.5 * (at(t) + at(next)) * (next - t);
    t = std::max(t, next);
  }
  if (t < b) sum += at(b) * (b - t);
  return b > a ? sum / (b - a) : at(a);
}

// Per band, how far the library's motion moves the band's point (px, x and
// y) from frame f's exposure of the band's rows to frame f + 1's exposure of
// the rows the scene moved to, each exposure's mean position: the path from
// the score of frame f over windows of about kShiftPartUs that tile the
// time from the first exposure's start to the second's end (each window
// its exposure and one of its slices past it, as PartSmears does), each
// window's box read as a one-way move. False where the frames cannot be
// scored or the samples do not cover the windows.
bool PredictedShifts(const PreparedBurst& burst, size_t f, const FindSharpAlgoInfo& calibration,
                     const CalibrationTrial& trial, std::vector<std::array<double, 2>>* moved) {
  const ImageInfo& a = burst.frames[f].frame->imageInfo;
  const ImageInfo& b = burst.frames[f + 1].frame->imageInfo;
  const int32_t cols = GridCount(a.imageW, calibration.offsetW);
  if (cols < 1 || a.imageH < 1 || b.imageH < 1) return false;
  // A band's rows moved by its measured shift (or the whole frame's where
  // not measured): the next frame reads them that much later.
  const double rowTime = trial.readoutScale * b.readoutTimeUs / b.imageH;
  const size_t bands = burst.bandRows.size();
  std::vector<double> later(bands, rowTime * burst.frames[f].shiftRows);
  for (size_t k = 0; k < bands; ++k) {
    const double rows = burst.frames[f].shift[k][1];
    if (!std::isnan(rows)) later[k] = rowTime * rows;
  }
  const double from = static_cast<double>(a.frameTimeUs) - a.exposureTimeUs;
  const double to = static_cast<double>(b.frameTimeUs) +
                    std::max(0.0, *std::max_element(later.begin(), later.end()));
  const int parts = static_cast<int>(std::ceil((to - from) / kShiftPartUs));
  if (!(to > from) || parts < 1 || parts > 10000) return false;
  const double part = (to - from) / parts;
  const int32_t exposure = static_cast<int32_t>(std::lround(part * cols / (cols + 1.0)));
  if (exposure < 1) return false;
  std::vector<std::vector<double>> path(2 * bands, std::vector<double>(parts + 1, 0.0));
  // The time from one frame to the next is covered by the two frames' logs
  // together.
  BurstFrame both = *burst.frames[f].frame;
  const std::vector<SensorSample>& next = burst.frames[f + 1].frame->gyro;
  both.gyro.insert(both.gyro.end(), next.begin(), next.end());
  std::stable_sort(
      both.gyro.begin(), both.gyro.end(),
      [](const SensorSample& x, const SensorSample& y) { return x.timestampUs < y.timestampUs; });
  both.gyro.erase(std::unique(both.gyro.begin(), both.gyro.end(),
                              [](const SensorSample& x, const SensorSample& y) {
                                return x.timestampUs == y.timestampUs;
                              }),
                  both.gyro.end());
  for (int p = 0; p < parts; ++p) {
    ImageInfo window = a;
    window.exposureTimeUs = exposure;
    window.frameTimeUs = std::llround(from + p * part) + exposure;
    ScoreDiagnostics diagnostics;
    bool covered = false;
    if (!ScoreTrial(both, calibration, trial, &diagnostics, &covered, &window) || !covered ||
        diagnostics.bands.size() != bands) {
      return false;
    }
    for (size_t k = 0; k < bands; ++k) {
      const BandDiagnostics& band = diagnostics.bands[k];
      path[2 * k][p + 1] = path[2 * k][p] + Displacement(band.startX, band.xMin, band.xMax);
      path[2 * k + 1][p + 1] = path[2 * k + 1][p] + Displacement(band.startY, band.yMin, band.yMax);
    }
  }
  moved->assign(bands, {0.0, 0.0});
  for (size_t k = 0; k < bands; ++k) {
    const double span = static_cast<double>(b.frameTimeUs) + later[k] - from;
    for (int axis = 0; axis < 2; ++axis) {
      const std::vector<double>& line = path[2 * k + axis];
      (*moved)[k][axis] = MeanOver(line, part, span - b.exposureTimeUs, span) -
                          MeanOver(line, part, 0.0, a.exposureTimeUs);
    }
  }
  return true;
}

// The readout's trial of one burst: per frame pair and axis, the measured
// shifts less `gain` times the predicted ones. Not covered where a pair
// cannot be predicted.
BurstCost ShiftCostOf(const PreparedBurst& burst, const FindSharpAlgoInfo& calibration,
                      const CalibrationTrial& trial, const std::array<double, 3>& gain) {
  BurstCost cost;
  cost.clip = gain[2];
  const size_t bands = burst.bandRows.size();
  cost.bands.assign(bands, {0.0, 0.0, 0.0});
  for (size_t f = 0; f + 1 < burst.frames.size(); ++f) {
    std::vector<std::array<double, 2>> moved;
    if (!PredictedShifts(burst, f, calibration, trial, &moved)) {
      cost.covered = false;
      return cost;
    }
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<std::array<double, 2>> pair(bands, {NAN, NAN});
      for (size_t k = 0; k < bands; ++k) {
        const double measured = burst.frames[f].shift[k][axis];
        if (std::isnan(measured)) continue;
        pair[k] = {measured - gain[axis] * moved[k][axis], measured};
      }
      cost.shifts.push_back(std::move(pair));
    }
  }
  return cost;
}

CalibrationTrial With(CalibrationTrial trial, CalibratedValue which, double value) {
  switch (which) {
    case CalibratedValue::kGyroOffset:
      trial.gyroOffsetUs = value;
      break;
    case CalibratedValue::kOisOffset:
      trial.oisOffsetUs = value;
      break;
    case CalibratedValue::kReadout:
      trial.readoutScale = value;
      break;
  }
  return trial;
}

// A resampling: how often each burst, and within it each band, is drawn.
struct Resampling {
  std::vector<double> bursts;
  std::vector<std::vector<double>> bands;  // per burst
};

// The match cost of a trial; resampled, each burst's slope is fitted again
// to the bands drawn.
double TotalCost(const TrialCosts& trial, const Resampling* weights = nullptr) {
  double sse = 0.0, sst = 0.0;
  for (size_t b = 0; b < trial.bursts.size(); ++b) {
    const BurstCost& burst = trial.bursts[b];
    if (!burst.shifts.empty()) {
      // The shifts' misses about each pair's (weighted) median over its
      // bands, each counted up to the clip.
      const double w = weights ? weights->bursts[b] : 1.0;
      if (w == 0.0) continue;
      std::vector<std::array<double, 3>> drawn;  // miss, measured, weight
      for (const std::vector<std::array<double, 2>>& pair : burst.shifts) {
        drawn.clear();
        double n = 0.0;
        for (size_t k = 0; k < pair.size(); ++k) {
          if (std::isnan(pair[k][0])) continue;
          const double times =
              weights ? (k < weights->bands[b].size() ? weights->bands[b][k] : 0.0) : 1.0;
          if (times == 0.0) continue;
          drawn.push_back({pair[k][0], pair[k][1], times});
          n += times;
        }
        if (drawn.size() < 2) continue;
        std::sort(drawn.begin(), drawn.end());
        double below = 0.0, median = drawn.back()[0];
        for (const std::array<double, 3>& one : drawn) {
          below += one[2];
          if (below >= 0.5 * n) {
            median = one[0];
            break;
          }
        }
        double m1 = 0.0, m2 = 0.0;
        for (const std::array<double, 3>& one : drawn) {
          const double miss = one[0] - median;
          sse += w * one[2] * std::min(miss * miss, burst.clip * burst.clip);
          m1 += one[2] * one[1];
          m2 += one[2] * one[1] * one[1];
        }
        sst += w * std::max(0.0, m2 - m1 * m1 / n);
      }
      continue;
    }
    if (!weights) {
      sse += burst.sse;
      sst += burst.sst;
      continue;
    }
    const double w = weights->bursts[b];
    if (w == 0.0) continue;
    const std::vector<double>& drawn = weights->bands[b];
    double sxx = 0.0, sxm = 0.0, smm = 0.0;
    for (size_t k = 0; k < burst.bands.size() && k < drawn.size(); ++k) {
      sxx += drawn[k] * burst.bands[k][0];
      sxm += drawn[k] * burst.bands[k][1];
      smm += drawn[k] * burst.bands[k][2];
    }
    double residual = smm;
    if (sxx > kFlatSpreadPx2 && sxm > 0.0) residual = std::max(0.0, smm - sxm * sxm / sxx);
    sse += w * residual;
    sst += w * smm;
  }
  return sst > 0.0 ? sse / sst : 1.0;
}

class Matcher {
 public:
  Matcher(const std::vector<PreparedBurst>& bursts, const FindSharpAlgoInfo& calibration,
          bool progress)
      : mBursts(bursts), mCalibration(calibration), mProgress(progress) {}

  // The trials of `which` at the given values, others as in `base`, added
  // to the ones of that value already tried.
  void Sweep(const CalibrationTrial& base, CalibratedValue which, const std::vector<double>& values,
             std::vector<TrialCosts>* tried, const char* what) {
    Sweep(base, which, values, tried, what, std::nullopt);
  }
  // With `gain`, the trials of the frames' shifts (ShiftCostOf).
  void Sweep(const CalibrationTrial& base, CalibratedValue which, const std::vector<double>& values,
             std::vector<TrialCosts>* tried, const char* what,
             const std::optional<std::array<double, 3>>& gain) {
    if (mProgress) std::fprintf(stderr, "calibrate: %s, %zu values\n", what, values.size());
    for (double value : values) {
      TrialCosts trial;
      trial.value = value;
      const CalibrationTrial t = With(base, which, value);
      for (const PreparedBurst& burst : mBursts) {
        trial.bursts.push_back(gain ? ShiftCostOf(burst, mCalibration, t, *gain)
                                    : CostOf(burst, mCalibration, t, nullptr));
        trial.usable = trial.usable && trial.bursts.back().scored && trial.bursts.back().covered;
      }
      tried->push_back(std::move(trial));
    }
    std::sort(tried->begin(), tried->end(),
              [](const TrialCosts& a, const TrialCosts& b) { return a.value < b.value; });
  }

 private:
  const std::vector<PreparedBurst>& mBursts;
  FindSharpAlgoInfo mCalibration;
  bool mProgress;
};

std::vector<double> Grid(double from, double to, double step) {
  std::vector<double> values;
  const int n = static_cast<int>(std::floor((to - from) / step + 1e-9));
  for (int i = 0; i <= n; ++i) values.push_back(from + i * step);
  return values;
}

// The minimum of the usable trials' cost (with weights per burst): the
// vertex of the parabola through the best point and its two neighbours,
// kept between them. Absent without usable trials.
std::optional<double> MinimumOf(const std::vector<TrialCosts>& tried, const Resampling* weights,
                                size_t* bestIndex = nullptr) {
  std::vector<size_t> usable;
  for (size_t i = 0; i < tried.size(); ++i) {
    if (tried[i].usable) usable.push_back(i);
  }
  if (usable.empty()) return std::nullopt;
  size_t best = 0;
  std::vector<double> costs(usable.size());
  for (size_t j = 0; j < usable.size(); ++j) {
    costs[j] = TotalCost(tried[usable[j]], weights);
    if (costs[j] < costs[best]) best = j;
  }
  if (bestIndex) *bestIndex = usable[best];
  const double x1 = tried[usable[best]].value;
  if (best == 0 || best + 1 == usable.size()) return x1;
  const double x0 = tried[usable[best - 1]].value, x2 = tried[usable[best + 1]].value;
  const double y0 = costs[best - 1], y1 = costs[best], y2 = costs[best + 1];
  // Vertex of the parabola through three points of any spacing.
  const double d0 = (y1 - y0) / (x1 - x0), d1 = (y2 - y1) / (x2 - x1);
  const double curvature = (d1 - d0) / (x2 - x0);
  if (!(curvature > 0.0)) return x1;
  const double vertex = 0.5 * (x0 + x1) - d0 / (2.0 * curvature);
  return std::clamp(vertex, x0, x2);
}

double Percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const size_t i = static_cast<size_t>(std::floor(position));
  const size_t j = std::min(i + 1, values.size() - 1);
  return values[i] + (values[j] - values[i]) * (position - static_cast<double>(i));
}

struct Searched {
  bool ok = false;
  std::string refusal;
  double estimate = 0.0;
  std::vector<TrialCosts> tried;
};

// Coarse to fine around `start`, then the minimum.
Searched Search(Matcher& matcher, const CalibrationTrial& base, CalibratedValue which, double start,
                double range, double coarseStep, double fineStep, double minDepth,
                const std::string& name,
                const std::optional<std::array<double, 3>>& gain = std::nullopt) {
  Searched searched;
  matcher.Sweep(base, which, Grid(start - range, start + range, coarseStep), &searched.tried,
                (name + ": coarse").c_str(), gain);
  size_t coarseBest = 0;
  if (!MinimumOf(searched.tried, nullptr, &coarseBest)) {
    searched.refusal = "no value of " + name +
                       " in the searched range has samples for every exposure (the logs do not "
                       "reach far enough around the frames)";
    return searched;
  }
  // The coarse trials that every burst covered, and where they end.
  double usableLow = 0.0, usableHigh = 0.0;
  bool any = false;
  std::vector<double> costs;
  for (const TrialCosts& trial : searched.tried) {
    if (!trial.usable) continue;
    if (!any) usableLow = trial.value;
    usableHigh = trial.value;
    any = true;
    costs.push_back(TotalCost(trial));
  }
  const double best = searched.tried[coarseBest].value;
  const double median = Percentile(costs, 0.5);
  const double lowest = TotalCost(searched.tried[coarseBest]);
  if (costs.size() < 5 || !(median > 0.0) || (median - lowest) / median < minDepth) {
    searched.refusal = "the match curve of " + name + " is flat (its minimum lies " +
                       std::to_string(median > 0.0 ? (median - lowest) / median * 100.0 : 0.0) +
                       " % below its median): the frames' blur does not tell the values apart";
    return searched;
  }
  if (best <= usableLow || best >= usableHigh) {
    searched.refusal = "the best match of " + name + " lies at the edge of the range searched (" +
                       std::to_string(best) +
                       "): widen the range, or the logs do not reach far enough";
    return searched;
  }
  std::vector<double> fine;
  for (double v : Grid(best - 3.0 * coarseStep, best + 3.0 * coarseStep, fineStep)) {
    if (std::fabs(std::remainder(v - start, coarseStep)) > 0.5 * fineStep) fine.push_back(v);
  }
  matcher.Sweep(base, which, fine, &searched.tried, (name + ": fine").c_str(), gain);
  searched.estimate = *MinimumOf(searched.tried, nullptr);
  searched.ok = true;
  return searched;
}

// Fine trials only, around an estimate (after another value moved).
Searched Refine(Matcher& matcher, const CalibrationTrial& base, CalibratedValue which,
                double around, double halfWidth, double fineStep, const std::string& name) {
  Searched searched;
  matcher.Sweep(base, which, Grid(around - halfWidth, around + halfWidth, fineStep),
                &searched.tried, (name + ": refined").c_str());
  size_t index = 0;
  const std::optional<double> best = MinimumOf(searched.tried, nullptr, &index);
  if (!best) {
    searched.refusal = "no value of " + name + " near the estimate has samples for every exposure";
    return searched;
  }
  searched.estimate = *best;
  searched.ok = true;
  return searched;
}

// The bursts resampled with replacement: the spread of the minimum.
void Interval(const Searched& searched, size_t bursts, const CalibrationSettings& settings,
              uint64_t seed, double scale, ValueEstimate* value) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<size_t> pick(0, bursts - 1);
  std::vector<double> minima;
  // The bands of each burst (the same at every trial).
  std::vector<size_t> bandCounts(bursts, 0);
  for (const TrialCosts& trial : searched.tried) {
    for (size_t b = 0; b < bursts && b < trial.bursts.size(); ++b) {
      bandCounts[b] = std::max(bandCounts[b], trial.bursts[b].bands.size());
    }
  }
  Resampling weights;
  weights.bursts.assign(bursts, 0.0);
  weights.bands.resize(bursts);
  for (int r = 0; r < settings.resamples; ++r) {
    std::fill(weights.bursts.begin(), weights.bursts.end(), 0.0);
    for (size_t b = 0; b < bursts; ++b) weights.bursts[pick(random)] += 1.0;
    // Two levels: the bursts drawn, then the bands within each of them.
    for (size_t b = 0; b < bursts; ++b) {
      weights.bands[b].assign(bandCounts[b], 0.0);
      if (weights.bursts[b] == 0.0 || bandCounts[b] == 0) continue;
      std::uniform_int_distribution<size_t> band(0, bandCounts[b] - 1);
      for (size_t k = 0; k < bandCounts[b]; ++k) weights.bands[b][band(random)] += 1.0;
    }
    if (const std::optional<double> m = MinimumOf(searched.tried, &weights)) {
      minima.push_back(*m);
    }
  }
  if (minima.empty()) {
    value->low = value->high = searched.estimate * scale;
    return;
  }
  const double tail = (1.0 - settings.confidence) / 2.0;
  value->low = std::min(searched.estimate, Percentile(minima, tail)) * scale;
  value->high = std::max(searched.estimate, Percentile(minima, 1.0 - tail)) * scale;
}

void Record(const Searched& searched, CalibratedValue which, const std::string& name, double start,
            double scale, ValueEstimate* value) {
  value->which = which;
  value->name = name;
  value->start = start * scale;
  value->estimate = searched.estimate * scale;
  bool any = false;
  for (const TrialCosts& trial : searched.tried) {
    value->curve.push_back({trial.value * scale, TotalCost(trial)});
    if (!trial.usable) {
      value->curve.back().cost = std::nan("");
      continue;
    }
    if (!any) value->searchedLow = trial.value * scale;
    value->searchedHigh = trial.value * scale;
    any = true;
  }
}

// The gain between the frames' measured shifts and the predicted ones
// (least squares through 0, per axis), at the trial's values: about 1 when
// the tuning's focal length is right, its sign that of the image axes
// against the motion's. Third, the clip of the misses: kShiftOutliers
// robust standard deviations of the strips' misses about their pair's
// median. False without a measured pair.
bool ShiftGain(const std::vector<PreparedBurst>& bursts, const FindSharpAlgoInfo& calibration,
               const CalibrationTrial& trial, std::array<double, 3>* gain) {
  struct Pair {
    const PreparedBurst* burst;
    size_t f;
    std::vector<std::array<double, 2>> moved;
  };
  std::vector<Pair> pairs;
  for (const PreparedBurst& burst : bursts) {
    for (size_t f = 0; f + 1 < burst.frames.size(); ++f) {
      Pair pair{&burst, f, {}};
      if (PredictedShifts(burst, f, calibration, trial, &pair.moved)) pairs.push_back(pair);
    }
  }
  double pm[2] = {0.0, 0.0}, pp[2] = {0.0, 0.0};
  for (const Pair& pair : pairs) {
    for (size_t k = 0; k < pair.moved.size(); ++k) {
      for (int axis = 0; axis < 2; ++axis) {
        const double measured = pair.burst->frames[pair.f].shift[k][axis];
        if (std::isnan(measured)) continue;
        pm[axis] += pair.moved[k][axis] * measured;
        pp[axis] += pair.moved[k][axis] * pair.moved[k][axis];
      }
    }
  }
  if (!(pp[0] > 0.0) || !(pp[1] > 0.0)) return false;
  (*gain)[0] = pm[0] / pp[0];
  (*gain)[1] = pm[1] / pp[1];
  std::vector<double> sizes;
  for (const Pair& pair : pairs) {
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<double> misses;
      for (size_t k = 0; k < pair.moved.size(); ++k) {
        const double measured = pair.burst->frames[pair.f].shift[k][axis];
        if (!std::isnan(measured)) misses.push_back(measured - (*gain)[axis] * pair.moved[k][axis]);
      }
      if (misses.size() < 2) continue;
      const double median = Percentile(misses, 0.5);
      for (const double miss : misses) sizes.push_back(std::fabs(miss - median));
    }
  }
  if (sizes.empty()) return false;
  (*gain)[2] = std::max(1e-3, kShiftOutliers * 1.4826 * Percentile(sizes, 0.5));
  return true;
}

bool SameCalibration(const FindSharpAlgoInfo& a, const FindSharpAlgoInfo& b) {
  return a.mGainX == b.mGainX && a.mGainY == b.mGainY && a.oisOffsetUs == b.oisOffsetUs &&
         a.gyroOffsetUs == b.gyroOffsetUs && a.focalLength == b.focalLength &&
         a.offsetH == b.offsetH && a.offsetW == b.offsetW && a.oisflag == b.oisflag;
}

}  // namespace

CalibrationOutcome Calibrate(const std::vector<Burst>& bursts,
                             const std::vector<FindSharpAlgoInfo>& calibrations,
                             const CalibrationSettings& settings, bool progress) {
  CalibrationOutcome outcome;
  const auto refuse = [&outcome](const std::string& why) {
    outcome.estimated = false;
    outcome.refusal = why;
    return outcome;
  };
  if (bursts.empty() || calibrations.size() != bursts.size()) return refuse("no bursts");
  const FindSharpAlgoInfo calibration = calibrations.front();
  outcome.calibration = calibration;
  for (size_t b = 1; b < bursts.size(); ++b) {
    if (!SameCalibration(calibrations[b], calibration)) {
      return refuse("the bursts " + bursts.front().manifestPath + " and " + bursts[b].manifestPath +
                    " get different tuning values: calibrate one camera and one entry at a time");
    }
  }
  if (settings.ois && calibration.oisflag != 2) {
    return refuse("oisOffsetUs is only used by entries with OIS (oisflag 2); this entry has " +
                  std::to_string(calibration.oisflag));
  }
  int withoutRaw = 0;
  for (const Burst& burst : bursts) withoutRaw += burst.CarriesRaw() ? 0 : 1;
  if (withoutRaw > 0) {
    return refuse(std::to_string(withoutRaw) + " of " + std::to_string(bursts.size()) +
                  " bursts have no RAW frames: the blur is measured on the RAW pixels");
  }
  if (static_cast<int>(bursts.size()) < kMinCalibrationBursts) {
    return refuse("too few bursts: " + std::to_string(bursts.size()) + ", at least " +
                  std::to_string(kMinCalibrationBursts) + " are needed (10 or more for 0.5 ms)");
  }

  const CalibrationTrial start{calibration.gyroOffsetUs, calibration.oisOffsetUs, 1.0};
  std::vector<PreparedBurst> prepared;
  int moving = 0;
  for (const Burst& burst : bursts) {
    if (static_cast<int>(burst.frames.size()) < kMinCalibrationFrames) {
      return refuse("too few frames in " + burst.manifestPath + ": " +
                    std::to_string(burst.frames.size()) + ", at least " +
                    std::to_string(kMinCalibrationFrames) + " are needed");
    }
    if (!burst.rawFormat) return refuse(burst.manifestPath + " gives no RAW format");
    PreparedBurst ready;
    ready.burst = &burst;
    // Per band and axis, the least and the most predicted smear over the frames.
    std::vector<double> least, most;
    std::vector<cv::Mat> images;  // the frames' RAW codes
    int64_t bandRows = 0;
    for (const BurstFrame& frame : burst.frames) {
      ScoreDiagnostics diagnostics;
      bool covered = false;
      if (!ScoreTrial(frame, calibration, start, &diagnostics, &covered)) {
        return refuse("frame " + std::to_string(frame.imageInfo.frameNo) + " of " +
                      burst.manifestPath + " cannot be scored with its tuning entry");
      }
      PreparedFrame p;
      p.frame = &frame;
      const ImageInfo& info = frame.imageInfo;
      // The band's time is that of its first row: measured over the rows
      // centred on it, a band high.
      for (const BandDiagnostics& band : diagnostics.bands) {
        const int64_t half = (band.lastRow - band.firstRow + 1) / 2;
        p.rows.push_back(
            {static_cast<int>(std::clamp<int64_t>(band.firstRow - half, 0, info.imageH)),
             static_cast<int>(
                 std::clamp<int64_t>(band.lastRow - half, -1, int64_t{info.imageH} - 1))});
      }
      if (!ready.frames.empty() && p.rows.size() != ready.frames.front().rows.size()) {
        return refuse("the frames of " + burst.manifestPath + " have different band layouts");
      }
      if (least.empty()) {
        least.assign(diagnostics.bands.size() * 2, HUGE_VAL);
        most.assign(diagnostics.bands.size() * 2, -HUGE_VAL);
      }
      for (size_t k = 0; k < diagnostics.bands.size(); ++k) {
        const BandDiagnostics& band = diagnostics.bands[k];
        const double smear[2] = {static_cast<double>(band.xMax) - band.xMin,
                                 static_cast<double>(band.yMax) - band.yMin};
        for (int axis = 0; axis < 2; ++axis) {
          least[2 * k + axis] = std::min(least[2 * k + axis], smear[axis]);
          most[2 * k + axis] = std::max(most[2 * k + axis], smear[axis]);
        }
      }
      // One frame's RAW data at a time: a manifest's frames stay in their files.
      const std::vector<uint8_t> raw = frame.raw.empty() ? LoadRawFrame(frame) : frame.raw;
      const std::vector<uint16_t> codes =
          UnpackRaw(raw, info.imageW, info.imageH, burst.rawFormat->rawBit);
      images.push_back(render::CodesImage(codes, info.imageW, info.imageH));
      if (bandRows == 0 && !diagnostics.bands.empty()) {
        bandRows = diagnostics.bands.front().lastRow - diagnostics.bands.front().firstRow + 1;
      }
      ready.frames.push_back(std::move(p));
    }
    {
      ScoreDiagnostics diagnostics;
      bool covered = false;
      ScoreTrial(burst.frames.front(), calibration, start, &diagnostics, &covered);
      for (const BandDiagnostics& band : diagnostics.bands) ready.bandRows.push_back(band.firstRow);
    }
    AlignedEnergies(images, *burst.rawFormat, bandRows, &ready);
    double widest = 0.0;
    for (size_t i = 0; i < least.size(); ++i) widest = std::max(widest, most[i] - least[i]);
    if (widest >= kMinMotionSpreadPx) ++moving;
    outcome.framesUsed += static_cast<int>(ready.frames.size());
    prepared.push_back(std::move(ready));
  }
  outcome.burstsUsed = static_cast<int>(prepared.size());
  outcome.readoutUs = bursts.front().frames.front().imageInfo.readoutTimeUs;
  if (moving < kMinCalibrationBursts) {
    return refuse(
        "too little motion: in " + std::to_string(bursts.size() - moving) + " of " +
        std::to_string(bursts.size()) + " bursts the gyro trace moves no band's smear by " +
        std::to_string(kMinMotionSpreadPx).substr(0, 3) + " px between frames, and at least " +
        std::to_string(kMinCalibrationBursts) + " moving bursts are needed");
  }

  Matcher matcher(prepared, calibration, progress);
  CalibrationTrial best = start;
  Searched gyro = Search(matcher, best, CalibratedValue::kGyroOffset, start.gyroOffsetUs,
                         settings.gyroRangeUs, 1000.0, 100.0, kMinCurveDepth, "gyroOffsetUs");
  if (!gyro.ok) return refuse(gyro.refusal);
  best.gyroOffsetUs = gyro.estimate;
  Searched readout, ois;
  if (settings.readout) {
    // The readout from how the rows shift between frames: the gain fitted
    // once at the frames' readout, then the readout scale searched with the
    // gyro offset at its estimate, and the offset searched again at the
    // readout found.
    std::array<double, 3> gain{};
    if (!ShiftGain(prepared, calibration, best, &gain)) {
      return refuse(
          "the readout cannot be estimated: no strip of rows could be followed from "
          "one frame to the next (too little texture, or the logs do not reach from "
          "one frame to the next)");
    }
    for (const double g : {gain[0], gain[1]}) {
      if (!(std::fabs(g) >= kMinShiftGain && std::fabs(g) <= kMaxShiftGain)) {
        return refuse(
            "the readout cannot be estimated: the frames' shifts do not follow the "
            "gyro trace (gain " +
            std::to_string(gain[0]) + " along x, " + std::to_string(gain[1]) +
            " along y; the focal length, a moving scene, or a translation)");
      }
    }
    if (progress) {
      std::fprintf(stderr, "calibrate: shift gain %.3f x, %.3f y, misses clipped at %.2f px\n",
                   gain[0], gain[1], gain[2]);
    }
    readout = Search(matcher, best, CalibratedValue::kReadout, 1.0, settings.readoutRange, 0.01,
                     0.001, kMinReadoutCurveDepth, "readoutTimeUs", gain);
    if (!readout.ok) return refuse(readout.refusal);
    best.readoutScale = readout.estimate;
    gyro = Search(matcher, best, CalibratedValue::kGyroOffset, start.gyroOffsetUs,
                  settings.gyroRangeUs, 1000.0, 100.0, kMinCurveDepth, "gyroOffsetUs");
    if (!gyro.ok) return refuse(gyro.refusal);
    best.gyroOffsetUs = gyro.estimate;
  }
  if (settings.ois) {
    ois = Search(matcher, best, CalibratedValue::kOisOffset, start.oisOffsetUs, settings.oisRangeUs,
                 1000.0, 100.0, kMinCurveDepth, "oisOffsetUs");
    if (!ois.ok) return refuse(ois.refusal);
    best.oisOffsetUs = ois.estimate;
    gyro = Refine(matcher, best, CalibratedValue::kGyroOffset, best.gyroOffsetUs, 3000.0, 100.0,
                  "gyroOffsetUs");
    if (!gyro.ok) return refuse(gyro.refusal);
    best.gyroOffsetUs = gyro.estimate;
  }

  {
    ValueEstimate value;
    Record(gyro, CalibratedValue::kGyroOffset, "gyroOffsetUs", start.gyroOffsetUs, 1.0, &value);
    Interval(gyro, prepared.size(), settings, settings.seed, 1.0, &value);
    outcome.values.push_back(value);
  }
  if (settings.readout) {
    ValueEstimate value;
    Record(readout, CalibratedValue::kReadout, "readoutTimeUs", 1.0, outcome.readoutUs, &value);
    Interval(readout, prepared.size(), settings, settings.seed + 1, outcome.readoutUs, &value);
    outcome.values.push_back(value);
  }
  if (settings.ois) {
    ValueEstimate value;
    Record(ois, CalibratedValue::kOisOffset, "oisOffsetUs", start.oisOffsetUs, 1.0, &value);
    Interval(ois, prepared.size(), settings, settings.seed + 2, 1.0, &value);
    outcome.values.push_back(value);
  }
  // A minimum that the resampled bursts put anywhere in the range is no
  // estimate.
  for (const ValueEstimate& value : outcome.values) {
    const double span = value.searchedHigh - value.searchedLow;
    if (span > 0.0 && value.high - value.low > 0.5 * span) {
      return refuse("the match curve of " + value.name +
                    " is too flat to place its minimum: resampling the bursts moves it over " +
                    std::to_string(static_cast<int>((value.high - value.low) / span * 100.0)) +
                    " % of the range searched");
    }
  }
  for (const PreparedBurst& burst : prepared) {
    BurstMatch match;
    match.manifest = burst.burst->manifestPath;
    CostOf(burst, calibration, best, &match);
    outcome.bursts.push_back(std::move(match));
  }
  outcome.estimated = true;
  return outcome;
}

}  // namespace findsharp::tool
