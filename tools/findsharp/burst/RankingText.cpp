// SPDX-License-Identifier: Apache-2.0
#include "burst/RankingText.h"

#include <charconv>

#include "select/RankingLimits.h"

namespace findsharp::tool {
namespace {

// Turns the ranking's two limits into message text through one helper built on to_chars, which
// ignores the locale. The floor gets scientific form with two decimals, the sharp limit fixed form
// with one.
std::string Text(float value, std::chars_format format, int precision) {
  char text[32];
  const auto [stop, error] =
      std::to_chars(text, text + sizeof(text), static_cast<double>(value), format, precision);
  (void)error;  // 32 characters hold either limit
  return std::string(text, stop);
}

}  // namespace

std::string ScoreFloorText() { return Text(kScoreFloor, std::chars_format::scientific, 2); }

std::string SharpLimitText() { return Text(kSharpEnough, std::chars_format::fixed, 1); }

}  // namespace findsharp::tool
