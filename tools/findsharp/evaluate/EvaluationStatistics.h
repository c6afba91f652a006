// SPDX-License-Identifier: Apache-2.0
// The statistics of findsharp evaluate: rank and linear correlation, the
// median, the share of frames whose score lies near the ground truth.
#pragma once

#include <optional>
#include <vector>

namespace findsharp::tool {

// Ranks from 1, ties sharing the mean of their ranks.
std::vector<double> Ranks(const std::vector<double>& values);

// Absent for fewer than two pairs or a constant series.
std::optional<double> Pearson(const std::vector<double>& x, const std::vector<double>& y);
std::optional<double> Spearman(const std::vector<double>& x, const std::vector<double>& y);

// Absent for no values.
std::optional<double> Median(std::vector<double> values);
std::optional<double> Mean(const std::vector<double>& values);

// The index of the smallest (largest) value; absent for none.
std::optional<size_t> IndexOfMin(const std::vector<std::optional<double>>& values);
std::optional<size_t> IndexOfMax(const std::vector<std::optional<double>>& values);

}  // namespace findsharp::tool
