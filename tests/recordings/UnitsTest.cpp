// SPDX-License-Identifier: Apache-2.0
// Exact decimal arithmetic: times in any unit become the nearest whole
// microsecond, however many digits they have.
#include <gtest/gtest.h>

#include "recordings/Units.h"

namespace findsharp::recordings {
namespace {

// Checks the decimal arithmetic behind times and scales. ParseDecimal reads text into a Decimal,
// and ScaledInteger multiplies two of them and a power of ten into a rounded 64-bit integer, or
// reports that the result does not fit. Further tests cover the float and double parsers and the
// unit names.
struct ScaleCase {
  const char* value;
  const char* scale;
  int shift;
  bool fits;
  int64_t result;
};

TEST(UnitsTest, ScalesExactlyAndRoundsHalvesAwayFromZero) {
  // The result is value x scale x 10^shift. 1500 x 1 x 10^-3 is 1.5 and gives 2; 8 x 0.00125 x
  // 10^6 gives 10000. The range is lopsided: -2^63 fits, 2^63 does not.
  const ScaleCase cases[] = {
      {"1500", "1", -3, true, 2},  // 1.5 us
      {"1499", "1", -3, true, 1},
      {"-1500", "1", -3, true, -2},
      {"-1499", "1", -3, true, -1},
      {"8", "0.00125", 6, true, 10000},  // ticks of 1.25 ms
      {"0.000001", "1", 6, true, 1},
      {"1e-7", "1", 6, true, 0},
      {"5e-7", "1", 6, true, 1},
      {"9223372036854775807", "1", 0, true, INT64_MAX},
      {"9223372036854775808", "1", 0, false, 0},
      {"-9223372036854775808", "1", 0, true, INT64_MIN},
      {"9223372036854775807", "1", -3, true, 9223372036854776},
      {"18446744073709551615", "1", -3, true, 18446744073709552},
      {"123456789012345678901234567890123456", "1", -30, true, 123457},
      {"1", "1", 19, false, 0},
      {"0", "1", 300, true, 0},
      {"1e300", "1", -300, true, 1},
      {"2.5", "-2", 0, true, -5},
  };
  for (const ScaleCase& c : cases) {
    Decimal value;
    Decimal scale;
    ASSERT_TRUE(ParseDecimal(c.value, &value)) << c.value;
    ASSERT_TRUE(ParseDecimal(c.scale, &scale)) << c.scale;
    int64_t result = 0;
    EXPECT_EQ(ScaledInteger(value, scale, c.shift, &result), c.fits) << c.value;
    // When the product does not fit, the content of result is left unchecked.
    if (c.fits) {
      EXPECT_EQ(result, c.result) << c.value << " x " << c.scale;
    }
  }
}

TEST(UnitsTest, ReadsOnlyPlainDecimals) {
  for (const char* good :
       {"0", "+1", "-1", "1.", ".5", "0.00125", "1e3", "1E-3", "12.5e+2", "000123"}) {
    Decimal value;
    EXPECT_TRUE(ParseDecimal(good, &value)) << good;
  }
  // The last two mark the limits: an exponent of 401, and 37 digits, where the test above parses
  // 36.
  for (const char* bad :
       {"", "+", "-", ".", "e3", "1e", "1e+", "nan", "inf", "-inf", "0x10", " 1", "1 ", "1,5",
        "1.2.3", "--1", "1e401", "1234567890123456789012345678901234567"}) {
    Decimal value;
    EXPECT_FALSE(ParseDecimal(bad, &value)) << bad;
  }
  float f = 0.0f;
  EXPECT_TRUE(ParseFloat("+0.1", &f));
  EXPECT_EQ(f, 0.1f);
  // 1e39 is beyond the float range of about 3.4e38 but well inside that of a double, which ends
  // near 1.8e308.
  EXPECT_FALSE(ParseFloat("1e39", &f));
  double d = 0.0;
  EXPECT_TRUE(ParseDouble("1e39", &d));
  EXPECT_EQ(d, 1e39);
  EXPECT_FALSE(ParseDouble("1e400", &d));
}

TEST(UnitsTest, NamesUnits) {
  EXPECT_EQ(TimeUnitNamed("ns"), TimeUnit::kNanoseconds);
  EXPECT_EQ(TimeUnitNamed("us"), TimeUnit::kMicroseconds);
  EXPECT_EQ(TimeUnitNamed("ms"), TimeUnit::kMilliseconds);
  EXPECT_EQ(TimeUnitNamed("s"), TimeUnit::kSeconds);
  // Names must match exactly, in spelling and in case.
  EXPECT_FALSE(TimeUnitNamed("sec").has_value());
  EXPECT_FALSE(TimeUnitNamed("NS").has_value());
  EXPECT_EQ(RateUnitNamed("rad"), RateUnit::kRadiansPerSecond);
  EXPECT_EQ(RateUnitNamed("deg"), RateUnit::kDegreesPerSecond);
  EXPECT_FALSE(RateUnitNamed("dps").has_value());
}

}  // namespace
}  // namespace findsharp::recordings
