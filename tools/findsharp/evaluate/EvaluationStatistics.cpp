// SPDX-License-Identifier: Apache-2.0
#include "evaluate/EvaluationStatistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace findsharp::tool {

std::vector<double> Ranks(const std::vector<double>& values) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    // Positions i to j hold equal values and count from 0, so their ranks are i + 1 to j + 1, with
    // mean (i + j) / 2 + 1. For 10, 20, 20, 30 the two 20s stand at positions 1 and 2 and both get
    // 2.5; the ranks are 1, 2.5, 2.5, 4.
    const double rank = 0.5 * static_cast<double>(i + j) + 1.0;
    for (size_t k = i; k <= j; ++k) ranks[order[k]] = rank;
    i = j + 1;
  }
  return ranks;
}

std::optional<double> Pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  // Series of unequal length are compared over the shorter one; the surplus values are ignored.
  if (n < 2) return std::nullopt;
  double mx = 0.0, my = 0.0;
  for (size_t i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // Written as "not greater than" so that a NaN sum ends here too, as well as the zero of a
  // constant series, which would divide by zero below.
  if (!(sxx > 0.0) || !(syy > 0.0)) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

std::optional<double> Spearman(const std::vector<double>& x, const std::vector<double>& y) {
  // Cut to the common length before ranking: surplus values would take ranks of their own and
  // shift those of the pairs.
  const size_t n = std::min(x.size(), y.size());
  return Pearson(Ranks(std::vector<double>(x.begin(), x.begin() + static_cast<long>(n))),
                 Ranks(std::vector<double>(y.begin(), y.begin() + static_cast<long>(n))));
}

std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  // Sorts the parameter's own copy; the caller's order stays.
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::optional<double> Mean(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::optional<size_t> IndexOfMin(const std::vector<std::optional<double>>& values) {
  std::optional<size_t> best;
  for (size_t i = 0; i < values.size(); ++i) {
    // Strictly less, so of equal values the first index wins.
    if (values[i] && (!best || *values[i] < *values[*best])) best = i;
  }
  return best;
}

std::optional<size_t> IndexOfMax(const std::vector<std::optional<double>>& values) {
  std::optional<size_t> best;
  for (size_t i = 0; i < values.size(); ++i) {
    // As in IndexOfMin, a tie goes to the first index and absent values are skipped.
    if (values[i] && (!best || *values[i] > *values[*best])) best = i;
  }
  return best;
}

}  // namespace findsharp::tool
