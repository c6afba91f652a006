// SPDX-License-Identifier: Apache-2.0
// Two measures of one offset combined by their resampled spreads: each
// measure's estimate and its minima over the same draws of bursts; the
// combination weighs each by the inverse of its spread's square, and its
// interval is the spread of the combined minima, draw by draw (so that
// what the two measures share is counted once).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace findsharp::tool {

struct MeasureResult {
  bool ok = false;
  std::string refusal;
  double estimate = 0.0;
  double low = 0.0, high = 0.0;
  std::vector<std::optional<double>> replicates;  // per draw
};

struct Combined {
  double estimate = 0.0;
  double low = 0.0, high = 0.0;
  double firstShare = 0.0;  // the weight of the first measure, 0 to 1
  // Whether the two measures lie further apart than their spreads allow
  // (the combination then rests on the first alone).
  bool disagree = false;
  double differenceSigmas = 0.0;
};

// The spread of a measure: half its replicates' 16th to 84th percentile.
double Spread(const MeasureResult& measure);

// Both measures must be ok. `disagreeSigmas`: how many combined spreads
// apart the two may lie before the first is taken alone.
Combined CombineMeasures(const MeasureResult& first, const MeasureResult& second, double confidence,
                         double disagreeSigmas);

}  // namespace findsharp::tool
