// SPDX-License-Identifier: Apache-2.0
// The ranking's two fixed limits, for whoever reports or explains a choice
// (the host tool, its reports and the Python package): one definition, the
// one the ranking uses.
#pragma once

#include "numeric/FloatLimits.h"

namespace findsharp {

// Scores at or below this (2^-23) carry no usable motion and are never chosen.
inline constexpr float kScoreFloor = kFloatEpsilon;
// Frames this sharp (pixels) are eligible whatever the best score of the burst is.
inline constexpr float kSharpEnough = 3.0f;

}  // namespace findsharp
