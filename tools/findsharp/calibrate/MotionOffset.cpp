// SPDX-License-Identifier: Apache-2.0
#include "calibrate/MotionOffset.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "calibrate/Percentile.h"

namespace findsharp::tool {
namespace {

// Finds the offset at which the fitted rotation leaves the smallest share of the strips' shifts
// unexplained, and how far that offset scatters under resampling. Search scans the cost on a
// coarse grid, then on a fine one about the coarse vertex. EstimateFromMotion runs it twice on one
// MotionMatch: the first result only serves to judge strips and bursts, which are then removed
// from the caller's object, and the second gives the estimate. The regressors are tabulated after
// the last removal, because the table is indexed by strip position, and each draw is then refitted
// from that table.
constexpr double kCoarseStepUs = 200.0;
constexpr double kFineStepUs = 20.0;
// The resamplings refit on this grid about the estimate.
constexpr double kReplicateReachUs = 4000.0;
// With the reach above this gives 161 offsets per resampling (8000 / 50, and one for the far end),
// whatever range the search itself used.
constexpr double kReplicateStepUs = 50.0;
// Strips whose residual lies beyond this many robust standard deviations
// are left out once (a mismatched strip, a moving subject).
constexpr double kOutlierSigmas = 4.0;
// A burst whose strips miss by this many times the others' median is left
// out (a moving subject, frames that do not register).
constexpr double kBurstMissFactor = 3.0;
// Both minimums are checked twice: before the first search, and again once outlying strips and
// bursts are gone.
constexpr int kMinStrips = 12;
constexpr int kMinBursts = 3;
// Below this median inter-frame shift the bursts are too still to say
// anything about the offset.
constexpr double kMinShiftPx = 0.5;
// The least relative dip of the coarse curve: with a median cost of 0.5 the lowest must be about
// 0.495 or less.
constexpr double kMinDepth = 0.01;

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values (1, 2, 3, 4 gives 3). Callers filter out values that are not a number first, since those
// break the ordering.
double Median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The vertex of the parabola through the lowest finite point and its
// neighbours, kept between them; `atEnd` when the lowest is an end.
std::optional<double> Vertex(const std::vector<double>& x, const std::vector<double>& y,
                             bool* atEnd) {
  // Neighbours are taken among the finite points, so they may lie more than one grid step apart;
  // the divided differences below allow for uneven spacing.
  std::vector<size_t> finite;
  for (size_t i = 0; i < y.size(); ++i) {
    if (std::isfinite(y[i])) finite.push_back(i);
  }
  // `atEnd` is left unwritten here, so callers initialise it.
  if (finite.empty()) return std::nullopt;
  size_t best = 0;
  for (size_t j = 1; j < finite.size(); ++j) {
    if (y[finite[j]] < y[finite[best]]) best = j;
  }
  *atEnd = best == 0 || best + 1 == finite.size();
  const double x1 = x[finite[best]];
  if (*atEnd) return x1;
  const double x0 = x[finite[best - 1]], x2 = x[finite[best + 1]];
  const double y0 = y[finite[best - 1]], y1 = y[finite[best]], y2 = y[finite[best + 1]];
  // Slopes on both sides of the lowest point. For x 0, 200, 400 and y 0.5, 0.3, 0.4 they are
  // -0.001 and 0.0005, the curvature is 3.75e-6, and the vertex lies at 100 + 133.3 = 233.3.
  const double d0 = (y1 - y0) / (x1 - x0), d1 = (y2 - y1) / (x2 - x1);
  const double curvature = (d1 - d0) / (x2 - x0);
  // Three equal costs have no curvature to divide by; the lowest point itself stands.
  if (!(curvature > 0.0)) return x1;
  return std::clamp(0.5 * (x0 + x1) - d0 / (2.0 * curvature), x0, x2);
}

// Each point is computed from its index, so rounding does not build up. The 1e-9 keeps the last
// point when the quotient falls just short of a whole number; where the step does not divide the
// span, the grid ends before `to`.
std::vector<double> Grid(double from, double to, double step) {
  std::vector<double> values;
  const int n = static_cast<int>(std::floor((to - from) / step + 1e-9));
  for (int i = 0; i <= n; ++i) values.push_back(from + i * step);
  return values;
}

struct Found {
  bool ok = false;
  std::string refusal;
  double estimate = 0.0;
};

// Coarse to fine; the curve gets every value tried.
Found Search(const MotionMatch& match, double start, double range,
             std::vector<std::pair<double, double>>* curve) {
  Found found;
  curve->clear();
  std::vector<double> x = Grid(start - range, start + range, kCoarseStepUs), y;
  for (double v : x) y.push_back(match.Cost(v));
  std::vector<double> finite;
  for (double c : y) {
    if (std::isfinite(c)) finite.push_back(c);
  }
  for (size_t i = 0; i < x.size(); ++i) curve->push_back({x[i], y[i]});
  bool atEnd = false;
  const std::optional<double> coarse = Vertex(x, y, &atEnd);
  // Tested before the median and the minimum are taken, as both need finite costs.
  if (!coarse || finite.size() < 5) {
    found.refusal =
        "the gyro logs do not reach around the frames' exposures for the offsets searched";
    return found;
  }
  const double median = Median(finite);
  const double lowest = *std::min_element(finite.begin(), finite.end());
  // Flatness is judged before the edge, since a flat curve's lowest point can fall anywhere, the
  // ends included.
  if (!(median > 0.0) || (median - lowest) / median < kMinDepth) {
    found.refusal = "the frames' motion curve is flat: the shifts do not tell the offsets apart";
    return found;
  }
  if (atEnd) {
    found.refusal = "the frames' motion matches best at the edge of the range searched";
    return found;
  }
  // Two coarse steps either way: 41 points over 800 us.
  std::vector<double> fx = Grid(*coarse - 2.0 * kCoarseStepUs, *coarse + 2.0 * kCoarseStepUs,
                                kFineStepUs),
                      fy;
  for (double v : fx) fy.push_back(match.Cost(v));
  for (size_t i = 0; i < fx.size(); ++i) curve->push_back({fx[i], fy[i]});
  std::sort(curve->begin(), curve->end());
  const std::optional<double> fine = Vertex(fx, fy, &atEnd);
  // Falls back to the coarse vertex when no fine cost is finite.
  found.estimate = fine.value_or(*coarse);
  found.ok = true;
  return found;
}

}  // namespace

MotionOffset EstimateFromMotion(MotionMatch* match, double start, double range,
                                const std::vector<std::vector<double>>& burstDraws, uint64_t seed,
                                double confidence) {
  MotionOffset out;
  // A reference into the match, so the strips and reasons changed through `match` below show up
  // here too.
  const std::vector<MotionBurst>& bursts = match->Bursts();
  for (const MotionBurst& burst : bursts) {
    if (!burst.leftOut.empty()) out.notes.push_back(burst.manifest + ": " + burst.leftOut);
  }
  const auto counts = [&](int* strips, int* withStrips, double* shift) {
    *strips = 0;
    *withStrips = 0;
    std::vector<double> shifts;
    for (const MotionBurst& burst : match->Bursts()) {
      *strips += static_cast<int>(burst.strips.size());
      *withStrips += burst.strips.empty() ? 0 : 1;
      for (const StripShift& s : burst.strips) shifts.push_back(std::hypot(s.dx, s.dy));
    }
    *shift = shifts.empty() ? 0.0 : Median(shifts);
  };
  int withStrips = 0;
  counts(&out.strips, &withStrips, &out.medianShiftPx);
  if (withStrips < kMinBursts || out.strips < kMinStrips) {
    out.refusal = "too few frames register against their neighbours (" +
                  std::to_string(out.strips) + " strips in " + std::to_string(withStrips) +
                  " bursts)";
    return out;
  }
  if (out.medianShiftPx < kMinShiftPx) {
    out.refusal = "the frames hardly move against each other (a median shift of " +
                  std::to_string(out.medianShiftPx).substr(0, 4) + " px)";
    return out;
  }
  Found first = Search(*match, start, range, &out.curve);
  if (!first.ok) {
    out.refusal = first.refusal;
    return out;
  }
  // Strips the rotation cannot explain, then bursts that miss as a whole.
  const int dropped = match->DropOutliers(first.estimate, kOutlierSigmas);
  if (dropped > 0) {
    out.notes.push_back(
        std::to_string(dropped) + " strips left out (residual beyond " +
        std::to_string(static_cast<int>(kOutlierSigmas)) +
        " standard deviations: a moving subject, or a strip that does not register)");
  }
  {
    // Computed afresh, because the map is refitted without the strips just dropped.
    const std::vector<std::vector<double>> residuals = match->Residuals(first.estimate);
    std::vector<double> medians, all;
    for (const auto& burst : residuals) {
      std::vector<double> finite;
      for (double r : burst) {
        if (std::isfinite(r)) finite.push_back(r);
      }
      all.insert(all.end(), finite.begin(), finite.end());
      // A burst without strips still gets an entry, which keeps the indices in step with the
      // bursts; the finite test below passes over it.
      medians.push_back(finite.empty() ? std::nan("") : Median(finite));
    }
    const double overall = Median(all);
    for (size_t b = 0; b < medians.size(); ++b) {
      // All medians were taken before any burst is left out, so the order of the loop does not
      // matter. With an overall median of 0.2 px, a burst above 0.6 px goes.
      if (std::isfinite(medians[b]) && overall > 0.0 && medians[b] > kBurstMissFactor * overall) {
        match->LeaveOut(b, "its frames' shifts miss the rotation by " +
                               std::to_string(medians[b]).substr(0, 4) + " px (the others " +
                               std::to_string(overall).substr(0, 4) +
                               "): a moving subject, or frames that do not register");
        out.notes.push_back(bursts[b].manifest + ": " + bursts[b].leftOut);
      }
    }
  }
  counts(&out.strips, &withStrips, &out.medianShiftPx);
  if (withStrips < kMinBursts || out.strips < kMinStrips) {
    out.refusal = "too few bursts left whose frames register (" + std::to_string(withStrips) + ")";
    return out;
  }
  // Clears and refills the curve, so the one returned belongs to the strips that were kept.
  Found found = Search(*match, start, range, &out.curve);
  if (!found.ok) {
    out.refusal = found.refusal;
    return out;
  }
  out.estimate = found.estimate;
  {
    std::vector<double> all;
    for (const auto& burst : match->Residuals(out.estimate)) {
      for (double r : burst) {
        if (std::isfinite(r)) all.push_back(r);
      }
    }
    out.residualPx = Median(all);
  }

  // The resamplings: the bursts as drawn, the strips within each drawn again.
  match->Tabulate(
      Grid(out.estimate - kReplicateReachUs, out.estimate + kReplicateReachUs, kReplicateStepUs));
  const std::vector<double>& x = match->Tabulated();
  std::mt19937_64 random(seed);
  std::vector<std::vector<double>> stripWeights(bursts.size());
  std::vector<double> minima;
  for (const std::vector<double>& draw : burstDraws) {
    for (size_t b = 0; b < bursts.size(); ++b) {
      const size_t n = match->StripCount(b);
      stripWeights[b].assign(n, 0.0);
      if (n == 0 || b >= draw.size() || draw[b] == 0.0) continue;
      std::uniform_int_distribution<size_t> pick(0, n - 1);
      // Draws n strips with replacement, so the weights sum to n: picks 0, 0, 2 of three strips
      // give 2, 0, 1. A burst drawn twice counts these same picks twice, through its burst weight.
      for (size_t s = 0; s < n; ++s) stripWeights[b][pick(random)] += 1.0;
    }
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = match->TabulatedCost(i, &draw, &stripWeights);
    bool atEnd = false;
    std::optional<double> m = Vertex(x, y, &atEnd);
    // Stored even when empty, so that entry r always belongs to draw r and can be paired with
    // another measure's replicate of the same draw.
    out.replicates.push_back(m);
    if (m) minima.push_back(*m);
  }
  if (minima.empty()) {
    out.low = out.high = out.estimate;
  } else {
    const double tail = (1.0 - confidence) / 2.0;
    // A confidence of 0.95 takes the 0.025 and 0.975 quantiles. The interval is widened where
    // needed so that it always contains the estimate.
    out.low = std::min(out.estimate, Percentile(minima, tail));
    out.high = std::max(out.estimate, Percentile(minima, 1.0 - tail));
  }
  out.ok = true;
  return out;
}

}  // namespace findsharp::tool
