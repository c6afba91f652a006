// SPDX-License-Identifier: Apache-2.0
// Single-precision limits that more than one step compares against.
#pragma once

#include <cfloat>

namespace findsharp {

// 2^-23, the distance from 1 to the next float: a gyro rate below it is no
// reading, a motion score at or below it carries no usable motion, and the
// T2b maps treat terms below it as zero.
inline constexpr float kFloatEpsilon = FLT_EPSILON;
static_assert(kFloatEpsilon == 1.1920929e-07f, "2^-23");

}  // namespace findsharp
