// SPDX-License-Identifier: Apache-2.0
#include "recordings/Units.h"

#include <charconv>
#include <cmath>
#include <string>

namespace findsharp::recordings {
namespace {

using U128 = unsigned __int128;

// A number of 36 digits is below 10^36 and 128 bits reach about 3.4 x 10^38, so ParseDecimal can
// build digits without an overflow check.
constexpr int kMaxSignificantDigits = 36;
// Bounds the exponent while its digits are read, so that a long run of them cannot overflow an
// int.
constexpr int kMaxExponentText = 400;

// 10^n for n = 0..38, the powers that fit 128 bits.
U128 PowerOfTen(int n) {
  U128 power = 1;
  for (int i = 0; i < n; ++i) power *= 10;
  return power;
}

// Text without a leading '+', which from_chars does not take.
std::string_view WithoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<TimeUnit> TimeUnitNamed(std::string_view name) {
  if (name == "ns") return TimeUnit::kNanoseconds;
  if (name == "us") return TimeUnit::kMicroseconds;
  if (name == "ms") return TimeUnit::kMilliseconds;
  if (name == "s") return TimeUnit::kSeconds;
  return std::nullopt;
}

const char* TimeUnitName(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::kNanoseconds:
      return "ns";
    case TimeUnit::kMicroseconds:
      return "us";
    case TimeUnit::kMilliseconds:
      return "ms";
    case TimeUnit::kSeconds:
      return "s";
  }
  return "?";
}

int MicrosecondExponent(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::kNanoseconds:
      return -3;
    case TimeUnit::kMicroseconds:
      return 0;
    case TimeUnit::kMilliseconds:
      return 3;
    case TimeUnit::kSeconds:
      return 6;
  }
  return 0;
}

std::optional<RateUnit> RateUnitNamed(std::string_view name) {
  if (name == "rad") return RateUnit::kRadiansPerSecond;
  if (name == "deg") return RateUnit::kDegreesPerSecond;
  return std::nullopt;
}

const char* RateUnitName(RateUnit unit) {
  return unit == RateUnit::kDegreesPerSecond ? "deg" : "rad";
}

// Reads sign, digits with an optional point and an optional exponent from left to right, then
// requires that no text is left. The parts gather in a local Decimal, so *value is untouched on
// failure. "-12.50" gives negative, digits 1250 and exponent -2.
bool ParseDecimal(std::string_view text, Decimal* value) {
  Decimal parsed;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    parsed.negative = text[i] == '-';
    ++i;
  }
  int significant = 0;
  int digitsSeen = 0;
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A second point fails this test, ends the loop as a non-digit and has the text refused at the
    // end.
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++digitsSeen;
    // Leading zeros do not count towards the digit limit, but those after the point still move the
    // exponent: "0.05" gives digits 5 and exponent -2.
    if (significant == 0 && c == '0') {
      if (afterPoint) --parsed.exponent;
      continue;
    }
    if (++significant > kMaxSignificantDigits) return false;
    parsed.digits = parsed.digits * 10 + static_cast<unsigned>(c - '0');
    if (afterPoint) --parsed.exponent;
  }
  if (digitsSeen == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    int exponent = 0;
    int exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > kMaxExponentText) return false;
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
    parsed.exponent += negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) return false;
  if (parsed.digits == 0) parsed.exponent = 0;
  *value = parsed;
  return true;
}

// Multiplies the digits exactly and adds the exponents, so the division below is the only
// rounding. 1234567 x 0.00125 with shift 0 has digits 154320875 and exponent -5: the quotient is
// 1543, the remainder 20875, the result 1543.
bool ScaledInteger(const Decimal& value, const Decimal& scale, int shift, int64_t* result) {
  U128 digits = 0;
  if (__builtin_mul_overflow(value.digits, scale.digits, &digits)) return false;
  const bool negative = value.negative != scale.negative;
  int exponent = value.exponent + scale.exponent + shift;
  // Zero leaves early, so that a large exponent from the other factor cannot have it refused.
  if (digits == 0) {
    *result = 0;
    return true;
  }
  if (exponent >= 0) {
    // 10^39 does not fit 128 bits, and with digits of at least 1 the result would be out of range
    // anyway.
    if (exponent > 38) return false;
    if (__builtin_mul_overflow(digits, PowerOfTen(exponent), &digits)) return false;
  } else if (exponent < -38) {
    digits = 0;  // below 2^128 / 10^39, far less than a half
  } else {
    const U128 divisor = PowerOfTen(-exponent);
    const U128 remainder = digits % divisor;
    digits /= divisor;
    // For 2.5 the divisor 10 leaves quotient 2 and remainder 5; 5 >= 10 - 5, so it becomes 3. This
    // works on the magnitude, with the sign applied afterwards, so -2.5 becomes -3.
    if (remainder >= divisor - remainder) ++digits;  // halves away from zero
  }
  // The negative side reaches one further, to 2^63. That magnitude has no positive int64_t to
  // negate, so it is mapped to INT64_MIN directly.
  const U128 limit = negative ? static_cast<U128>(INT64_MAX) + 1 : static_cast<U128>(INT64_MAX);
  if (digits > limit) return false;
  if (negative) {
    *result = digits == limit ? INT64_MIN : -static_cast<int64_t>(digits);
  } else {
    *result = static_cast<int64_t>(digits);
  }
  return true;
}

bool ScaledInteger(const Decimal& value, int shift, int64_t* result) {
  Decimal one;
  one.digits = 1;
  return ScaledInteger(value, one, shift, result);
}

// ParseDecimal serves as a syntax check here and its number is dropped: from_chars alone would
// also take "inf" and "nan". Its limits on digits and exponent therefore hold here too.
bool ParseDouble(std::string_view text, double* value) {
  Decimal syntax;
  if (!ParseDecimal(text, &syntax)) return false;
  text = WithoutPlus(text);
  auto [stop, error] =
      std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::general);
  return error == std::errc() && stop == text.data() + text.size() && std::isfinite(*value);
}

// Works as ParseDouble does; the type of value selects the float overload of from_chars.
bool ParseFloat(std::string_view text, float* value) {
  Decimal syntax;
  if (!ParseDecimal(text, &syntax)) return false;
  text = WithoutPlus(text);
  auto [stop, error] =
      std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::general);
  return error == std::errc() && stop == text.data() + text.size() && std::isfinite(*value);
}

}  // namespace findsharp::recordings
