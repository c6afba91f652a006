// SPDX-License-Identifier: Apache-2.0
// The q-quantile (0 to 1) of a set of values, by linear interpolation
// between the two values around it (values need not be sorted; not empty).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace findsharp::tool {

inline double Percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const size_t i = static_cast<size_t>(std::floor(position));
  const size_t j = std::min(i + 1, values.size() - 1);
  return values[i] + (values[j] - values[i]) * (position - static_cast<double>(i));
}

}  // namespace findsharp::tool
