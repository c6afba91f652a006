// SPDX-License-Identifier: Apache-2.0
#include "calibrate/FrameMotion.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "motion/SampleConditioning.h"

namespace findsharp::tool {
namespace {

// Strips of this many green-plane rows, overlapping by half.
constexpr int kStripRows = 16;
// A strip is searched this far (green-plane pixels) about the whole
// frame's shift; a correlation peak below kMinCorrelation found nothing.
constexpr int kSearchPx = 8;
constexpr double kMinCorrelation = 0.5;
// The green planes are smoothed by a Gaussian of this deviation (plane px).
constexpr double kSmoothingPx = 2.0;
// Points over a row's exposure at which its mean angle is taken.
constexpr int kExposurePoints = 8;
// Regressors: the angle's change about X, Y, Z, and about Z weighted by the
// strip's height in the frame (the roll turns rows above and below the
// middle opposite ways).
constexpr int kRegressors = 4;

}  // namespace

MotionBurst RegisterBurst(const Burst& burst, const std::vector<cv::Mat>& greens, int step) {
  MotionBurst out;
  out.manifest = burst.manifestPath;
  for (const BurstFrame& frame : burst.frames) {
    out.frameTimeUs.push_back(static_cast<double>(frame.imageInfo.frameTimeUs));
    out.exposureUs.push_back(frame.imageInfo.exposureTimeUs);
    out.readoutUs.push_back(frame.imageInfo.readoutTimeUs);
  }
  out.imageH = burst.frames.empty() ? 0 : burst.frames.front().imageInfo.imageH;
  // One stream of the frames' logs (they overlap where the frames are
  // close), integrated into running angles as the library integrates them.
  std::vector<SensorSample> merged;
  for (const BurstFrame& frame : burst.frames) {
    merged.insert(merged.end(), frame.gyro.begin(), frame.gyro.end());
  }
  std::stable_sort(merged.begin(), merged.end(), [](const SensorSample& a, const SensorSample& b) {
    return a.timestampUs < b.timestampUs;
  });
  merged.erase(std::unique(merged.begin(), merged.end(),
                           [](const SensorSample& a, const SensorSample& b) {
                             return a.timestampUs == b.timestampUs;
                           }),
               merged.end());
  if (merged.size() < 2) {
    out.leftOut = "its gyro log has fewer than 2 samples";
    return out;
  }
  GyroInfo info{nullptr, merged.data(), static_cast<int32_t>(merged.size())};
  SampleOrder order = SampleOrder::kUnknown;
  IntegrateGyroSamples(&info, &order);
  out.angles = std::move(merged);

  // Smoothed, so that a cross-correlation's peak of two frames blurred
  // differently lies where their blurs' centroids lie apart (the mean
  // position over each exposure, which the prediction takes).
  std::vector<cv::Mat> smooth(greens.size());
  for (size_t k = 0; k < greens.size(); ++k) {
    cv::GaussianBlur(greens[k], smooth[k], cv::Size(0, 0), kSmoothingPx);
  }
  for (size_t k = 0; k + 1 < greens.size(); ++k) {
    const cv::Mat& a = smooth[k];
    const cv::Mat& b = smooth[k + 1];
    if (a.size() != b.size() || a.rows < 2 * kStripRows || a.cols < 4 * kSearchPx) continue;
    // The whole frames first (phase correlation finds large shifts well);
    // each strip is then searched within kSearchPx of that shift.
    cv::Mat whole;
    cv::createHanningWindow(whole, a.size(), CV_32F);
    double response = 0.0;
    const cv::Point2d global = cv::phaseCorrelate(greens[k], greens[k + 1], whole, &response);
    if (!std::isfinite(global.y) || !std::isfinite(global.x)) continue;
    const int gx = static_cast<int>(std::lround(global.x));
    const int gy = static_cast<int>(std::lround(global.y));
    const int margin = kSearchPx + std::abs(gx);
    if (a.cols - 2 * margin < 16) continue;
    for (int top = 0; top + kStripRows <= a.rows; top += kStripRows / 2) {
      const int searchTop = top + gy - kSearchPx;
      if (searchTop < 0 || searchTop + kStripRows + 2 * kSearchPx > b.rows) continue;
      const cv::Mat templ = a(cv::Rect(margin, top, a.cols - 2 * margin, kStripRows));
      const cv::Mat region =
          b(cv::Rect(margin + gx - kSearchPx, searchTop, a.cols - 2 * margin + 2 * kSearchPx,
                     kStripRows + 2 * kSearchPx));
      cv::Mat score;
      cv::matchTemplate(region, templ, score, cv::TM_CCOEFF_NORMED);
      double best = 0.0;
      cv::Point at;
      cv::minMaxLoc(score, nullptr, &best, nullptr, &at);
      if (!(best >= kMinCorrelation) || at.x < 1 || at.y < 1 || at.x + 1 >= score.cols ||
          at.y + 1 >= score.rows) {
        continue;
      }
      // The peak's vertex along each axis.
      const auto vertex = [](double before, double peak, double after) {
        const double curvature = before - 2.0 * peak + after;
        return curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
      };
      const double subX = vertex(score.at<float>(at.y, at.x - 1), score.at<float>(at.y, at.x),
                                 score.at<float>(at.y, at.x + 1));
      const double subY = vertex(score.at<float>(at.y - 1, at.x), score.at<float>(at.y, at.x),
                                 score.at<float>(at.y + 1, at.x));
      StripShift strip;
      strip.pair = static_cast<int>(k);
      strip.row = (top + kStripRows / 2.0) * step;
      strip.dx = (gx + at.x - kSearchPx + subX) * step;
      strip.dy = (gy + at.y - kSearchPx + subY) * step;
      strip.rowNext = strip.row + strip.dy;
      strip.weight = 1.0;
      out.strips.push_back(strip);
    }
  }
  if (out.strips.empty()) out.leftOut = "no strip of its frames could be registered";
  return out;
}

std::optional<std::array<double, 3>> MotionMatch::MeanAngle(const MotionBurst& burst, int frame,
                                                            double row, double offsetUs) const {
  const std::vector<SensorSample>& angles = burst.angles;
  const double end = burst.frameTimeUs[frame] + offsetUs +
                     burst.readoutUs[frame] * row / std::max(1, burst.imageH);
  const double exposure = burst.exposureUs[frame];
  std::array<double, 3> sum{0.0, 0.0, 0.0};
  for (int p = 0; p < kExposurePoints; ++p) {
    const double t = end - exposure + exposure * (p + 0.5) / kExposurePoints;
    const auto after =
        std::upper_bound(angles.begin(), angles.end(), t, [](double time, const SensorSample& s) {
          return time < static_cast<double>(s.timestampUs);
        });
    if (after == angles.begin() || after == angles.end()) return std::nullopt;
    const SensorSample& b = *after;
    const SensorSample& a = *(after - 1);
    const double span = static_cast<double>(b.timestampUs) - static_cast<double>(a.timestampUs);
    const double u = span > 0.0 ? (t - static_cast<double>(a.timestampUs)) / span : 0.0;
    sum[0] += a.x + u * (b.x - a.x);
    sum[1] += a.y + u * (b.y - a.y);
    sum[2] += a.z + u * (b.z - a.z);
  }
  for (double& s : sum) s /= kExposurePoints;
  return sum;
}

bool MotionMatch::Regressors(const MotionBurst& burst, const StripShift& strip, double offsetUs,
                             double* r) const {
  const auto before = MeanAngle(burst, strip.pair, strip.row, offsetUs);
  const auto after = MeanAngle(burst, strip.pair + 1, strip.rowNext, offsetUs);
  if (!before || !after) return false;
  for (int a = 0; a < 3; ++a) r[a] = (*after)[a] - (*before)[a];
  r[3] = r[2] * (strip.row / std::max(1, burst.imageH) - 0.5);
  return true;
}

bool MotionMatch::Covered(double offsetUs) const {
  double r[kRegressors];
  for (const MotionBurst& burst : mBursts) {
    for (const StripShift& strip : burst.strips) {
      if (!Regressors(burst, strip, offsetUs, r)) return false;
    }
  }
  return true;
}

namespace {

struct Normal {
  cv::Matx44d xx = cv::Matx44d::zeros();
  cv::Matx41d xdx = cv::Matx41d::zeros(), xdy = cv::Matx41d::zeros();
  double dd = 0.0;
  void Add(const double* r, double dx, double dy, double w) {
    for (int i = 0; i < kRegressors; ++i) {
      for (int j = 0; j < kRegressors; ++j) xx(i, j) += w * r[i] * r[j];
      xdx(i) += w * r[i] * dx;
      xdy(i) += w * r[i] * dy;
    }
    dd += w * (dx * dx + dy * dy);
  }
  // The two maps, and the residual sum of squares.
  double Solve(cv::Matx41d* ax, cv::Matx41d* ay) const {
    cv::solve(xx, xdx, *ax, cv::DECOMP_SVD);
    cv::solve(xx, xdy, *ay, cv::DECOMP_SVD);
    return std::max(0.0, dd - ax->dot(xdx) - ay->dot(xdy));
  }
};

// The residual share of the strips' shifts that the regressors leave, each
// strip weighted by its burst's and its own resampling weight (1 without
// them); regressorsOf(b, s, r) fills strip s of burst b's regressors and is
// false where its windows leave the log.
template <typename RegressorsOf>
double WeightedCost(const std::vector<MotionBurst>& bursts, const std::vector<double>* burstWeights,
                    const std::vector<std::vector<double>>* stripWeights,
                    RegressorsOf regressorsOf) {
  Normal normal;
  double r[kRegressors];
  for (size_t b = 0; b < bursts.size(); ++b) {
    const double wb = burstWeights ? (*burstWeights)[b] : 1.0;
    if (wb == 0.0) continue;
    const MotionBurst& burst = bursts[b];
    for (size_t s = 0; s < burst.strips.size(); ++s) {
      const double ws = stripWeights ? (*stripWeights)[b][s] : 1.0;
      if (ws == 0.0) continue;
      const StripShift& strip = burst.strips[s];
      if (!regressorsOf(b, s, r)) return std::nan("");
      normal.Add(r, strip.dx, strip.dy, wb * ws * strip.weight);
    }
  }
  if (!(normal.dd > 0.0)) return std::nan("");
  cv::Matx41d ax, ay;
  return normal.Solve(&ax, &ay) / normal.dd;
}

}  // namespace

double MotionMatch::Cost(double offsetUs, const std::vector<double>* burstWeights,
                         const std::vector<std::vector<double>>* stripWeights) const {
  return WeightedCost(mBursts, burstWeights, stripWeights, [&](size_t b, size_t s, double* r) {
    return Regressors(mBursts[b], mBursts[b].strips[s], offsetUs, r);
  });
}

void MotionMatch::Tabulate(const std::vector<double>& offsetsUs) {
  mOffsets = offsetsUs;
  mTable.assign(offsetsUs.size(), {});
  for (size_t i = 0; i < offsetsUs.size(); ++i) {
    for (const MotionBurst& burst : mBursts) {
      mTable[i].emplace_back();
      for (const StripShift& strip : burst.strips) {
        std::array<double, 4> r;
        if (!Regressors(burst, strip, offsetsUs[i], r.data())) r.fill(std::nan(""));
        mTable[i].back().push_back(r);
      }
    }
  }
}

double MotionMatch::TabulatedCost(size_t i, const std::vector<double>* burstWeights,
                                  const std::vector<std::vector<double>>* stripWeights) const {
  return WeightedCost(mBursts, burstWeights, stripWeights, [&](size_t b, size_t s, double* r) {
    const std::array<double, 4>& row = mTable[i][b][s];
    std::copy(row.begin(), row.end(), r);
    return !std::isnan(row[0]);
  });
}

std::vector<std::vector<double>> MotionMatch::Residuals(double offsetUs) const {
  Normal normal;
  double r[kRegressors];
  for (const MotionBurst& burst : mBursts) {
    for (const StripShift& strip : burst.strips) {
      if (Regressors(burst, strip, offsetUs, r)) normal.Add(r, strip.dx, strip.dy, strip.weight);
    }
  }
  cv::Matx41d ax, ay;
  normal.Solve(&ax, &ay);
  std::vector<std::vector<double>> residuals;
  for (const MotionBurst& burst : mBursts) {
    residuals.emplace_back();
    for (const StripShift& strip : burst.strips) {
      if (!Regressors(burst, strip, offsetUs, r)) {
        residuals.back().push_back(std::nan(""));
        continue;
      }
      double px = 0.0, py = 0.0;
      for (int i = 0; i < kRegressors; ++i) {
        px += ax(i) * r[i];
        py += ay(i) * r[i];
      }
      residuals.back().push_back(std::hypot(strip.dx - px, strip.dy - py));
    }
  }
  return residuals;
}

int MotionMatch::DropOutliers(double offsetUs, double limit) {
  const std::vector<std::vector<double>> residuals = Residuals(offsetUs);
  std::vector<double> all;
  for (const auto& burst : residuals) {
    for (double r : burst) {
      if (std::isfinite(r)) all.push_back(r);
    }
  }
  if (all.size() < 8) return 0;
  std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
  // The median of a 2-D residual's length is about 1.18 standard deviations.
  const double sigma = std::max(1e-3, all[all.size() / 2] / 1.1774);
  int dropped = 0;
  for (size_t b = 0; b < mBursts.size(); ++b) {
    std::vector<StripShift> kept;
    for (size_t s = 0; s < mBursts[b].strips.size(); ++s) {
      if (std::isfinite(residuals[b][s]) && residuals[b][s] <= limit * sigma) {
        kept.push_back(mBursts[b].strips[s]);
      } else {
        ++dropped;
      }
    }
    mBursts[b].strips = std::move(kept);
  }
  return dropped;
}

void MotionMatch::LeaveOut(size_t burst, const std::string& why) {
  mBursts[burst].strips.clear();
  mBursts[burst].leftOut = why;
}

}  // namespace findsharp::tool
