// SPDX-License-Identifier: Apache-2.0
// The ranking's limits (select/RankingLimits.h) as the tool's messages print
// them.
#pragma once

#include <string>

namespace findsharp::tool {

// "1.19e-07": scores at or below it never count.
std::string ScoreFloorText();
// "3.0": scores below it are always eligible.
std::string SharpLimitText();

}  // namespace findsharp::tool
