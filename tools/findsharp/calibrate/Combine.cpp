// SPDX-License-Identifier: Apache-2.0
#include "calibrate/Combine.h"

#include <algorithm>
#include <cmath>

#include "calibrate/Percentile.h"

namespace findsharp::tool {

// Half the distance between the 15.87 and 84.13 percentiles is one standard deviation for a normal
// distribution. With fewer than 4 replicates a quarter of the interval stands in, and the floor of
// 1 keeps the weights finite.
double Spread(const MeasureResult& measure) {
  std::vector<double> values;
  for (const std::optional<double>& r : measure.replicates) {
    if (r) values.push_back(*r);
  }
  if (values.size() < 4) return std::max(1.0, (measure.high - measure.low) / 4.0);
  return std::max(1.0, (Percentile(values, 0.8413) - Percentile(values, 0.1587)) / 2.0);
}

Combined CombineMeasures(const MeasureResult& first, const MeasureResult& second, double confidence,
                         double disagreeSigmas) {
  Combined out;
  const double s1 = Spread(first), s2 = Spread(second);
  const double w1 = 1.0 / (s1 * s1), w2 = 1.0 / (s2 * s2);
  // Inverse variance weights: spreads of 100 and 200 give 0.0001 and 0.000025, so the first gets a
  // share of 0.8. When the two disagree, the first is used alone.
  out.firstShare = w1 / (w1 + w2);
  out.differenceSigmas = std::fabs(first.estimate - second.estimate) / std::sqrt(s1 * s1 + s2 * s2);
  out.disagree = out.differenceSigmas > disagreeSigmas;
  const double share = out.disagree ? 1.0 : out.firstShare;
  if (out.disagree) out.firstShare = 1.0;
  out.estimate = share * first.estimate + (1.0 - share) * second.estimate;
  std::vector<double> minima;
  // Replicates are combined by index, and a pair missing a needed side is dropped.
  for (size_t r = 0; r < first.replicates.size() && r < second.replicates.size(); ++r) {
    if (!first.replicates[r]) continue;
    if (share >= 1.0) {
      minima.push_back(*first.replicates[r]);
    } else if (second.replicates[r]) {
      minima.push_back(share * *first.replicates[r] + (1.0 - share) * *second.replicates[r]);
    }
  }
  if (minima.empty()) {
    out.low = share >= 1.0 ? first.low : std::min(first.low, second.low);
    out.high = share >= 1.0 ? first.high : std::max(first.high, second.high);
    return out;
  }
  // A confidence of 0.95 cuts 0.025 from each end; min and max keep the estimate inside the
  // interval.
  const double tail = (1.0 - confidence) / 2.0;
  out.low = std::min(out.estimate, Percentile(minima, tail));
  out.high = std::max(out.estimate, Percentile(minima, 1.0 - tail));
  return out;
}

}  // namespace findsharp::tool
