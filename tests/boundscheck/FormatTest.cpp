// SPDX-License-Identifier: Apache-2.0
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boundscheck/BoundsChecked.h"
#include "support/CLocale.h"

// These tests hand non-literal formats and this library's own conversions
// (%C, %S, I64, ...) to the formatter on purpose.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#if !defined(__clang__)  // GCC's own warnings; clang does not know them
#pragma GCC diagnostic ignored "-Wformat-overflow"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

namespace findsharp {
namespace {

// A destination block of exactly its size, so that the address sanitizer
// catches any byte written past it.
class Destination {
 public:
  // The fill gives the bytes known contents, so a test can tell a byte the formatter left alone
  // ('#') from one it cleared ('\0').
  explicit Destination(size_t size) : block_(new char[size]) {
    std::memset(block_.get(), '#', size);
  }
  char* data() { return block_.get(); }

 private:
  std::unique_ptr<char[]> block_;
};

// The size decides whether the destination may be written at all. A null format with size 16
// clears the first byte, but the same null format with a size above the limit leaves the block as
// it was. A size of 0 leaves no byte that could be cleared.
TEST(SprintfTest, RefusesUnusableArgumentsAndClearsAUsableDestination) {
  struct Case {
    const char* name;
    bool destNull;
    size_t destMax;
    bool formatNull;
    // True when the call must store '\0' in the first byte; false when the block must keep its
    // fill.
    bool cleared;
  };
  const Case cases[] = {
      {"null format", false, 16, true, true},
      {"size 0", false, 0, false, false},
      {"size above the limit", false, kSecureMaxSize + 1, false, false},
      {"size above the limit, null format", false, kSecureMaxSize + 1, true, false},
      {"null destination", true, 16, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is 16 bytes whatever size the case claims, so a formatter that acted on
    // kSecureMaxSize + 1 before refusing it could run past the end and be caught.
    Destination dest(16);
    char* destPointer = c.destNull ? nullptr : dest.data();
    const char* format = c.formatNull ? nullptr : "text";
    EXPECT_EQ(sprintf_s(destPointer, c.destMax, format), -1);
    EXPECT_EQ(dest.data()[0], c.cleared ? '\0' : '#');
    // Clearing stores a terminator and nothing more, so the second byte keeps its fill even in the
    // case that clears.
    EXPECT_EQ(dest.data()[1], '#');
  }
}

// One call of the formatter with the text it should give. The lambdas in the tables capture
// nothing and so convert to this plain function pointer, which lets each case pass arguments of
// its own types to a variadic function while the table keeps one element type.
struct FormatCase {
  const char* name;
  const char* expected;
  int (*format)(char* dest, size_t destMax);
};

// Conversions and modifiers the C library does not share, and the texts for
// null arguments.
TEST(SprintfTest, FormatsThisLibrarysOwnConversionsAndNullArguments) {
  // Static storage lets the lambdas below name the array without capturing it; a capture would
  // stop them converting to a function pointer.
  static const wchar_t kWide[] = L"wide";
  const FormatCase cases[] = {
      {"%C", "w", [](char* d, size_t n) { return sprintf_s(d, n, "%C", L'w'); }},
      {"%3C", "  w", [](char* d, size_t n) { return sprintf_s(d, n, "%3C", L'w'); }},
      {"%hC is narrow", "n", [](char* d, size_t n) { return sprintf_s(d, n, "%hC", 'n'); }},
      {"%lc", "w", [](char* d, size_t n) { return sprintf_s(d, n, "%lc", L'w'); }},
      {"%wc", "w", [](char* d, size_t n) { return sprintf_s(d, n, "%wc", L'w'); }},
      {"%S", "wide", [](char* d, size_t n) { return sprintf_s(d, n, "%S", kWide); }},
      {"%-6.3S", "wid   ", [](char* d, size_t n) { return sprintf_s(d, n, "%-6.3S", kWide); }},
      {"%ws", "wide", [](char* d, size_t n) { return sprintf_s(d, n, "%ws", kWide); }},
      {"%hS is narrow", "narrow",
       [](char* d, size_t n) { return sprintf_s(d, n, "%hS", "narrow"); }},
      {"%I64d", "-9223372036854775808",
       [](char* d, size_t n) { return sprintf_s(d, n, "%I64d", INT64_MIN); }},
      {"%I64x", "ffffffffffffffff",
       [](char* d, size_t n) { return sprintf_s(d, n, "%I64x", UINT64_MAX); }},
      {"%I32u", "4294967295",
       [](char* d, size_t n) { return sprintf_s(d, n, "%I32u", UINT32_MAX); }},
      {"%I32d then text", "-5 x", [](char* d, size_t n) { return sprintf_s(d, n, "%I32d x", -5); }},
      {"%Id is pointer-sized", "-1099511627776",
       [](char* d, size_t n) {
         // The magnitude is 2^40, whose low 32 bits are all zero. A conversion that read only an
         // int here would print 0 instead of -1099511627776, so the case tells the two sizes
         // apart.
         return sprintf_s(d, n, "%Id", -(static_cast<ptrdiff_t>(1) << 40));
       }},
      {"%Iu", "1099511627776",
       [](char* d, size_t n) { return sprintf_s(d, n, "%Iu", static_cast<size_t>(1ULL << 40)); }},
      {"%qd", "-1234567890123",
       [](char* d, size_t n) { return sprintf_s(d, n, "%qd", -1234567890123LL); }},
      {"%Zu", "18446744073709551615",
       [](char* d, size_t n) { return sprintf_s(d, n, "%Zu", SIZE_MAX); }},
      {"%Ld is long long", "-1234567890123",
       [](char* d, size_t n) { return sprintf_s(d, n, "%Ld", -1234567890123LL); }},
      {"%wd is int", "-7", [](char* d, size_t n) { return sprintf_s(d, n, "%wd", -7); }},
      {"%s of null", "(null)",
       [](char* d, size_t n) { return sprintf_s(d, n, "%s", static_cast<char*>(nullptr)); }},
      {"%-8s| of null", "(null)  |",
       [](char* d, size_t n) { return sprintf_s(d, n, "%-8s|", static_cast<char*>(nullptr)); }},
      {"%.3s of null is cut like any string", "(nu",
       [](char* d, size_t n) { return sprintf_s(d, n, "%.3s", static_cast<char*>(nullptr)); }},
      {"%S of null", "(null)",
       [](char* d, size_t n) { return sprintf_s(d, n, "%S", static_cast<wchar_t*>(nullptr)); }},
      {"%p of null", "(nil)", [](char* d, size_t n) { return sprintf_s(d, n, "%p", nullptr); }},
      {"%7p of null", "  (nil)", [](char* d, size_t n) { return sprintf_s(d, n, "%7p", nullptr); }},
      {"%p", "0xdeadbeef",
       [](char* d, size_t n) {
         return sprintf_s(d, n, "%p", reinterpret_cast<void*>(0xDEADBEEF));
       }},
      {"%-12p|", "0xab        |",
       [](char* d, size_t n) { return sprintf_s(d, n, "%-12p|", reinterpret_cast<void*>(0xAB)); }},
      {"%% between fields", "1%2",
       [](char* d, size_t n) { return sprintf_s(d, n, "%d%%%d", 1, 2); }},
      {"negative * precision means none", "3.141593",
       [](char* d, size_t n) { return sprintf_s(d, n, "%.*f", -3, 3.14159265); }},
      {"negative * width aligns left", "42   |",
       [](char* d, size_t n) { return sprintf_s(d, n, "%0*d|", -5, 42); }},
      {"precision does not apply to infinity", "inf",
       [](char* d, size_t n) { return sprintf_s(d, n, "%.*f", 214748360, HUGE_VAL); }},
      {"element path", "root/entry12/gain",
       [](char* d, size_t n) { return sprintf_s(d, n, "root/entry%d/%s", 12, "gain"); }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t length = std::strlen(c.expected);
    // The block has room for the text and its terminator and no more. For "%3C" the text is "  w",
    // so the block is 4 bytes and the call must return 3; success therefore also shows that the
    // formatter asks for no spare room.
    Destination dest(length + 1);
    EXPECT_EQ(c.format(dest.data(), length + 1), static_cast<int>(length));
    EXPECT_EQ(std::string(dest.data()), c.expected);
  }
}

// Formats that fail wherever they appear: the destination keeps an empty
// string, never the text formatted before the failure.
TEST(SprintfTest, RefusedFormatsLeaveAnEmptyString) {
  // Nearly every format here starts with the literal "ab", which precedes the failing field. An
  // empty result then shows that text already produced is dropped, not just that nothing was
  // written.
  const FormatCase cases[] = {
      {"%n", "",
       [](char* d, size_t n) {
         // A real int gives %n a valid target, so a formatter that honoured the conversion would
         // return 2 and fail the check instead of writing through a bad pointer.
         int count = 0;
         return sprintf_s(d, n, "ab%n", &count);
       }},
      {"%a", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%a", 1.0); }},
      {"%A", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%A", 1.0); }},
      {"unknown letter", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%k", 1); }},
      {"two length modifiers", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%hld", 1L); }},
      {"format ends after %", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%"); }},
      {"format ends after flags", "", [](char* d, size_t n) { return sprintf_s(d, n, "ab%-05"); }},
      {"format ends after a length", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%ll"); }},
      {"written width past the limit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%214748370d", 1); }},
      {"written width far past the limit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%99999999999999999999999d", 1); }},
      {"written precision past the limit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%.214748370f", 1.0); }},
      {"* width below the limit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%*d", -214748361, 1); }},
      {"* width INT_MIN", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%*d", INT_MIN, 1); }},
      {"* precision past the limit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%.*d", 214748361, 1); }},
      {"huge * width does not fit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%*d", INT_MAX, 1); }},
      {"huge float precision does not fit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%.*e", 214748360, 1.0); }},
      {"huge float width does not fit", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%*g", 214748360, 1.0); }},
      {"wide character without a multibyte form", "",
       [](char* d, size_t n) { return sprintf_s(d, n, "ab%lc", static_cast<wint_t>(0xD800)); }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With 64 bytes there is ample room for "ab" and an ordinary field, so -1 comes from the
    // format or its argument. The exceptions are the cases named "does not fit", where the width
    // or precision is accepted but asks for hundreds of millions of characters.
    Destination dest(64);
    EXPECT_EQ(c.format(dest.data(), 64), -1);
    EXPECT_EQ(dest.data()[0], '\0');
  }
}

// Every kind of field, one character too long for its destination, fails
// with an empty string; it is never cut to fit.
TEST(SprintfTest, TextThatDoesNotFitIsNeverCut) {
  // Each text is nine characters long, reached by a different route: "%.8d" of -9 is a sign plus
  // eight digits, and "%9d" of 9 is eight spaces plus one digit. A new row must keep that length,
  // because the sizes in the loop are fixed.
  const FormatCase cases[] = {
      {"literal text", "123456789", [](char* d, size_t n) { return sprintf_s(d, n, "123456789"); }},
      {"string", "123456789", [](char* d, size_t n) { return sprintf_s(d, n, "%s", "123456789"); }},
      {"padded integer", "        9", [](char* d, size_t n) { return sprintf_s(d, n, "%9d", 9); }},
      {"precision zeros", "-00000009",
       [](char* d, size_t n) { return sprintf_s(d, n, "%.8d", -9); }},
      {"character padding", "a        ",
       [](char* d, size_t n) { return sprintf_s(d, n, "%-9c", 'a'); }},
      {"float", "1.2345678", [](char* d, size_t n) { return sprintf_s(d, n, "%.7f", 1.2345678); }},
      {"pointer", "0x1234567",
       [](char* d, size_t n) { return sprintf_s(d, n, "%p", reinterpret_cast<void*>(0x1234567)); }},
      {"wide string", "123456789",
       [](char* d, size_t n) { return sprintf_s(d, n, "%ls", L"123456789"); }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the table itself: a text of another length would make the sizes 10 and 9 below test
    // something other than the exact boundary.
    ASSERT_EQ(std::strlen(c.expected), 9u);
    Destination fits(10);
    EXPECT_EQ(c.format(fits.data(), 10), 9);
    EXPECT_EQ(std::string(fits.data()), c.expected);
    // Nine bytes hold the nine characters but not the terminator, which is the smallest possible
    // shortage.
    Destination tooSmall(9);
    EXPECT_EQ(c.format(tooSmall.data(), 9), -1);
    EXPECT_EQ(tooSmall.data()[0], '\0');
  }
}

// The C library as the reference: a field that fits comes out exactly as
// snprintf writes it, with the same count, and one byte less fails.
template <typename... Args>
void ExpectSameAsSnprintf(const std::string& format, Args... args) {
  // Declared outside the inner block because the results are needed after the locale scope has
  // ended.
  int length = -1;
  std::vector<char> referenceText;
  {
    // The braces end this object's lifetime before sprintf_s is called, so the formatter under
    // test does not run inside the scope set up for the reference.
    test::CLocaleScope cLocale;  // the reference is the "C" locale's text
    // With a null buffer and size 0, snprintf only measures. The second call then writes into a
    // buffer one byte larger than that count, leaving room for the terminator.
    length = std::snprintf(nullptr, 0, format.c_str(), args...);
    ASSERT_GE(length, 0) << format;
    referenceText.resize(static_cast<size_t>(length) + 1);
    std::snprintf(referenceText.data(), referenceText.size(), format.c_str(), args...);
  }
  // Counts the terminator: the text "<42>" has length 4 and size 5.
  const size_t size = referenceText.size();
  const char* reference = referenceText.data();
  Destination exact(size);
  // A failed ASSERT returns from this helper only, before the comparison below can read text that
  // was not produced; the calling test goes on to its next format.
  ASSERT_EQ(sprintf_s(exact.data(), size, format.c_str(), args...), length) << format;
  // memcmp: a %c of NUL puts a NUL inside the text.
  EXPECT_EQ(std::memcmp(exact.data(), reference, size), 0)
      << format << ": \"" << exact.data() << "\" != \"" << reference << "\"";
  // An empty text has size 1, and one byte less would be a block of no bytes, so the block is kept
  // at one. The check is then skipped, because a destination size of 0 is refused without clearing
  // anything and the test for '\0' would fail.
  Destination short1(size - 1 == 0 ? 1 : size - 1);
  if (size > 1) {
    EXPECT_EQ(sprintf_s(short1.data(), size - 1, format.c_str(), args...), -1) << format;
    EXPECT_EQ(short1.data()[0], '\0') << format;
  }
}

// The field shapes of one conversion: flag sets, widths and precisions,
// each '*' once with a positive and once with a negative value.
struct Shapes {
  std::string flags;  // the flags whose meaning the conversion defines
  std::vector<std::string> widths;
  std::vector<std::string> precisions;
};

// Returns every subset of the flags by counting a bit mask, where bit i selects flags[i]. For "-0"
// the masks 0 to 3 give "", "-", "0" and "-0". An empty string gives one empty set, so the
// caller's loop still runs once. The number of sets doubles with each flag, and the shift needs
// fewer flags than an unsigned has bits.
std::vector<std::string> FlagSets(const std::string& flags) {
  std::vector<std::string> sets;
  for (unsigned mask = 0; mask < (1u << flags.size()); ++mask) {
    std::string set;
    for (size_t i = 0; i < flags.size(); ++i) {
      if (mask & (1u << i)) {
        set += flags[i];
      }
    }
    sets.push_back(set);
  }
  return sets;
}

template <typename Value>
void ExpectShapesSameAsSnprintf(const std::string& conversion, const Shapes& shapes,
                                const std::vector<Value>& values) {
  // Runs the full product of flag sets, widths, precisions, values and '*' arguments, so one more
  // entry in a list multiplies the number of comparisons instead of adding to it.
  for (const std::string& flags : FlagSets(shapes.flags)) {
    for (const std::string& width : shapes.widths) {
      for (const std::string& precision : shapes.precisions) {
        // The angle brackets mark both ends of the field, so padding on the wrong side or a
        // missing character changes the text. Flags "-", width "7", precision ".3" and conversion
        // "d" give "<%-7.3d>".
        const std::string format = "<%" + flags + width + precision + conversion + ">";
        const bool starWidth = width == "*";
        const bool starPrecision = precision == ".*";
        // A '*' width is tried as 6 and as -9, which means left-aligned in 9 columns. Without a
        // '*' the single 0 only makes the loop run once and is not passed on.
        const std::vector<int> widthValues =
            starWidth ? std::vector<int>{6, -9} : std::vector<int>{0};
        // A '*' precision of -1 counts as no precision given, so it must match the same format
        // without one, while 2 takes effect.
        const std::vector<int> precisionValues =
            starPrecision ? std::vector<int>{2, -1} : std::vector<int>{0};
        for (const Value& value : values) {
          for (int widthValue : widthValues) {
            for (int precisionValue : precisionValues) {
              // The arguments must match the format exactly: width first, then precision, then the
              // value. Passing an int for a '*' that is not there would make the formatter read
              // that int as the value.
              if (starWidth && starPrecision) {
                ExpectSameAsSnprintf(format, widthValue, precisionValue, value);
              } else if (starWidth) {
                ExpectSameAsSnprintf(format, widthValue, value);
              } else if (starPrecision) {
                ExpectSameAsSnprintf(format, precisionValue, value);
              } else {
                ExpectSameAsSnprintf(format, value);
              }
            }
          }
        }
      }
    }
  }
}

// Four flags give 16 sets. With '*' counted twice there are 5 widths and 7 precisions, so each
// value is compared 16 * 5 * 7 = 560 times per conversion.
const Shapes kFullIntegerShapes{"-+ 0", {"", "1", "7", "*"}, {"", ".", ".0", ".3", ".12", ".*"}};
const Shapes kFullUnsignedShapes{"-+ #0", {"", "1", "7", "*"}, {"", ".", ".0", ".3", ".12", ".*"}};
// Kept small, with 4 flag sets, 2 widths and 2 precisions, because the tests that use it vary the
// length modifier and the value rather than the layout.
const Shapes kLengthShapes{"-0", {"", "9"}, {"", ".4"}};

TEST(SprintfDifferentialTest, IntegersMatchTheCLibrary) {
  // Zero matters together with precision 0, where no digit is printed. INT_MIN matters because its
  // magnitude does not fit an int, so a formatter cannot simply negate it to get its digits.
  const std::vector<int> ints = {0, 1, -1, 42, 255, -32768, INT_MIN, INT_MAX};
  std::vector<unsigned> unsignedInts;
  for (int value : ints) {
    // The cast wraps modulo 2^32 for a 32-bit int, so -1 becomes 4294967295 and the negative
    // entries turn into large unsigned values.
    unsignedInts.push_back(static_cast<unsigned>(value));
  }
  for (const char* conversion : {"d", "i"}) {
    ExpectShapesSameAsSnprintf(conversion, kFullIntegerShapes, ints);
  }
  for (const char* conversion : {"u", "o", "x", "X"}) {
    ExpectShapesSameAsSnprintf(conversion, kFullUnsignedShapes, unsignedInts);
  }
}

TEST(SprintfDifferentialTest, LengthModifiersReadAndNarrowLikeTheCLibrary) {
  // Narrow lengths take an int and keep its low bits.
  const std::vector<int> narrowed = {0, 127, 128, 255, 300, -129, 70000, -70000};
  for (const char* conversion : {"hhd", "hd", "hhu", "hu", "hhx", "ho"}) {
    ExpectShapesSameAsSnprintf(conversion, kLengthShapes, narrowed);
  }
  const std::vector<int64_t> wide = {0, -1, INT64_MIN, INT64_MAX, 1234567890123};
  // Each modifier gets a vector of the type it names, because a variadic call passes the value as
  // it is and the formatter reads as many bytes as the modifier says.
  std::vector<long> longs(wide.begin(), wide.end());
  std::vector<long long> longLongs(wide.begin(), wide.end());
  std::vector<intmax_t> intMaxes(wide.begin(), wide.end());
  std::vector<ptrdiff_t> ptrDiffs(wide.begin(), wide.end());
  std::vector<size_t> sizes;
  std::vector<unsigned long long> unsignedLongLongs;
  for (int64_t value : wide) {
    sizes.push_back(static_cast<size_t>(value));
    unsignedLongLongs.push_back(static_cast<unsigned long long>(value));
  }
  ExpectShapesSameAsSnprintf("ld", kLengthShapes, longs);
  ExpectShapesSameAsSnprintf("lx", kLengthShapes, longs);
  ExpectShapesSameAsSnprintf("lld", kLengthShapes, longLongs);
  ExpectShapesSameAsSnprintf("llu", kLengthShapes, unsignedLongLongs);
  ExpectShapesSameAsSnprintf("llo", kLengthShapes, unsignedLongLongs);
  ExpectShapesSameAsSnprintf("jd", kLengthShapes, intMaxes);
  ExpectShapesSameAsSnprintf("td", kLengthShapes, ptrDiffs);
  ExpectShapesSameAsSnprintf("zu", kLengthShapes, sizes);
  ExpectShapesSameAsSnprintf("zX", kLengthShapes, sizes);
}

TEST(SprintfDifferentialTest, CharactersStringsAndPointersMatchTheCLibrary) {
  // Only '-' is listed because C defines no other flag for these conversions. The '*' precision of
  // 2 cuts "hello world" to "he".
  const Shapes textShapes{"-", {"", "1", "7", "*"}, {"", ".", ".0", ".3", ".*"}};
  // The single empty precision keeps the loop running once without giving %c a precision, which C
  // leaves undefined.
  const Shapes characterShapes{"-", {"", "1", "7", "*"}, {""}};
  ExpectShapesSameAsSnprintf("c", characterShapes, std::vector<int>{'a', ' ', '~', '\0'});
  ExpectShapesSameAsSnprintf("s", textShapes,
                             std::vector<const char*>{"", "a", "hello world", "tab\tnew\nline"});
  ExpectShapesSameAsSnprintf("lc", characterShapes, std::vector<wint_t>{L'a', L'\0'});
  ExpectShapesSameAsSnprintf("ls", textShapes, std::vector<const wchar_t*>{L"", L"wide text"});
  // Width 5 is exactly the length of "(nil)" and adds no padding there, while it pads "0x1" by
  // two. Width 20 exceeds the longest 64-bit pointer text, which is 18 characters with its prefix.
  const Shapes pointerShapes{"-", {"", "5", "20", "*"}, {""}};
  ExpectShapesSameAsSnprintf("p", pointerShapes,
                             std::vector<const void*>{nullptr, reinterpret_cast<void*>(1),
                                                      reinterpret_cast<void*>(0x7ffdeadbeef0),
                                                      reinterpret_cast<void*>(UINTPTR_MAX)});
}

TEST(SprintfDifferentialTest, FloatingPointMatchesTheCLibrary) {
  const Shapes floatShapes{"-+ #0", {"", "12", "*"}, {"", ".", ".3", ".17", ".*"}};
  // Large magnitudes are slow to format in %f; the long-field test has them.
  const std::vector<double> values = {0.0,  -0.0,    1.0,      -2.5,      0.1,
                                      1e-5, 6.02e23, HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (const char* conversion : {"e", "E", "f", "F", "g", "G"}) {
    ExpectShapesSameAsSnprintf(conversion, floatShapes, values);
  }
  // Twenty-five decimals are more than a double can carry. Where long double is wider, 0.1L
  // narrowed to double on the way would differ from the reference in its later digits.
  const Shapes longShapes{"-+#0", {"", "30"}, {"", ".0", ".25"}};
  const std::vector<long double> longValues = {1.0L, -2.5L, 0.1L, 1e40L};
  for (const char* conversion : {"Le", "Lf", "Lg"}) {
    ExpectShapesSameAsSnprintf(conversion, longShapes, longValues);
  }
  // l has no effect on floating-point conversions.
  ExpectShapesSameAsSnprintf("lf", kLengthShapes, std::vector<double>{3.25, -1e10});
}

// Fields longer than the stack area are formatted into a heap buffer of the
// field's size.
TEST(SprintfDifferentialTest, LongFloatingFieldsMatchTheCLibrary) {
  ExpectSameAsSnprintf("%.600f", 1.0 / 3.0);
  // The three widths step by one across 512, and placing them in one format also checks that each
  // field starts where the one before it ended.
  ExpectSameAsSnprintf("%511.2f|%512.2f|%513.2f", 1.5, 1.5, 1.5);
  ExpectSameAsSnprintf("%-700.3e|", -6.02e23);
  // A short format can still give a long field: 1e308 has 309 digits before the point, which with
  // the point and six decimals makes 316 characters.
  ExpectSameAsSnprintf("%f", 1e308);
  ExpectSameAsSnprintf("%.400Lf", 1e-300L);
  ExpectSameAsSnprintf("%Lf", 1e4000L);
  ExpectSameAsSnprintf("%*.*g", 900, 40, 0.1);
}

// Widths and precisions right at their limits are accepted and fill a
// destination of that size; one step past them fails.
TEST(SprintfLimitTest, WidthAndPrecisionLimitsAreExact) {
  // The largest width or precision that may be written in the format's digits. The cases below
  // take a '*' argument only up to 214748360, and 214748361 is refused in the test of refused
  // formats, so the two limits differ by 9.
  constexpr size_t kLargestField = 214748369;
  constexpr size_t kSize = kLargestField + 1;
  // One uninitialized heap block serves every case, since filling a block of this size again for
  // each case would add cost without adding a check.
  std::unique_ptr<char[]> dest(new char[kSize]);
  char* d = dest.get();
  struct Case {
    const char* name;
    int result;
    char first;
    // The character just before the terminator. Together with the first one it shows on which side
    // the padding lies without comparing the whole text.
    char last;
    int (*format)(char* dest, size_t destMax);
  };
  const Case cases[] = {
      {"written width at the limit", 214748369, ' ', '1',
       [](char* p, size_t n) { return sprintf_s(p, n, "%214748369d", 1); }},
      {"written width past the limit", -1, '\0', 0,
       [](char* p, size_t n) { return sprintf_s(p, n, "%214748370d", 1); }},
      {"written precision at the limit", 214748369, '0', '1',
       [](char* p, size_t n) { return sprintf_s(p, n, "%.214748369d", 1); }},
      {"* width at the negative limit", 214748360, '1', ' ',
       [](char* p, size_t n) { return sprintf_s(p, n, "%*d", -214748360, 1); }},
      {"* precision at the limit", 214748360, '0', '1',
       [](char* p, size_t n) { return sprintf_s(p, n, "%.*d", 214748360, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.format(d, kSize), c.result);
    EXPECT_EQ(d[0], c.first);
    // A failed case has result -1, which would index in front of the block, so only the first byte
    // is checked for it.
    if (c.result > 0) {
      EXPECT_EQ(d[c.result - 1], c.last);
      EXPECT_EQ(d[c.result], '\0');
    }
  }
}

}  // namespace
}  // namespace findsharp
