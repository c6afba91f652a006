// SPDX-License-Identifier: Apache-2.0
// Numbers through the bounds-checked formatter and scanner, and through the
// tuning file's reader, with the process switched to a locale whose decimal
// point is a comma: the texts and values are those of the "C" locale.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "boundscheck/BoundsChecked.h"
#include "config/XmlConfig.h"

namespace findsharp {
namespace {

// Systems spell the same locale differently, so the names are tried in order and the first one
// setlocale accepts is used.
constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};

class NumberLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // A null name only queries the current locale. The result is copied into a string because a
    // later setlocale call may overwrite the storage it points to.
    mPrevious = std::setlocale(LC_ALL, nullptr);
    for (const char* name : kCommaLocales) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << name;
        return;
      }
    }
    GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/install-deps)";
  }
  // The locale belongs to the whole process, so without this the tests that run afterwards would
  // inherit the decimal comma.
  void TearDown() override { std::setlocale(LC_ALL, mPrevious.c_str()); }

  std::string mPrevious;
};

struct FormatCase {
  const char* format;
  double value;
  const char* text;
};

TEST_F(NumberLocaleTest, FormattedNumbersHaveADecimalPoint) {
  const FormatCase cases[] = {
      {"%f", 0.5, "0.500000"}, {"%.3f", -1.25, "-1.250"}, {"%e", 1500.0, "1.500000e+03"},
      {"%g", 0.125, "0.125"},  {"%#.0f", 3.0, "3."},      {"%10.2f|", 2.5, "      2.50|"},
      {"%G", 1e-10, "1E-10"},
  };
  for (const FormatCase& c : cases) {
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = sprintf_s(text, sizeof(text), c.format, c.value);
#pragma GCC diagnostic pop
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.text))) << c.format;
    EXPECT_STREQ(text, c.text) << c.format;
  }
  char text[64];
  // %Lf reads a long double, which the table's double field cannot supply, so it is checked
  // separately.
  EXPECT_EQ(sprintf_s(text, sizeof(text), "%Lf", 0.75L), 8);
  EXPECT_STREQ(text, "0.750000");
  EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the process locale stays as it was";
}

struct ScanCase {
  const char* input;
  float value;       // %f
  double wide;       // %lf
  const char* rest;  // what %s reads after the number
};

// For "1,5" the number must end at 1 and leave ",5" for %s. A scanner that followed the locale
// would read 1.5, leave nothing for %s and return 1 instead of 2.
TEST_F(NumberLocaleTest, ScannedNumbersReadTheDecimalPointAndStopAtAComma) {
  const ScanCase cases[] = {
      {"0.3 x", 0.3f, 0.3, "x"},
      {"-1.5e-3 y", -1.5e-3f, -1.5e-3, "y"},
      {"1,5", 1.0f, 1.0, ",5"},  // a comma ends the number as in the "C" locale
      {" \t\n2.25z", 2.25f, 2.25, "z"},
  };
  for (const ScanCase& c : cases) {
    float value = -1.0f;
    char rest[16] = {};
    // The 16u is the size of rest, passed as an extra argument after the buffer; width 15 leaves
    // room for the terminator.
    EXPECT_EQ(sscanf_s(c.input, "%f%15s", &value, rest, 16u), 2) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_STREQ(rest, c.rest) << c.input;
    double wide = -1.0;
    EXPECT_EQ(sscanf_s(c.input, "%lf", &wide), 1) << c.input;
    EXPECT_EQ(wide, c.wide) << c.input;
  }
}

TEST_F(NumberLocaleTest, TuningValuesReadTheDecimalPoint) {
  const std::string path = testing::TempDir() + "number_locale_tuning.xml";
  {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<Config><Value>0.3</Value><List>0.5 -2.75e1 1,5 9</List></Config>", file);
    // Closing flushes the buffered text, which must be on disk before LoadConfig opens the path.
    std::fclose(file);
  }
  XmlConfig config;
  ASSERT_TRUE(config.LoadConfig(path.c_str()));
  // The default of -7 differs from the stored value, so a failed read cannot pass as 0.3.
  EXPECT_EQ(config.GetFloat("/Config/Value", -7.0f), 0.3f);
  // The -1 entries show how far the reader got: 0.5 and -27.5 are stored, "1,5" leaves 0, and the
  // last entry stays -1 because reading stops before the 9.
  float numbers[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  const XmlConfig::ArrayReading reading =
      config.ReadFloatArray("/Config/List", numbers, 4, nullptr, 0);
  EXPECT_EQ(reading.numbersRead, 2);
  EXPECT_EQ(numbers[0], 0.5f);
  EXPECT_EQ(numbers[1], -27.5f);
  EXPECT_EQ(numbers[2], 0.0f) << "\"1,5\" is not a number in a tuning file";
  EXPECT_EQ(numbers[3], -1.0f);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace findsharp
