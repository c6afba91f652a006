// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boundscheck/BoundsChecked.h"
#include "support/CLocale.h"

namespace findsharp {
namespace {

// Text destinations start as a row of marks so that what a scan wrote, and
// where it stopped, shows in the compared string.
constexpr char kMark = '#';

// Starts a destination as count marks, so a byte the scan leaves alone still reads as '#' in the
// comparison.
std::string Marks(size_t count) { return std::string(count, kMark); }

// Both null cases return -1, the same result as an input failure, and the number keeps its
// starting 7.
TEST(SscanfTest, NullBufferOrFormatFails) {
  int value = 7;
  EXPECT_EQ(sscanf_s(nullptr, "%d", &value), -1);
  EXPECT_EQ(sscanf_s("5", nullptr, &value), -1);
  EXPECT_EQ(value, 7);
}

// An empty buffer clears the first text destination of the format, when
// there is one it may write, and always fails.
TEST(SscanfTest, EmptyBufferClearsOnlyTheFirstTextDestination) {
  struct Case {
    const char* name;
    bool cleared;
    // The rows' lambdas capture nothing, so they convert to this plain function pointer. Every row
    // is handed both destinations and ignores the ones its format does not use, which lets formats
    // with different arguments share one table.
    int (*scan)(char* text, int* number);
  };
  const Case cases[] = {
      {"%s", true, [](char* t, int*) { return sscanf_s("", "%s", t, 8u); }},
      {"%c", true, [](char* t, int*) { return sscanf_s("", "%c", t, 8u); }},
      {"%[", true, [](char* t, int*) { return sscanf_s("", "%[a-z]", t, 8u); }},
      {"with a width", true, [](char* t, int*) { return sscanf_s("", "%5s", t, 8u); }},
      {"after literal text and %%", true,
       [](char* t, int*) { return sscanf_s("", "key %% %s", t, 8u); }},
      {"size 0", false, [](char* t, int*) { return sscanf_s("", "%s", t, 0u); }},
      {"null destination", false,
       [](char*, int*) { return sscanf_s("", "%s", static_cast<char*>(nullptr), 8u); }},
      {"suppressed", false, [](char*, int*) { return sscanf_s("", "%*s"); }},
      {"a number first", false, [](char* t, int* n) { return sscanf_s("", "%d%s", n, t, 8u); }},
      {"only the first", true,
       [](char* t, int*) {
         // The caller cannot see this second destination, so the row folds its state into the
         // result: if the scan changed "old", the lambda returns 0 and the check for -1 fails.
         char second[4] = "old";
         const int result = sscanf_s("", "%s%s", t, 8u, second, 4u);
         return std::strcmp(second, "old") == 0 ? result : 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Marks(8);
    int number = 7;
    EXPECT_EQ(c.scan(text.data(), &number), -1);
    // Clearing stores one terminator and no more: the other seven marks must survive. The rows
    // that may not clear keep all eight, which includes the row where a number comes before the
    // text.
    EXPECT_EQ(text, c.cleared ? std::string(1, '\0') + Marks(7) : Marks(8));
    EXPECT_EQ(number, 7);
  }
  wchar_t wide[4] = L"old";
  EXPECT_EQ(sscanf_s("", "%ls", wide, 4u), -1);
  EXPECT_EQ(wide[0], L'\0');
  // The second wide character is still the 'l' of "old", so clearing a wide destination writes one
  // wchar_t and does not fill the array.
  EXPECT_EQ(wide[1], L'l');
}

TEST(SscanfTest, EmptyOrBlankInputLeavesNumbersAndTextUnchanged) {
  for (const char* input : {"", "   ", " \t\n"}) {
    SCOPED_TRACE(std::string("input \"") + input + "\"");
    float value = 1.5f;
    // Leading blanks are skipped before a number, so all three inputs run out before a conversion
    // starts. That gives -1, an input failure, and not 0, which stands for text that does not
    // match.
    EXPECT_EQ(sscanf_s(input, "%f", &value), -1);
    EXPECT_EQ(value, 1.5f);
    int number = 7;
    EXPECT_EQ(sscanf_s(input, " %d", &number), -1);
    EXPECT_EQ(number, 7);
  }
  // Blanks are not an empty buffer: the text is not cleared.
  std::string text = Marks(8);
  // The %s skips the blanks and then meets the end of the input. The result is the same -1 as for
  // an empty buffer, but here the destination has to keep its first byte.
  EXPECT_EQ(sscanf_s("   ", "%s", text.data(), 8u), -1);
  EXPECT_EQ(text, Marks(8));
}

// Each text destination comes with its size; a field that does not fit
// clears it, is not counted and ends the scan.
TEST(SscanfTest, TextFieldsRespectTheirSize) {
  struct Case {
    const char* name;
    int result;
    // The comparison covers the bytes behind the terminator too, so a scan that pads the
    // destination or writes beyond its text fails the row.
    std::string text;  // all 8 bytes of the destination afterwards
    int after;         // the number scanned after the text, 7 when untouched
    int (*scan)(char* text, int* after);
  };
  // Built by count, because a string made from the literal "\0" would stop at the terminator and
  // be empty.
  const std::string nul(1, '\0');
  // The size has to hold the terminator for %s and %[ but not for %c. "hello" needs 6: size 6
  // gives two fields, while size 5 empties the text, returns 0 and leaves the number at 7. In the
  // width row, %3s takes "hel", %*2c skips "lo" and %d reads 4. A null text destination returns -1
  // even though the number before it was already stored.
  const Case cases[] = {
      {"%s fits", 2, "hello" + nul + Marks(2), 5,
       [](char* t, int* n) { return sscanf_s("hello 5", "%s %d", t, 6u, n); }},
      {"%s one too long", 0, nul + Marks(7), 7,
       [](char* t, int* n) { return sscanf_s("hello 5", "%s %d", t, 5u, n); }},
      {"%s after a counted field", 1, nul + Marks(7), 1,
       [](char* t, int* n) { return sscanf_s("1 hello", "%d %s", n, t, 3u); }},
      {"%s width cuts before the size matters", 2, "hel" + nul + Marks(4), 4,
       [](char* t, int* n) { return sscanf_s("hello4", "%3s%*2c%d", t, 4u, n); }},
      {"%c has no terminator", 2, "x" + Marks(7), 5,
       [](char* t, int* n) { return sscanf_s("x5", "%c%d", t, 1u, n); }},
      {"%3c exact size", 1, "xyz" + Marks(5), 7,
       [](char* t, int*) { return sscanf_s("xyz", "%3c", t, 3u); }},
      {"%3c too small", 0, nul + Marks(7), 7,
       [](char* t, int*) { return sscanf_s("xyz", "%3c", t, 2u); }},
      {"%4c with three characters left", -1, Marks(8), 7,
       [](char* t, int*) { return sscanf_s("xyz", "%4c", t, 8u); }},
      {"%[ fits", 2, "abc" + nul + Marks(4), 1,
       [](char* t, int* n) { return sscanf_s("abc1", "%[a-z]%d", t, 4u, n); }},
      {"%[ one too long", 0, nul + Marks(7), 7,
       [](char* t, int* n) { return sscanf_s("abc1", "%[a-z]%d", t, 3u, n); }},
      {"size 0 ends the scan", 1, Marks(8), 1,
       [](char* t, int* n) { return sscanf_s("1 ab 2", "%d %s", n, t, 0u); }},
      {"null text destination fails", -1, Marks(8), 1,
       [](char*, int* n) { return sscanf_s("1 ab", "%d %s", n, static_cast<char*>(nullptr), 4u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh marks and a fresh 7 for each row, so that a value left by the row before cannot pass
    // as this row's result.
    std::string text = Marks(8);
    int after = 7;
    EXPECT_EQ(c.scan(text.data(), &after), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(after, c.after);
  }
}

TEST(SscanfTest, WideTextFieldsCountTheirSizeInWideCharacters) {
  wchar_t wide[8];
  std::wmemset(wide, L'#', 8);
  // Five characters and the terminator take six elements. If the size were counted in bytes, 6
  // would be too small for this text and the scan would not return 1.
  EXPECT_EQ(sscanf_s("hello", "%ls", wide, 6u), 1);
  // The literal holds a terminator in its middle, so the length 8 is given explicitly; without it
  // the expected string would end after "hello" and the marks would not be compared.
  EXPECT_EQ(std::wstring(wide, 8), std::wstring(L"hello\0##", 8));
  std::wmemset(wide, L'#', 8);
  EXPECT_EQ(sscanf_s("hello", "%ls", wide, 5u), 0);
  EXPECT_EQ(std::wstring(wide, 8), std::wstring(L"\0#######", 8));
  std::wmemset(wide, L'#', 8);
  // The set takes "ab" and stops at '-', which is not in a-z. The %lc then stores '-' in element 4
  // without a terminator, so size 1 is enough and element 5 keeps its mark.
  EXPECT_EQ(sscanf_s("ab-cd", "%l[a-z]%lc", wide, 8u, wide + 4, 1u), 2);
  EXPECT_EQ(std::wstring(wide, 8), std::wstring(L"ab\0#-###", 8));
}

// Too many characters for the destination end the scan and empty it even when
// the text ends before the width; a field that fits but is cut short by the
// end of the text is an input failure. Narrow and wide destinations alike.
TEST(SscanfTest, CharacterFieldsEndAlikeInNarrowAndWideDestinations) {
  struct Case {
    const char* name;
    const char* text;
    const char* narrowFormat;
    const char* wideFormat;
    // Passed unchanged to both scans: it counts bytes for the narrow destination and wchar_t
    // elements for the wide one.
    uint32_t size;
    int result;
    bool emptied;
  };
  // Which failure is reported depends on what runs out first. With "c0" and size 1, the second
  // character already exceeds the destination, so the result is 0 and the text is emptied,
  // although the input could never fill a width of 12. With "xyz", width 4 and size 8, there is
  // room throughout and the input ends first, which gives -1.
  const Case cases[] = {
      {"too many, text ends in the width", "c0", "%12c", "%12lc", 1u, 0, true},
      {"too many, with w", "c0", "%5c", "%5wc", 1u, 0, true},
      {"fits, text ends in the width", "xyz", "%4c", "%4lc", 8u, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char narrow[8];
    wchar_t wide[8];
    std::memset(narrow, '#', sizeof(narrow));
    std::wmemset(wide, L'#', 8);
    EXPECT_EQ(sscanf_s(c.text, c.narrowFormat, narrow, c.size), c.result);
    EXPECT_EQ(sscanf_s(c.text, c.wideFormat, wide, c.size), c.result);
    EXPECT_EQ(narrow[0], c.emptied ? '\0' : '#');
    EXPECT_EQ(wide[0], c.emptied ? L'\0' : L'#');
    // Past the first element nothing may change in any row. For "xyz" this means that the three
    // characters read before the input ended must not show up in the destination.
    EXPECT_EQ(std::string(narrow + 1, 7), std::string(7, '#'));
    EXPECT_EQ(std::wstring(wide + 1, 7), std::wstring(7, L'#'));
  }
}

TEST(SscanfTest, FieldWidthLimitIsExact) {
  int value = 7;
  // A width of 214748369 is accepted although the input has two digits, since the width is an
  // upper bound. One more makes the format fail with -1 before anything is stored.
  EXPECT_EQ(sscanf_s("12", "%214748369d", &value), 1);
  EXPECT_EQ(value, 12);
  value = 7;
  EXPECT_EQ(sscanf_s("12", "%214748370d", &value), -1);
  // Twenty nines do not fit in 64 bits, so this width must be refused as well and must not wrap
  // round to a small one that would pass the limit.
  EXPECT_EQ(sscanf_s("12", "%99999999999999999999d", &value), -1);
  EXPECT_EQ(value, 7);
}

// Scans one value and returns it as "fields:value", so one string comparison covers both. T has to
// be the type that the format names. std::to_string takes the character types as int, so a signed
// char of 127 prints as "127" and not as a character. The value starts at zero, so a scan that
// stores nothing shows as "0:0".
template <typename T>
std::string ScanOne(const char* format, const char* input) {
  T value{};
  const int result = sscanf_s(input, format, &value);
  return std::to_string(result) + ":" + std::to_string(value);
}

// An integer beyond its destination type stores the type's nearest limit;
// an unsigned destination takes a negative value in range modulo its width.
TEST(SscanfTest, OutOfRangeIntegersSaturate) {
  struct Case {
    const char* format;
    const char* input;
    const char* expected;  // "fields:value"
    // Each row picks the instance of ScanOne for its own destination type, which lets types of
    // different widths share the table.
    std::string (*scan)(const char* format, const char* input);
  };
  // A negative value for an unsigned type wraps as long as its magnitude fits: "-40000" for %hu is
  // 65536 - 40000 = 25536, and "-18446744073709551615" for %llu is 1. "-65536" has a magnitude one
  // beyond 65535, so it stores the limit 65535 and not the 0 that plain wrapping would give.
  const Case cases[] = {
      {"%hhd", "200", "1:127", &ScanOne<signed char>},
      {"%hhd", "-200", "1:-128", &ScanOne<signed char>},
      {"%hhu", "300", "1:255", &ScanOne<unsigned char>},
      {"%hhu", "-1", "1:255", &ScanOne<unsigned char>},
      {"%hd", "40000", "1:32767", &ScanOne<short>},
      {"%hu", "-40000", "1:25536", &ScanOne<unsigned short>},
      {"%hu", "-65536", "1:65535", &ScanOne<unsigned short>},
      {"%d", "2147483648", "1:2147483647", &ScanOne<int>},
      {"%d", "-2147483649", "1:-2147483648", &ScanOne<int>},
      {"%d", "99999999999999999999999999", "1:2147483647", &ScanOne<int>},
      {"%u", "4294967296", "1:4294967295", &ScanOne<unsigned>},
      {"%u", "-1", "1:4294967295", &ScanOne<unsigned>},
      {"%u", "-4294967296", "1:4294967295", &ScanOne<unsigned>},
      {"%x", "1ffffffff", "1:4294967295", &ScanOne<unsigned>},
      {"%o", "77777777777", "1:4294967295", &ScanOne<unsigned>},
      {"%i", "0x80000000", "1:2147483647", &ScanOne<int>},
      {"%i", "-0x80000001", "1:-2147483648", &ScanOne<int>},
      {"%lld", "9223372036854775808", "1:9223372036854775807", &ScanOne<long long>},
      {"%lld", "-9223372036854775808", "1:-9223372036854775808", &ScanOne<long long>},
      {"%lld", "-9223372036854775809", "1:-9223372036854775808", &ScanOne<long long>},
      {"%llu", "18446744073709551616", "1:18446744073709551615", &ScanOne<unsigned long long>},
      {"%llu", "-18446744073709551615", "1:1", &ScanOne<unsigned long long>},
      {"%I64d", "-5", "1:-5", &ScanOne<int64_t>},
      {"%I32u", "4294967296", "1:4294967295", &ScanOne<uint32_t>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " of \"" + c.input + "\"");
    EXPECT_EQ(c.scan(c.format, c.input), c.expected);
  }
}

// What counts as a field, and what ends the scan.
TEST(SscanfTest, FieldsAreWholeNumbersAndFailuresEndTheScan) {
  struct Case {
    const char* name;
    int result;
    int first;  // the numbers afterwards, 7 when untouched
    float second;
    int (*scan)(int* first, float* second);
  };
  // Text that does not match ends the scan with the number of fields so far, possibly 0. Input
  // that ends before any conversion gives -1, but a suppressed field already counts as a
  // conversion, so "5" with "%*d%d" returns 0. A broken format or a null number destination gives
  // -1 even after a stored field: "%d %k" leaves 5 in the first number. For "0x1p3", %f reads the
  // 0 and stops at the x, where a hexadecimal reading would give 8.
  const Case cases[] = {
      {"a prefix alone is no number", 0, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("0xg", "%x", a); }},
      {"a prefix alone is no number for %i", 0, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("0x", "%i", a); }},
      {"a sign alone is no number", 0, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("-", "%d", a); }},
      {"an exponent needs digits", 0, 7, 7.0f,
       [](int*, float* b) { return sscanf_s("1e+", "%f", b); }},
      {"a point alone is no number", 0, 7, 7.0f,
       [](int*, float* b) { return sscanf_s(".e1", "%f", b); }},
      {"floating text is decimal", 1, 7, 0.0f,
       [](int*, float* b) { return sscanf_s("0x1p3", "%f", b); }},
      {"no words for floats", 0, 7, 7.0f, [](int*, float* b) { return sscanf_s("inf", "%f", b); }},
      {"a mismatch ends the scan", 1, 5, 7.0f,
       [](int* a, float* b) { return sscanf_s("5 x 2", "%d %f", a, b); }},
      {"a literal mismatch counts 0", 0, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("y5", "x%d", a); }},
      {"the input ends inside a literal", -1, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("ab", "abc%d", a); }},
      {"the input ends after a field", 1, 1, 7.0f,
       [](int* a, float* b) { return sscanf_s("1", "%d %f", a, b); }},
      {"a suppressed field is a conversion", 0, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("5", "%*d%d", a); }},
      {"%% matches after blanks", 2, 5, 2.5f,
       [](int* a, float* b) { return sscanf_s("5 %2.5", "%d%%%f", a, b); }},
      {"%n is not counted", 1, 12, 2.0f,
       [](int* a, float* b) {
         // The position goes into a local and is handed back through the float, because the table
         // has no third slot. For "12 " it is 2: %d stops before the blank, and %n does not skip
         // it.
         int consumed = 0;
         const int result = sscanf_s("12 ", "%d%n", a, &consumed);
         *b = static_cast<float>(consumed);
         return result;
       }},
      {"null number destination fails", -1, 7, 7.0f,
       [](int*, float*) { return sscanf_s("5", "%d", static_cast<int*>(nullptr)); }},
      {"unknown conversion fails", -1, 5, 7.0f,
       [](int* a, float*) { return sscanf_s("5 6", "%d %k", a); }},
      {"format cut after % fails", -1, 5, 7.0f,
       [](int* a, float*) { return sscanf_s("5 6", "%d %", a); }},
      {"format cut after a length fails", -1, 7, 7.0f,
       [](int* a, float*) { return sscanf_s("5", "%ll", a); }},
      {"scan set without its end fails", -1, 7, 7.0f,
       [](int*, float*) {
         // Left without a starting value, since the format fails and the row checks nothing but
         // the result.
         char text[4];
         return sscanf_s("abc", "%[abc", text, 4u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start at 7, a value that no row scans, so an untouched number can be told from a stored
    // one.
    int first = 7;
    float second = 7.0f;
    EXPECT_EQ(c.scan(&first, &second), c.result);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

// %f, %e and %g store a float; with l or L a double. Neighbouring bytes keep
// their value, so a double is never stored into a float.
TEST(SscanfTest, FloatingFieldsStoreTheirPrecision) {
  // The second member lies directly behind the float. An eight-byte store into value would run
  // into it and change the 99.
  struct {
    float value;
    float after;
  } single{0.0f, 99.0f};
  for (const char* format : {"%f", "%e", "%g", "%E", "%G", "%F", "%a"}) {
    SCOPED_TRACE(format);
    single.value = 0.0f;
    EXPECT_EQ(sscanf_s("0.1", format, &single.value), 1);
    EXPECT_EQ(single.value, 0.1f);  // rounded once, to single precision
    EXPECT_EQ(single.after, 99.0f);
  }
  // Here the neighbour guards against a store wider than a double. In the C library, L stands for
  // long double, which can be larger, but these scans have to store a plain double for L as well
  // as for l.
  struct {
    double value;
    double after;
  } twice{0.0, 99.0};
  for (const char* format : {"%lf", "%le", "%lg", "%Lf", "%Lg"}) {
    SCOPED_TRACE(format);
    twice.value = 0.0;
    EXPECT_EQ(sscanf_s("0.1", format, &twice.value), 1);
    EXPECT_EQ(twice.value, 0.1);
    EXPECT_EQ(twice.after, 99.0);
  }
}

// The C library's conversions as in the "C" locale.
double ReferenceStrtod(const char* text) {
  // Declared before the conversion, so that it is still in force when strtod reads the decimal
  // point; it ends after the result has been computed.
  test::CLocaleScope cLocale;
  return std::strtod(text, nullptr);
}

// Converts straight to float. Narrowing the result of strtod would round twice and could differ in
// the last bit from a single rounding.
float ReferenceStrtof(const char* text) {
  test::CLocaleScope cLocale;
  return std::strtof(text, nullptr);
}

// Floating text longer than the first number buffer grows it and converts
// the whole text.
TEST(SscanfTest, LongFloatingTextConvertsWhole) {
  // The lengths sit around the points where the buffer grows. 349 characters and a terminator fill
  // the first 350 bytes, 350 and 351 need the growth to 701, and 701 needs the one to 1403. 5000
  // characters take several growths in a row: 2807, then 5615.
  for (size_t digits : {349u, 350u, 351u, 701u, 5000u}) {
    SCOPED_TRACE(std::to_string(digits) + " characters");
    // The "0.", the digits - 3 zeros and the closing 1 add up to exactly digits characters. Taking
    // the expected values from the library also settles what underflow here, and overflow for the
    // row of nines below, should give.
    std::string text = "0." + std::string(digits - 3, '0') + "1";
    double value = 0.0;
    EXPECT_EQ(sscanf_s(text.c_str(), "%lf", &value), 1);
    EXPECT_EQ(value, ReferenceStrtod(text.c_str()));
    std::string wholeDigits(digits, '9');
    float single = 0.0f;
    EXPECT_EQ(sscanf_s(wholeDigits.c_str(), "%f", &single), 1);
    EXPECT_EQ(single, ReferenceStrtof(wholeDigits.c_str()));
  }
}

TEST(SscanfTest, ScanSetsReadTheirMembers) {
  struct Case {
    const char* format;
    const char* input;
    const char* expected;
  };
  // A ']' directly after "[" or "[^" is a member and does not close the set. A '-' at the end
  // stands for itself. A range that runs backwards is read as its single characters: "%[z-a]"
  // takes 'z', '-' and 'a' from "z-ab" and stops at 'b'.
  const Case cases[] = {
      {"%[]a]", "]a]b", "]a]"},
      {"%[^]]", "ab]c", "ab"},
      {"%[^,]", "ab,cd", "ab"},
      {"%[a-c-]", "a-b-d", "a-b-"},
      {"%[z-a]", "z-ab", "z-a"},
      {"%2[0-9]", "12345", "12"},
      {"%[^\n]", "one two\nthree", "one two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Not initialised, so the string comparison also depends on the scan having stored the
    // terminator.
    char text[16];
    EXPECT_EQ(sscanf_s(c.input, c.format, text, 16u), 1);
    EXPECT_STREQ(text, c.expected);
  }
}

// Arbitrary input never makes a scan write past a destination or read past
// the input's terminator: every block here is exactly its size, so the
// address sanitizer catches a byte too far.
TEST(SscanfTest, ArbitraryInputStaysInsideItsBuffers) {
  static const char kAlphabet[] = "0123456789+-.eExXabc, ]%\t";
  // A fixed seed makes the rounds repeatable, so a failing input turns up again on the next run.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pickLength(0, 12);
  // sizeof counts the literal's terminator, so the last character is at sizeof - 2. Picking the
  // terminator would end an input early and leave readable bytes behind it, where a read too far
  // would go unnoticed.
  std::uniform_int_distribution<size_t> pickCharacter(0, sizeof(kAlphabet) - 2);
  for (int round = 0; round < 4000; ++round) {
    const size_t length = pickLength(random);
    std::unique_ptr<char[]> input(new char[length + 1]);
    for (size_t i = 0; i < length; ++i) {
      input[i] = kAlphabet[pickCharacter(random)];
    }
    input[length] = '\0';
    SCOPED_TRACE(std::string("input \"") + input.get() + "\"");
    std::unique_ptr<char[]> text(new char[4]);
    // Three characters without a terminator fill this block exactly, so a terminator stored by %3c
    // would already be outside it.
    std::unique_ptr<char[]> characters(new char[3]);
    int number = 0;
    unsigned count = 0;
    float single = 0.0f;
    double twice = 0.0;
    // The list is evaluated from left to right and the scans share their destinations. That does
    // no harm, because the values are not compared. The %5s has a width above its size of 4, so
    // there the size has to stop the field.
    const int results[] = {
        sscanf_s(input.get(), "%d%s", &number, text.get(), 4u),
        sscanf_s(input.get(), "%3c%x", characters.get(), 3u, &count),
        sscanf_s(input.get(), "%[0-9a-c]%f", text.get(), 4u, &single),
        sscanf_s(input.get(), "%i %lf %5s", &number, &twice, text.get(), 4u),
        sscanf_s(input.get(), "%s%n%u", text.get(), 4u, &number, &count),
        sscanf_s(input.get(), "%*[^,],%g%%%c", &single, characters.get(), 1u),
    };
    for (int result : results) {
      EXPECT_GE(result, -1);
      // The format with the most counted fields is "%i %lf %5s" with three; suppressed fields and
      // %n add nothing.
      EXPECT_LE(result, 3);
    }
  }
}

// --- The C library as the reference -----------------------------------
//
// For inputs on which the standard conversions are fully defined, both scans
// assign the same bytes and return the same count. Destinations are followed
// by a second element so that a store of the wrong width shows too.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat"

template <typename T>
void ExpectNumberScanSameAsSscanf(const std::string& format, const char* input) {
  T ours[2];
  T theirs[2];
  // Filled with a pattern other than zero, so that a stored 0 differs from no store at all. After
  // a failed scan both arrays must still hold it.
  std::memset(ours, 0x5A, sizeof(ours));
  std::memset(theirs, 0x5A, sizeof(theirs));
  const int ourResult = sscanf_s(input, format.c_str(), &ours[0]);
  // Begins after our own scan, which therefore runs in whatever locale the process has; only the
  // reference is put into the "C" locale.
  test::CLocaleScope cLocale;  // the reference reads as in the "C" locale
  const int theirResult = std::sscanf(input, format.c_str(), &theirs[0]);
  EXPECT_EQ(ourResult, theirResult) << format << " of \"" << input << "\"";
  // Compares bytes and not values, so that 0.0 and -0.0 count as different and the second element
  // is covered too.
  EXPECT_EQ(std::memcmp(ours, theirs, sizeof(ours)), 0) << format << " of \"" << input << "\"";
}

void ExpectTextScanSameAsSscanf(const char* format, const char* input) {
  char ours[32];
  char theirs[32];
  std::memset(ours, kMark, sizeof(ours));
  std::memset(theirs, kMark, sizeof(theirs));
  const int ourResult = sscanf_s(input, format, ours, 32u);
  test::CLocaleScope cLocale;
  // The library takes no size, so nothing but the choice of inputs keeps this call within 32
  // bytes. New inputs have to leave room for the terminator.
  const int theirResult = std::sscanf(input, format, theirs);
  EXPECT_EQ(ourResult, theirResult) << format << " of \"" << input << "\"";
  EXPECT_EQ(std::string(ours, 32), std::string(theirs, 32)) << format << " of \"" << input << "\"";
}

#pragma GCC diagnostic pop

// Runs 6 conversions with 3 widths over 21 inputs, 378 comparisons for each type. T must have the
// width that the length names. Its sign does not matter for u, o and x, because the stored bytes
// are what is compared.
template <typename T>
void ExpectIntegerConversionsSameAsSscanf(const std::string& length) {
  // Every value here fits every integer type in every base.
  static const char* const kInputs[] = {
      "0",  "7",  "-7", "+7",  "  42xyz", "\t\n 13", "0x1f", "0X1F", "-0x10", "017", "089",
      "ff", "FF", "7f", "-80", "12 34",   "xyz",     "   ",  "+x",   "00009", "-0",
  };
  for (const char* conversion : {"d", "i", "u", "o", "x", "X"}) {
    // A width can cut a number in the middle of its sign, prefix or digits. "-0x10" under "%4i" is
    // read as "-0x1", which is -1, and "-7" under a width of 1 leaves a lone sign, which is no
    // number.
    for (const char* width : {"", "1", "4"}) {
      for (const char* input : kInputs) {
        ExpectNumberScanSameAsSscanf<T>(std::string("%") + width + length + conversion, input);
      }
    }
  }
}

TEST(SscanfDifferentialTest, IntegersMatchTheCLibrary) {
  ExpectIntegerConversionsSameAsSscanf<int>("");
  ExpectIntegerConversionsSameAsSscanf<signed char>("hh");
  ExpectIntegerConversionsSameAsSscanf<short>("h");
  ExpectIntegerConversionsSameAsSscanf<long>("l");
  ExpectIntegerConversionsSameAsSscanf<long long>("ll");
  ExpectIntegerConversionsSameAsSscanf<intmax_t>("j");
  ExpectIntegerConversionsSameAsSscanf<size_t>("z");
  ExpectIntegerConversionsSameAsSscanf<ptrdiff_t>("t");
  // Values at the edges of their own types.
  ExpectNumberScanSameAsSscanf<int>("%d", "2147483647");
  // The edge values stay inside their types, since the standard leaves the result for larger ones
  // undefined and the library could not serve as a reference there.
  ExpectNumberScanSameAsSscanf<int>("%d", "-2147483648");
  ExpectNumberScanSameAsSscanf<unsigned>("%u", "4294967295");
  ExpectNumberScanSameAsSscanf<unsigned>("%x", "ffffffff");
  ExpectNumberScanSameAsSscanf<unsigned>("%o", "37777777777");
  ExpectNumberScanSameAsSscanf<long long>("%lld", "9223372036854775807");
  ExpectNumberScanSameAsSscanf<long long>("%lld", "-9223372036854775808");
  ExpectNumberScanSameAsSscanf<unsigned long long>("%llu", "18446744073709551615");
  ExpectNumberScanSameAsSscanf<unsigned long long>("%llx", "0xFFFFFFFFFFFFFFFF");
  ExpectNumberScanSameAsSscanf<unsigned char>("%hhu", "255");
  ExpectNumberScanSameAsSscanf<unsigned short>("%hx", "ffff");
  // The standard leaves the text that %p reads to the implementation, so these two lines hold the
  // scan to the platform's library, with and without the 0x prefix.
  ExpectNumberScanSameAsSscanf<void*>("%p", "0x7ffdeadbeef0");
  ExpectNumberScanSameAsSscanf<void*>("%p", "1234");
}

TEST(SscanfDifferentialTest, FloatingPointMatchesTheCLibrary) {
  // Some inputs are ordinary for one type and extreme for the other: 1e39 is too large for a
  // float, and 1e-320 is a subnormal double but too small for a float. "1.5e3.2" must stop at the
  // second point, while "abc" and the blanks check the two ways to fail.
  static const char* const kInputs[] = {
      "3.25",
      "-0.001",
      ".5",
      "5.",
      "+1e10",
      "1E-5",
      "0.1",
      "0",
      "-0",
      "7e2",
      "1e39",
      "1e-50",
      "1e-320",
      "  2.5x",
      "abc",
      "   ",
      "1.5e3.2",
      "-.5e-3",
      "1.17549435e-38",
      "3.4028235e38",
      "12345678901234567890",
      "0.30000000000000004",
      "2.5000000000000000000000000001",
  };
  for (const char* conversion : {"f", "e", "g", "E", "G"}) {
    for (const char* input : kInputs) {
      ExpectNumberScanSameAsSscanf<float>(std::string("%") + conversion, input);
      ExpectNumberScanSameAsSscanf<double>(std::string("%l") + conversion, input);
    }
  }
  // Widths that end the field on a digit.
  ExpectNumberScanSameAsSscanf<float>("%3f", "3.14159");
  // The sign and the point count towards the width, so this reads "-1.25" and leaves the exponent.
  // In the last line of the group, "%6le" cuts "1.5e+12" to "1.5e+1" and stores 15.
  ExpectNumberScanSameAsSscanf<float>("%5f", "-1.25e3");
  ExpectNumberScanSameAsSscanf<double>("%8lf", "123456789012");
  ExpectNumberScanSameAsSscanf<double>("%2lf", ".5");
  ExpectNumberScanSameAsSscanf<double>("%6le", "1.5e+12");
  // 2002 characters, enough to make the number buffer grow repeatedly, this time with significant
  // digits all the way to the end.
  const std::string longText = "0." + std::string(2000, '3');
  ExpectNumberScanSameAsSscanf<double>("%lf", longText.c_str());
  ExpectNumberScanSameAsSscanf<float>("%f", longText.c_str());
}

TEST(SscanfDifferentialTest, TextMatchesTheCLibrary) {
  struct Case {
    const char* format;
    const char* input;
  };
  // %c and %[ do not skip blanks, while %s does: "%4c" takes "  hi" from "  hi there", and " %c"
  // needs its own blank to reach the 'x'. Suppressed fields take no destination and are not
  // counted, so "%*s%s" on "skip keep" returns 1. The rows that fail check that the destination
  // keeps its marks.
  const Case cases[] = {
      {"%s", "hello"},         {"%s", "  hi there"},    {"%3s", "hello"},
      {"%c", "xyz"},           {"%c", "  x"},           {" %c", "  x"},
      {"%4c", "  hi there"},   {"%5c", "abcdefg"},      {"%[a-z]", "abc123"},
      {"%[a-z]", "123"},       {"%[^,]", "ab,cd"},      {"%2[0-9]", "12345"},
      {"%[]x]", "]x]y"},       {"%[a-c-]", "a-b-d"},    {"%[^\n]", "line one\nline two"},
      {"%*s%s", "skip keep"},  {"%*d %s", "12 rest"},   {"%s", "   "},
      {"key=%s", "key=value"}, {"key=%s", "kex=value"}, {"%*[a-z]%s", "abc def"},
  };
  for (const Case& c : cases) {
    ExpectTextScanSameAsSscanf(c.format, c.input);
  }
}

TEST(SscanfDifferentialTest, SeveralFieldsMatchTheCLibrary) {
  int ourInt = 0;
  int theirInt = 0;
  float ourFloat = 0.0f;
  float theirFloat = 0.0f;
  char ourText[16] = "";
  char theirText[16] = "";
  struct Case {
    const char* format;  // an int, a float and a text, in this order
    const char* input;
  };
  // "5 oops" stops at the float: one field is counted, and the float and the text must keep their
  // starting values on both sides. In the row with %c, our scan still gets a size of 16 although
  // it stores one character.
  const Case cases[] = {
      {"%d,%f,%s", "12,3.5,name"},       {"%d %f %s", "  -4   1e3   word  "},
      {"%i:%g:%[a-z]", "0x10:2.5:abc9"}, {"%d %f %s", "5 oops"},
      {"%d%%%f%c", "9%0.25z"},           {"<%d|%f|%3s>", "<1|2|xyz>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " of \"" + c.input + "\"");
    ourInt = theirInt = -1;
    ourFloat = theirFloat = -1.0f;
    std::memset(ourText, kMark, sizeof(ourText));
    std::memset(theirText, kMark, sizeof(theirText));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int ours = sscanf_s(c.input, c.format, &ourInt, &ourFloat, ourText, 16u);
    int theirs = 0;
    {
      // The inner block ends the "C" locale before the next row, so that each of our scans runs
      // outside it. The result is declared before the block because it is needed after it.
      test::CLocaleScope cLocale;
      theirs = std::sscanf(c.input, c.format, &theirInt, &theirFloat, theirText);
    }
    EXPECT_EQ(ours, theirs);
#pragma GCC diagnostic pop
    EXPECT_EQ(ourInt, theirInt);
    EXPECT_EQ(ourFloat, theirFloat);
    EXPECT_EQ(std::string(ourText, 16), std::string(theirText, 16));
  }
  wchar_t ourWide[8];
  wchar_t theirWide[8];
  std::wmemset(ourWide, L'#', 8);
  std::wmemset(theirWide, L'#', 8);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  // The two scans may be evaluated in either order, which does not matter because they write to
  // separate arrays. The leading blanks are skipped for wide text as well.
  EXPECT_EQ(sscanf_s("  wide text", "%ls", ourWide, 8u),
            std::sscanf("  wide text", "%ls", theirWide));
#pragma GCC diagnostic pop
  EXPECT_EQ(std::wstring(ourWide, 8), std::wstring(theirWide, 8));
}

}  // namespace
}  // namespace findsharp
