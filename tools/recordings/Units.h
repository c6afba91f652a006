// SPDX-License-Identifier: Apache-2.0
// Units of recorded logs and exact decimal arithmetic on their numbers.
//
// Times become whole microseconds, the library's unit. They are converted
// from the decimal text itself, not through a binary float, so that a
// nanosecond timestamp near 2^63 or a tick count times a scale such as
// 0.00125 gives the exact microsecond (rounded to nearest, halves away from
// zero) on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace findsharp::recordings {

enum class TimeUnit { kNanoseconds, kMicroseconds, kMilliseconds, kSeconds };
enum class RateUnit { kRadiansPerSecond, kDegreesPerSecond };

// "ns", "us", "ms", "s"; nothing for any other text.
std::optional<TimeUnit> TimeUnitNamed(std::string_view name);
const char* TimeUnitName(TimeUnit unit);
// The power of ten that turns the unit into microseconds (ns: -3, s: 6).
int MicrosecondExponent(TimeUnit unit);

// "rad", "deg" (per second); nothing for any other text.
std::optional<RateUnit> RateUnitNamed(std::string_view name);
const char* RateUnitName(RateUnit unit);

// A number as written in decimal: digits x 10^exponent, exactly.
struct Decimal {
  bool negative = false;
  unsigned __int128 digits = 0;
  int exponent = 0;
};

// [+-]digits[.digits][(e|E)[+-]digits], at least one digit before or after
// the point, at most 36 significant digits and an exponent within +-400;
// false for anything else (blanks, "nan", "inf", hexadecimal included).
bool ParseDecimal(std::string_view text, Decimal* value);

// value x scale x 10^shift rounded to the nearest integer; false when the
// result does not fit a signed 64-bit integer.
bool ScaledInteger(const Decimal& value, const Decimal& scale, int shift, int64_t* result);
bool ScaledInteger(const Decimal& value, int shift, int64_t* result);

// The decimal text read as the nearest double (ParseDecimal's syntax); false
// when it is not a number in that syntax or its magnitude exceeds a double.
bool ParseDouble(std::string_view text, double* value);

// The decimal text read as the nearest float, directly (no rounding through
// a double on the way); false as ParseDouble, or beyond a float's range.
bool ParseFloat(std::string_view text, float* value);

}  // namespace findsharp::recordings
