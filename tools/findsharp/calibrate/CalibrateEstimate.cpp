// SPDX-License-Identifier: Apache-2.0
#include "calibrate/CalibrateEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include <opencv2/imgproc.hpp>

#include "ColourFilter.h"
#include "ImageSharpness.h"
#include "burst/BurstManifest.h"
#include "burst/RawPacking.h"
#include "calibrate/Combine.h"
#include "calibrate/FrameMotion.h"
#include "calibrate/MotionOffset.h"
#include "calibrate/Percentile.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"
#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

// A burst moves enough when some band's predicted smear differs by this
// much between two of its frames.
constexpr double kMinMotionSpreadPx = 1.0;
// A match curve whose minimum lies less than this share below its median
// says nothing.
constexpr double kMinCurveDepth = 0.01;
// The readout from the gyro offsets of groups of bands: this many groups,
// by the bands' times within the readout.
constexpr int kReadoutGroups = 3;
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
// The OIS offset is only searched where the lens takes out at least this
// share of the motion: below it the OIS samples hardly change the smear.
constexpr double kMinLensShare = 0.1;
// How far the OIS offset's best value moves with the held gyro offset: its
// minimum found again with the gyro offset this much earlier and later, on
// a grid of kOisSlopeStepUs on both sides of the estimate, at least
// kOisSlopeReachUs and twice the first-order move (the nudge over the
// lens's share) far.
constexpr double kGyroNudgeUs = 1000.0;
constexpr double kOisSlopeStepUs = 200.0;
constexpr double kOisSlopeReachUs = 6000.0;
// A gyro offset whose interval is wider than this is not better determined
// than the measures' noise: no estimate.
constexpr double kMaxGyroIntervalUs = 2500.0;
// The two measures may lie this many of their combined spreads apart; beyond
// it the result rests on the frames' motion alone.
constexpr double kDisagreeSigmas = 3.0;
// The lean that the measures share on every burst of a set, as a standard
// deviation (the sets of scripts/calibrate-independent's tuned motion models
// and scripts/calibrate-rendered: root mean square errors of 25 to 110 us
// where the resampling spread is smaller).
constexpr double kMeasureLeanUs = 100.0;
// A frame whose green plane has kSaturatedShare of its pixels at
// kSaturatedLevel of the top code or above is saturated; one whose pixels
// scatter by less than kBlankDeviation of it is black or blank.
constexpr double kSaturatedShare = 0.5;
constexpr float kSaturatedLevel = 0.98f;
constexpr double kBlankDeviation = 0.004;
// What to record when the bursts cannot tell.
constexpr const char* kRecordAdvice =
    "record 10 or more bursts of 6 frames, hand-held with a shutter press or a deliberate shake "
    "(turns of 1 to 3 rad/s), exposures of 10 to 30 ms, a still scene with detail, and gyro logs "
    "reaching 50 ms beyond the frames; a camera on a tripod shows nothing of the offset, and hand "
    "tremor alone little";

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
};

struct PreparedBurst {
  const Burst* burst = nullptr;
  std::vector<PreparedFrame> frames;
  // Per band, when its rows are read: 0 for the first row, 1 for the last
  // band's, from the library's band windows.
  std::vector<double> readAt;
};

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

// A band's predicted smear along x (0) and y (1): its track box's size, px.
double SmearAlong(const BandDiagnostics& band, int axis) {
  return axis == 0 ? static_cast<double>(band.xMax) - band.xMin
                   : static_cast<double>(band.yMax) - band.yMin;
}

// The residual and total sums of squares of one burst at one trial.
struct BurstCost {
  double sse = 0.0;
  double sst = 0.0;
  // Per band, its share of the slope's sums (sxx, sxm, smm): the interval
  // resamples the bands within a burst as well.
  std::vector<std::array<double, 3>> bands;
  bool covered = true;  // every cell of every frame had its samples
  bool scored = true;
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
      sum[2 * k] += SmearAlong(band, 0);
      sum[2 * k + 1] += SmearAlong(band, 1);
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
      predicted[0][k][f] = SmearAlong(band, 0);
      predicted[1][k][f] = SmearAlong(band, 1);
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
    if (mProgress) std::fprintf(stderr, "calibrate: %s, %zu values\n", what, values.size());
    for (double value : values) {
      TrialCosts trial;
      trial.value = value;
      const CalibrationTrial t = With(base, which, value);
      for (const PreparedBurst& burst : mBursts) {
        trial.bursts.push_back(CostOf(burst, mCalibration, t, nullptr));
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
// kept between them. Absent without usable trials; `atEnd` says whether the
// best is the first or the last usable trial (the minimum may lie beyond).
std::optional<double> MinimumOf(const std::vector<TrialCosts>& tried, const Resampling* weights,
                                size_t* bestIndex = nullptr, bool* atEnd = nullptr) {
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
  const bool end = best == 0 || best + 1 == usable.size();
  if (atEnd) *atEnd = end;
  if (end) return x1;
  const double x0 = tried[usable[best - 1]].value, x2 = tried[usable[best + 1]].value;
  const double y0 = costs[best - 1], y1 = costs[best], y2 = costs[best + 1];
  // Vertex of the parabola through three points of any spacing.
  const double d0 = (y1 - y0) / (x1 - x0), d1 = (y2 - y1) / (x2 - x1);
  const double curvature = (d1 - d0) / (x2 - x0);
  if (!(curvature > 0.0)) return x1;
  const double vertex = 0.5 * (x0 + x1) - d0 / (2.0 * curvature);
  return std::clamp(vertex, x0, x2);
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
                const std::string& name) {
  Searched searched;
  matcher.Sweep(base, which, Grid(start - range, start + range, coarseStep), &searched.tried,
                (name + ": coarse").c_str());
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
  matcher.Sweep(base, which, fine, &searched.tried, (name + ": fine").c_str());
  searched.estimate = *MinimumOf(searched.tried, nullptr);
  searched.ok = true;
  return searched;
}

// The bursts resampled with replacement, and the bands within each burst
// drawn: the spread of `estimate` over the resamplings.
void Interval(const Searched& searched, size_t bursts, const CalibrationSettings& settings,
              uint64_t seed, double scale,
              const std::function<std::optional<double>(const Resampling*)>& estimate,
              ValueEstimate* value, std::vector<std::vector<double>>* draws = nullptr,
              std::vector<std::optional<double>>* replicates = nullptr) {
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
    const std::optional<double> m = estimate(&weights);
    if (m) minima.push_back(*m);
    if (draws) draws->push_back(weights.bursts);
    if (replicates) replicates->push_back(m);
  }
  if (minima.empty()) {
    value->low = value->high = searched.estimate * scale;
    return;
  }
  const double tail = (1.0 - settings.confidence) / 2.0;
  value->low = std::min(searched.estimate, Percentile(minima, tail)) * scale;
  value->high = std::max(searched.estimate, Percentile(minima, 1.0 - tail)) * scale;
}

// The standard normal's quantile, by bisection on std::erf.
double NormalQuantile(double p) {
  double low = -10.0, high = 10.0;
  for (int i = 0; i < 80; ++i) {
    const double mid = 0.5 * (low + high);
    (0.5 * (1.0 + std::erf(mid / std::sqrt(2.0))) < p ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// Draws of the bursts with replacement, as Interval makes them, for a
// measure that has no trials of its own.
std::vector<std::vector<double>> BurstDraws(size_t bursts, const CalibrationSettings& settings) {
  std::mt19937_64 random(settings.seed);
  std::uniform_int_distribution<size_t> pick(0, bursts - 1);
  std::vector<std::vector<double>> draws;
  for (int r = 0; r < settings.resamples; ++r) {
    std::vector<double> weights(bursts, 0.0);
    for (size_t b = 0; b < bursts; ++b) weights[pick(random)] += 1.0;
    draws.push_back(std::move(weights));
  }
  return draws;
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

// The readout scale that lines the groups of bands up: each group's own
// best gyro offset (the minimum of the trials' cost over its bands alone,
// resampled with `weights`), fitted against the group's mean read time by
// a line; a band read u of the readout later sits (R - R') u later than the
// frames' readout R' puts it, so the line's slope over R' is the scale's
// error. `offsets` gets the groups' read times and offsets. Absent where a
// group has no usable trial or no band.
std::optional<double> ReadoutScale(const std::vector<TrialCosts>& tried,
                                   const std::vector<PreparedBurst>& bursts, double readoutUs,
                                   const Resampling* weights,
                                   std::vector<std::array<double, 2>>* offsets = nullptr) {
  std::vector<double> at, best;
  for (int g = 0; g < kReadoutGroups; ++g) {
    Resampling group;
    group.bursts.assign(bursts.size(), 0.0);
    group.bands.resize(bursts.size());
    double sum = 0.0, n = 0.0;
    for (size_t b = 0; b < bursts.size(); ++b) {
      group.bursts[b] = weights ? weights->bursts[b] : 1.0;
      const std::vector<double>& readAt = bursts[b].readAt;
      group.bands[b].assign(readAt.size(), 0.0);
      for (size_t k = 0; k < readAt.size(); ++k) {
        const int in = std::min(kReadoutGroups - 1, static_cast<int>(readAt[k] * kReadoutGroups));
        if (in != g) continue;
        const double drawn =
            weights ? (k < weights->bands[b].size() ? weights->bands[b][k] : 0.0) : 1.0;
        group.bands[b][k] = drawn;
        sum += group.bursts[b] * drawn * readAt[k];
        n += group.bursts[b] * drawn;
      }
    }
    if (!(n > 0.0)) return std::nullopt;
    const std::optional<double> offset = MinimumOf(tried, &group);
    if (!offset) return std::nullopt;
    at.push_back(sum / n);
    best.push_back(*offset);
  }
  double meanAt = 0.0, meanBest = 0.0;
  for (size_t g = 0; g < at.size(); ++g) {
    meanAt += at[g] / at.size();
    meanBest += best[g] / at.size();
  }
  double sxx = 0.0, sxy = 0.0;
  for (size_t g = 0; g < at.size(); ++g) {
    sxx += (at[g] - meanAt) * (at[g] - meanAt);
    sxy += (at[g] - meanAt) * (best[g] - meanBest);
  }
  if (!(sxx > 0.0) || !(readoutUs > 0.0)) return std::nullopt;
  if (offsets) {
    offsets->clear();
    for (size_t g = 0; g < at.size(); ++g) offsets->push_back({at[g], best[g]});
  }
  return 1.0 + sxy / sxx / readoutUs;
}

// The share of the image motion that the lens takes out, as the library's
// score sees it: 1 less the bands' summed smear with the OIS samples over
// the one without them (the same entry with oisflag 0). Absent where the
// frames show no motion without the OIS.
std::optional<double> LensShare(const std::vector<PreparedBurst>& bursts,
                                const FindSharpAlgoInfo& calibration,
                                const CalibrationTrial& trial) {
  FindSharpAlgoInfo gyroOnly = calibration;
  gyroOnly.oisflag = 0;
  double with = 0.0, without = 0.0;
  for (const PreparedBurst& burst : bursts) {
    for (const PreparedFrame& frame : burst.frames) {
      ScoreDiagnostics lens, bare;
      bool covered = false;
      if (!ScoreTrial(*frame.frame, calibration, trial, &lens, &covered) ||
          !ScoreTrial(*frame.frame, gyroOnly, trial, &bare, &covered) ||
          lens.bands.size() != bare.bands.size()) {
        return std::nullopt;
      }
      for (size_t k = 0; k < lens.bands.size(); ++k) {
        with += SmearAlong(lens.bands[k], 0) + SmearAlong(lens.bands[k], 1);
        without += SmearAlong(bare.bands[k], 0) + SmearAlong(bare.bands[k], 1);
      }
    }
  }
  if (!(without > 0.0)) return std::nullopt;
  return 1.0 - with / without;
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
    outcome.values.clear();  // a refusal gives no number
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
  if (settings.ois && settings.readout) {
    return refuse(
        "the readout and oisOffsetUs cannot be estimated together: the readout comes from the "
        "bands' own gyroOffsetUs, and with --ois the gyro offset is found without the OIS samples");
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
    outcome.advice = kRecordAdvice;
    return refuse("too few bursts: " + std::to_string(bursts.size()) + ", at least " +
                  std::to_string(kMinCalibrationBursts) + " are needed (10 or more for 0.5 ms)");
  }

  const CalibrationTrial start{calibration.gyroOffsetUs, calibration.oisOffsetUs, 1.0};
  std::vector<PreparedBurst> prepared;
  std::vector<MotionBurst> motionBursts;
  int moving = 0;
  for (const Burst& burst : bursts) {
    if (static_cast<int>(burst.frames.size()) < kMinCalibrationFrames) {
      return refuse("too few frames in " + burst.manifestPath + ": " +
                    std::to_string(burst.frames.size()) + ", at least " +
                    std::to_string(kMinCalibrationFrames) + " are needed");
    }
    if (!burst.rawFormat) return refuse(burst.manifestPath + " gives no RAW format");
    // Frames of one burst share their size and exposure: a band's blur and
    // the frames' shifts are compared between them.
    {
      const ImageInfo& first = burst.frames.front().imageInfo;
      std::string differs;
      for (const BurstFrame& frame : burst.frames) {
        const ImageInfo& info = frame.imageInfo;
        if (info.imageW != first.imageW || info.imageH != first.imageH) {
          differs = "its frames differ in size (" + std::to_string(first.imageW) + "x" +
                    std::to_string(first.imageH) + " and " + std::to_string(info.imageW) + "x" +
                    std::to_string(info.imageH) + ")";
          break;
        }
        if (info.exposureTimeUs != first.exposureTimeUs) {
          differs = "its frames differ in exposure (" + std::to_string(first.exposureTimeUs) +
                    " and " + std::to_string(info.exposureTimeUs) + " us)";
          break;
        }
      }
      if (!differs.empty()) {
        outcome.notes.push_back(burst.manifestPath + " left out: " + differs);
        continue;
      }
    }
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
      if (ready.frames.empty() && !diagnostics.bands.empty()) {
        // When the library reads each band, as a share of the readout.
        const double readout = info.readoutTimeUs;
        for (const BandDiagnostics& band : diagnostics.bands) {
          ready.readAt.push_back(
              readout > 0.0
                  ? static_cast<double>(band.gyroStartUs - diagnostics.bands.front().gyroStartUs) /
                        readout
                  : 0.0);
        }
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
        const double smear[2] = {SmearAlong(band, 0), SmearAlong(band, 1)};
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
    // A black or saturated frame shows no blur and no shift.
    std::vector<cv::Mat> greens;
    std::string unusable;
    for (size_t f = 0; f < images.size(); ++f) {
      greens.push_back(
          render::GreenPlane(images[f], burst.rawFormat->bayerPattern, burst.rawFormat->rawBit));
      cv::Scalar mean, deviation;
      cv::meanStdDev(greens.back(), mean, deviation);
      const double saturated = cv::countNonZero(greens.back() >= kSaturatedLevel) /
                               static_cast<double>(greens.back().total());
      if (unusable.empty() && deviation[0] < kBlankDeviation) {
        unusable = "frame " + std::to_string(burst.frames[f].imageInfo.frameNo) +
                   " is black or blank (no detail to measure)";
      }
      if (unusable.empty() && saturated >= kSaturatedShare) {
        unusable = "frame " + std::to_string(burst.frames[f].imageInfo.frameNo) +
                   " is saturated (" + std::to_string(static_cast<int>(saturated * 100.0)) +
                   " % of its pixels)";
      }
    }
    if (!unusable.empty()) {
      outcome.notes.push_back(burst.manifestPath + " left out: " + unusable);
      continue;
    }
    if (settings.frameMotion && !settings.ois && !settings.readout) {
      motionBursts.push_back(
          RegisterBurst(burst, greens, render::GreenPlaneStep(burst.rawFormat->bayerPattern)));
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
  const bool combine = settings.frameMotion && !settings.ois && !settings.readout;
  if (static_cast<int>(prepared.size()) < kMinCalibrationBursts) {
    outcome.advice = kRecordAdvice;
    return refuse("too few usable bursts: " + std::to_string(prepared.size()) + " of " +
                  std::to_string(bursts.size()) +
                  " (the others left out, see the notes), at least " +
                  std::to_string(kMinCalibrationBursts) + " are needed");
  }
  std::string blurRefusal;
  if (moving < kMinCalibrationBursts) {
    blurRefusal =
        "too little motion: in " + std::to_string(prepared.size() - moving) + " of " +
        std::to_string(prepared.size()) + " bursts the gyro trace moves no band's smear by " +
        std::to_string(kMinMotionSpreadPx).substr(0, 3) + " px between frames, and at least " +
        std::to_string(kMinCalibrationBursts) + " moving bursts are needed";
    if (!combine) {
      outcome.advice = kRecordAdvice;
      return refuse(blurRefusal);
    }
  }

  Matcher matcher(prepared, calibration, progress);
  CalibrationTrial best = start;
  Searched gyro, readout, ois;
  std::vector<std::array<double, 2>> groupOffsets;
  // The gyro offset over the whole range, coarse to fine, around the tuning's value.
  const auto SearchGyro = [&](Matcher& with) {
    return Search(with, best, CalibratedValue::kGyroOffset, start.gyroOffsetUs,
                  settings.gyroRangeUs, 1000.0, 100.0, kMinCurveDepth, "gyroOffsetUs");
  };
  if (settings.ois) {
    // The blur shows the image's motion, the gyro's rotation less the
    // lens's share c of it: to first order an error e in gyroOffsetUs and
    // one of e / c in oisOffsetUs predict the same smear, so the two are not
    // searched together. The gyro offset comes first, with the OIS samples
    // left out (the same entry with oisflag 0: the lens only scales the
    // smear down, which each burst's fit takes up); the OIS offset then
    // with the gyro offset held.
    FindSharpAlgoInfo gyroOnly = calibration;
    gyroOnly.oisflag = 0;
    Matcher gyroMatcher(prepared, gyroOnly, progress);
    gyro = SearchGyro(gyroMatcher);
    if (!gyro.ok) return refuse(gyro.refusal);
    best.gyroOffsetUs = gyro.estimate;
    // A lens that hardly moves the image leaves its offset nowhere to show.
    const std::optional<double> share = LensShare(prepared, calibration, best);
    if (!share || *share < kMinLensShare) {
      return refuse(
          "the lens takes out " +
          (share ? std::to_string(static_cast<int>(std::lround(*share * 100.0))) + " %"
                 : std::string("nothing")) +
          " of the motion that the gyro predicts (at least " +
          std::to_string(static_cast<int>(kMinLensShare * 100.0)) +
          " % is needed): the OIS samples barely change the smear, so their offset does not "
          "show in it");
    }
    ois = Search(matcher, best, CalibratedValue::kOisOffset, start.oisOffsetUs, settings.oisRangeUs,
                 1000.0, 100.0, kMinCurveDepth, "oisOffsetUs");
    if (!ois.ok) return refuse(ois.refusal);
    best.oisOffsetUs = ois.estimate;
    outcome.lensShare = LensShare(prepared, calibration, best).value_or(*share);
    // The OIS offset's best value with the gyro offset nudged either way.
    const double reach = std::max(kOisSlopeReachUs, 2.0 * kGyroNudgeUs / *share);
    const std::vector<double> around =
        Grid(ois.estimate - reach, ois.estimate + reach, kOisSlopeStepUs);
    std::optional<double> nudged[2];
    for (int side = 0; side < 2; ++side) {
      CalibrationTrial held = best;
      held.gyroOffsetUs += side == 0 ? -kGyroNudgeUs : kGyroNudgeUs;
      std::vector<TrialCosts> tried;
      matcher.Sweep(held, CalibratedValue::kOisOffset, around, &tried,
                    side == 0 ? "oisOffsetUs, gyroOffsetUs held earlier"
                              : "oisOffsetUs, gyroOffsetUs held later");
      // A minimum at the end of the usable trials only bounds the move.
      bool atEnd = false;
      nudged[side] = MinimumOf(tried, nullptr, nullptr, &atEnd);
      if (atEnd) nudged[side].reset();
    }
    // Where the logs do not cover the nudged searches, or their minima lie
    // beyond them, the first-order move stands in: 1 / c.
    outcome.oisPerGyroMeasured = nudged[0] && nudged[1];
    outcome.oisPerGyro = outcome.oisPerGyroMeasured
                             ? (*nudged[1] - *nudged[0]) / (2.0 * kGyroNudgeUs)
                             : 1.0 / std::max(outcome.lensShare, kMinLensShare);
  } else if (combine) {
    if (blurRefusal.empty()) {
      gyro = SearchGyro(matcher);
      if (!gyro.ok) blurRefusal = gyro.refusal;
    }
  } else {
    gyro = SearchGyro(matcher);
    if (!gyro.ok) return refuse(gyro.refusal);
    best.gyroOffsetUs = gyro.estimate;
  }
  if (settings.readout) {
    // The groups of bands' own offsets at the frames' readout, the scale
    // from their slope, and the offset searched again at that readout.
    const std::optional<double> scale =
        ReadoutScale(gyro.tried, prepared, outcome.readoutUs, nullptr, &groupOffsets);
    if (!scale) {
      return refuse("the readout cannot be estimated: the bands' groups " +
                    std::string(outcome.readoutUs > 0.0 ? "have no usable minimum each"
                                                        : "are read at once (no readout time)"));
    }
    if (std::fabs(*scale - 1.0) > settings.readoutRange) {
      return refuse("the readout cannot be estimated: the bands' offsets put it at " +
                    std::to_string(static_cast<int>(std::lround(*scale * outcome.readoutUs))) +
                    " us, beyond the range searched (" +
                    std::to_string(static_cast<int>(settings.readoutRange * 100.0)) +
                    " % of the frames' value)");
    }
    readout = gyro;  // the trials the groups' offsets come from
    readout.estimate = *scale;
    best.readoutScale = *scale;
    gyro = SearchGyro(matcher);
    if (!gyro.ok) return refuse(gyro.refusal);
    best.gyroOffsetUs = gyro.estimate;
  }

  if (combine) {
    ValueEstimate value;
    std::vector<std::vector<double>> draws;
    MeasureResult blur, motion;
    MeasureEstimate blurShown, motionShown;
    blurShown.name = "blur";
    motionShown.name = "frame motion";
    if (blurRefusal.empty()) {
      Record(gyro, CalibratedValue::kGyroOffset, "gyroOffsetUs", start.gyroOffsetUs, 1.0, &value);
      Interval(
          gyro, prepared.size(), settings, settings.seed, 1.0,
          [&](const Resampling* w) { return MinimumOf(gyro.tried, w); }, &value, &draws,
          &blur.replicates);
      blur.ok = true;
      blur.estimate = value.estimate;
      blur.low = value.low;
      blur.high = value.high;
      blurShown.curve = value.curve;
    } else {
      blur.refusal = blurRefusal;
      value.which = CalibratedValue::kGyroOffset;
      value.name = "gyroOffsetUs";
      value.start = start.gyroOffsetUs;
      draws = BurstDraws(prepared.size(), settings);
    }
    MotionMatch frames(std::move(motionBursts));
    const MotionOffset fromMotion =
        EstimateFromMotion(&frames, start.gyroOffsetUs, settings.gyroRangeUs, draws,
                           settings.seed + 3, settings.confidence);
    for (const std::string& note : fromMotion.notes) outcome.notes.push_back(note);
    motion.ok = fromMotion.ok;
    motion.refusal = fromMotion.refusal;
    motion.estimate = fromMotion.estimate;
    motion.low = fromMotion.low;
    motion.high = fromMotion.high;
    motion.replicates = fromMotion.replicates;
    for (const auto& [at, cost] : fromMotion.curve) motionShown.curve.push_back({at, cost});
    if (!blur.ok && !motion.ok) {
      outcome.advice = kRecordAdvice;
      return refuse("neither measure places gyroOffsetUs: from the blur, " + blur.refusal +
                    "; from the frames' motion, " + motion.refusal);
    }
    if (blur.ok && motion.ok) {
      const Combined both = CombineMeasures(motion, blur, settings.confidence, kDisagreeSigmas);
      value.estimate = both.estimate;
      value.low = both.low;
      value.high = both.high;
      motionShown.share = both.firstShare;
      blurShown.share = 1.0 - both.firstShare;
      outcome.measure = both.disagree ? "frame motion" : "frame motion and blur";
      if (both.disagree) {
        outcome.notes.push_back(
            "the blur puts gyroOffsetUs at " + std::to_string(std::lround(blur.estimate)) +
            " us, the frames' motion at " + std::to_string(std::lround(motion.estimate)) + " us, " +
            std::to_string(both.differenceSigmas).substr(0, 4) +
            " spreads apart: the blur model leans on this motion, and the result rests on the "
            "frames' motion alone");
      }
    } else if (motion.ok) {
      value.estimate = motion.estimate;
      value.low = motion.low;
      value.high = motion.high;
      motionShown.share = 1.0;
      outcome.measure = "frame motion";
      outcome.notes.push_back("the blur gives no estimate: " + blur.refusal);
    } else {
      value.estimate = blur.estimate;
      value.low = blur.low;
      value.high = blur.high;
      blurShown.share = 1.0;
      outcome.measure = "blur";
      outcome.notes.push_back("the frames' motion gives no estimate: " + motion.refusal);
    }
    if (!blur.ok) {
      // The range covered, from the frames' motion curve.
      bool any = false;
      for (const MatchPoint& point : motionShown.curve) {
        if (std::isnan(point.cost)) continue;
        if (!any) value.searchedLow = point.value;
        value.searchedHigh = point.value;
        any = true;
      }
      value.curve = motionShown.curve;
    }
    // The resampling sees the bursts' and the strips' scatter, not a lean
    // that the measure shares on every burst (the correlation peak against
    // the blur's centroid, the integration's steps): that is added as a
    // standard deviation of its own, measured on the tuning's motion.
    {
      const double z = NormalQuantile(0.5 + 0.5 * settings.confidence);
      const double lean = z * kMeasureLeanUs;
      value.low = value.estimate - std::hypot(value.estimate - value.low, lean);
      value.high = value.estimate + std::hypot(value.high - value.estimate, lean);
    }
    blurShown.ok = blur.ok;
    blurShown.refusal = blur.refusal;
    blurShown.estimate = blur.estimate;
    blurShown.low = blur.low;
    blurShown.high = blur.high;
    motionShown.ok = motion.ok;
    motionShown.refusal = motion.refusal;
    motionShown.estimate = motion.estimate;
    motionShown.low = motion.low;
    motionShown.high = motion.high;
    outcome.measures = {motionShown, blurShown};
    best.gyroOffsetUs = value.estimate;
    if (value.high - value.low > kMaxGyroIntervalUs) {
      outcome.advice = kRecordAdvice;
      return refuse(
          "the minimum of gyroOffsetUs is not better determined than the measures' "
          "noise: its " +
          std::to_string(static_cast<int>(std::lround(settings.confidence * 100.0))) +
          " % interval spans " + std::to_string(std::lround(value.low)) + " to " +
          std::to_string(std::lround(value.high)) + " us, wider than " +
          std::to_string(static_cast<int>(kMaxGyroIntervalUs)) + " us");
    }
    outcome.values.push_back(value);
  } else {
    ValueEstimate value;
    Record(gyro, CalibratedValue::kGyroOffset, "gyroOffsetUs", start.gyroOffsetUs, 1.0, &value);
    Interval(
        gyro, prepared.size(), settings, settings.seed, 1.0,
        [&](const Resampling* w) { return MinimumOf(gyro.tried, w); }, &value);
    outcome.values.push_back(value);
    outcome.measure = "blur";
  }
  if (settings.readout) {
    ValueEstimate value;
    value.which = CalibratedValue::kReadout;
    value.name = "readoutTimeUs";
    value.start = outcome.readoutUs;
    value.estimate = readout.estimate * outcome.readoutUs;
    value.searchedLow = (1.0 - settings.readoutRange) * outcome.readoutUs;
    value.searchedHigh = (1.0 + settings.readoutRange) * outcome.readoutUs;
    value.groups = groupOffsets;
    Interval(
        readout, prepared.size(), settings, settings.seed + 1, outcome.readoutUs,
        [&](const Resampling* w) {
          return ReadoutScale(readout.tried, prepared, outcome.readoutUs, w);
        },
        &value);
    outcome.values.push_back(value);
  }
  if (settings.ois) {
    ValueEstimate value;
    Record(ois, CalibratedValue::kOisOffset, "oisOffsetUs", start.oisOffsetUs, 1.0, &value);
    // Each resampling's gyro offset moves its OIS offset as the held one does.
    Interval(
        ois, prepared.size(), settings, settings.seed + 2, 1.0,
        [&](const Resampling* w) -> std::optional<double> {
          const std::optional<double> o = MinimumOf(ois.tried, w);
          const std::optional<double> g = MinimumOf(gyro.tried, w);
          if (!o || !g) return std::nullopt;
          return *o + outcome.oisPerGyro * (*g - gyro.estimate);
        },
        &value);
    outcome.values.push_back(value);
  }
  // A minimum that the resampled bursts put anywhere in the range is no
  // estimate.
  for (const ValueEstimate& value : outcome.values) {
    const double span = value.searchedHigh - value.searchedLow;
    if (span > 0.0 && value.high - value.low > 0.5 * span) {
      return refuse(
          (value.which == CalibratedValue::kReadout
               ? std::string("the bands' offsets do not place the readout")
               : "the match curve of " + value.name + " is too flat to place its minimum") +
          ": resampling the bursts moves it over " +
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
