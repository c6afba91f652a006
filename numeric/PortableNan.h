// SPDX-License-Identifier: Apache-2.0
// Values the library hands back to the caller carry one NaN bit pattern.
// Processors disagree on the sign of a NaN they create (x86-64 sets it, arm64
// clears it) and on which NaN an operation with two NaN operands passes on, so
// without this the caller's bits would depend on the machine. Inside the
// library a NaN's sign never decides anything: it only meets comparisons.
#pragma once

#include <cmath>
#include <limits>

namespace findsharp {

inline float PortableNan(float value) {
  return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value;
}

}  // namespace findsharp
