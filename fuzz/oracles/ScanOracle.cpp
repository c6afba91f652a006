// SPDX-License-Identifier: Apache-2.0
#include "oracles/ScanOracle.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boundscheck/BoundsChecked.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

enum class ScanType {
  kNone,  // suppressed, or %%
  kSignedChar,
  kShort,
  kInt,
  kLong,
  kLongLong,
  kUnsignedChar,
  kUnsignedShort,
  kUnsigned,
  kUnsignedLong,
  kUnsignedLongLong,
  kFloat,
  kDouble,
  kText,  // %c, %s, %[: a sized character destination
};

size_t SizeOf(ScanType type) {
  switch (type) {
    case ScanType::kSignedChar:
    case ScanType::kUnsignedChar:
      return 1;
    case ScanType::kShort:
    case ScanType::kUnsignedShort:
      return sizeof(short);
    case ScanType::kInt:
    case ScanType::kUnsigned:
    case ScanType::kFloat:
      return 4;
    case ScanType::kLong:
    case ScanType::kLongLong:
    case ScanType::kUnsignedLong:
    case ScanType::kUnsignedLongLong:
    case ScanType::kDouble:
      return 8;
    default:
      return 0;
  }
}

struct Conversion {
  std::string text;  // literal before it, then the conversion specification
  char letter = '%';
  ScanType type = ScanType::kNone;
  size_t width = 0;          // 0: none
  bool compareValue = true;  // out-of-range narrow integers saturate here, wrap in the C library
  bool suppressedChars = false;  // %*Nc with N > 1
  uint32_t size = 0;             // the library's destination size for a text conversion
  // Storage: 16 aligned bytes for a number, else exactly `size` characters
  // (the library's) and enough for any field (the C library's).
  alignas(16) unsigned char oursNumber[16] = {};
  alignas(16) unsigned char libcNumber[16] = {};
  std::unique_ptr<char[]> oursText;
  std::unique_ptr<char[]> libcText;
};

// The characters a text is made of. No 'x', 'i', 'n' or 'p': hexadecimal
// prefixes, infinities and NaNs are read differently by the C library, which
// is not what this compares.
const char kTextAlphabet[] = "0123456789012345+-.eE \t\nabcdfgkz,;:/%";

std::string DrawText(FuzzReader& io) {
  uint8_t length = 0;
  io.Int(length, uint8_t{0}, uint8_t{40});
  std::string text;
  int hexRun = 0;
  for (uint8_t i = 0; i < length; ++i) {
    size_t pick = 0;
    io.Int(pick, size_t{0}, sizeof(kTextAlphabet) - 2);
    char c = kTextAlphabet[pick];
    // Runs of at most seven hex digits keep every integer within 32 bits,
    // where both sides agree.
    const bool hexDigit = std::strchr("0123456789abcdefABCDEF", c) != nullptr;
    hexRun = hexDigit ? hexRun + 1 : 0;
    if (hexRun > 7) {
      c = ' ';
      hexRun = 0;
    }
    text += c;
  }
  // An exponent marker after a number must be followed by its digits: the C
  // library reads "1e" as 1 where the C standard (and the library) see a
  // matching failure, which is not what this compares.
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != 'e' && text[i] != 'E') {
      continue;
    }
    const bool afterNumber =
        std::isdigit(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.';
    const auto digitAt = [&](size_t j) {
      return j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]));
    };
    const bool exponent =
        digitAt(i + 1) ||
        (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') && digitAt(i + 2));
    if (afterNumber && !exponent) {
      text[i] = 'k';
    }
  }
  return text;
}

bool Pick(FuzzReader& io) {
  bool value = false;
  io.Bool(value);
  return value;
}

const char kLiteralAlphabet[] = " ,;:+-.0a\t";

void DrawConversion(FuzzReader& io, Conversion& c, bool first, size_t textLength) {
  uint8_t literal = 0;
  io.Int(literal, uint8_t{0}, uint8_t{2});
  for (uint8_t i = 0; i < literal; ++i) {
    size_t pick = 0;
    io.Int(pick, size_t{0}, sizeof(kLiteralAlphabet) - 2);
    c.text += kLiteralAlphabet[pick];
  }
  static const char kLetters[] = "diuoXfegEGsc[%";
  size_t pick = 0;
  io.Int(pick, size_t{0}, sizeof(kLetters) - 2);
  c.letter = kLetters[pick];
  c.text += '%';
  if (c.letter == '%') {
    c.text += '%';
    return;
  }
  const bool suppressed = Pick(io) && Pick(io);
  if (suppressed) {
    c.text += '*';
  }
  const bool isFloatLetter = std::strchr("fegEG", c.letter) != nullptr;
  uint8_t widthMode = 0;
  io.Int(widthMode, uint8_t{0}, uint8_t{2});
  // A width can cut a number after its exponent marker (see DrawText).
  if (widthMode == 1 && !isFloatLetter) {
    io.Int(c.width, size_t{1}, size_t{12});
    c.text += std::to_string(c.width);
  }
  const bool isInteger = std::strchr("diuoX", c.letter) != nullptr;
  const bool isFloat = std::strchr("fegEG", c.letter) != nullptr;
  if (isInteger) {
    static const char* const kLengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
    uint8_t length = 0;
    io.Int(length, uint8_t{0}, first ? uint8_t{7} : uint8_t{0});
    c.text += kLengths[length];
    const bool isSigned = c.letter == 'd' || c.letter == 'i';
    static const ScanType kSigned[] = {ScanType::kInt,  ScanType::kSignedChar, ScanType::kShort,
                                       ScanType::kLong, ScanType::kLongLong,   ScanType::kLong,
                                       ScanType::kLong, ScanType::kLong};
    static const ScanType kUnsigned[] = {ScanType::kUnsigned,         ScanType::kUnsignedChar,
                                         ScanType::kUnsignedShort,    ScanType::kUnsignedLong,
                                         ScanType::kUnsignedLongLong, ScanType::kUnsignedLong,
                                         ScanType::kUnsignedLong,     ScanType::kUnsignedLong};
    c.type = isSigned ? kSigned[length] : kUnsigned[length];
    c.compareValue = length != 1 && length != 2;
  } else if (isFloat) {
    const bool wide = first && Pick(io);
    if (wide) {
      c.text += 'l';
    }
    c.type = wide ? ScanType::kDouble : ScanType::kFloat;
  } else {
    c.type = ScanType::kText;
    if (c.letter == '[') {
      std::string set;
      if (Pick(io)) set += '^';
      if (Pick(io)) set += ']';
      uint8_t members = 0;
      io.Int(members, uint8_t{1}, uint8_t{5});
      for (uint8_t i = 0; i < members; ++i) {
        static const char kMembers[] = "0123456789e.+ abz,";
        size_t member = 0;
        io.Int(member, size_t{0}, sizeof(kMembers) - 2);
        set += kMembers[member];
      }
      c.text += '[' + set + ']';
    } else {
      c.text += c.letter;
    }
    io.Int(c.size, uint32_t{0}, uint32_t{16});
    c.oursText.reset(new char[c.size]);
    std::memset(c.oursText.get(), '#', c.size);
    const size_t libcSize = textLength + c.width + 2;
    c.libcText.reset(new char[libcSize]);
    std::memset(c.libcText.get(), '#', libcSize);
  }
  if (c.type != ScanType::kText) {
    c.text += c.letter;
  }
  if (suppressed) {
    c.type = ScanType::kNone;
    c.suppressedChars = c.letter == 'c' && c.width > 1;
  }
}

struct Scanner {
  const char* text;
  const char* format;
};

struct ScanResult {
  int ours;
  int libc;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
int ScanOurs(const Scanner& s, Args... args) {
  return sscanf_s(s.text, s.format, args...);
}
template <typename... Args>
int ScanLibc(const Scanner& s, Args... args) {
  return std::sscanf(s.text, s.format, args...);
}
#pragma GCC diagnostic pop

// Builds the two argument lists, each destination with its own C type; the
// library's text destinations are followed by their sizes.
template <size_t Depth, bool Ours, typename... Args>
int Scan(const Scanner& s, Conversion* c, size_t remaining, Args... args) {
  if (remaining == 0) {
    if constexpr (Ours) {
      return ScanOurs(s, args...);
    } else {
      return ScanLibc(s, args...);
    }
  }
  if constexpr (Depth < 3) {
    auto next = [&](auto... more) {
      return Scan<Depth + 1, Ours>(s, c + 1, remaining - 1, args..., more...);
    };
    unsigned char* number = Ours ? c->oursNumber : c->libcNumber;
    switch (c->type) {
      case ScanType::kNone:
        return next();
      case ScanType::kInt:
        return next(reinterpret_cast<int*>(number));
      case ScanType::kUnsigned:
        return next(reinterpret_cast<unsigned*>(number));
      case ScanType::kFloat:
        return next(reinterpret_cast<float*>(number));
      case ScanType::kText:
        if constexpr (Ours) {
          return next(c->oursText.get(), c->size);
        } else {
          return next(c->libcText.get());
        }
      default:
        break;
    }
    if constexpr (Depth == 0) {
      switch (c->type) {
        case ScanType::kSignedChar:
          return next(reinterpret_cast<signed char*>(number));
        case ScanType::kShort:
          return next(reinterpret_cast<short*>(number));
        case ScanType::kLong:
          return next(reinterpret_cast<long*>(number));
        case ScanType::kLongLong:
          return next(reinterpret_cast<long long*>(number));
        case ScanType::kUnsignedChar:
          return next(reinterpret_cast<unsigned char*>(number));
        case ScanType::kUnsignedShort:
          return next(reinterpret_cast<unsigned short*>(number));
        case ScanType::kUnsignedLong:
          return next(reinterpret_cast<unsigned long*>(number));
        case ScanType::kUnsignedLongLong:
          return next(reinterpret_cast<unsigned long long*>(number));
        case ScanType::kDouble:
          return next(reinterpret_cast<double*>(number));
        default:
          break;
      }
    }
    Fail("a later conversion drew a type only the first one may have");
  } else {
    Fail("more than three conversions");
  }
}

}  // namespace

void CheckScan(FuzzReader& io) {
  const std::string text = DrawText(io);
  uint8_t count = 0;
  io.Int(count, uint8_t{1}, uint8_t{3});
  std::vector<Conversion> conversions(count);
  std::string format;
  for (uint8_t i = 0; i < count; ++i) {
    DrawConversion(io, conversions[i], i == 0, text.size());
    format += conversions[i].text;
  }
  // A width past the library's limit fails the scan that reaches it.
  bool hugeWidth = false;
  if (conversions[0].text[0] == '%' && conversions[0].letter != '%' && Pick(io) && Pick(io) &&
      Pick(io)) {
    format.insert(1, "214748370");
    hugeWidth = true;
  }
  const Scanner scanner{text.c_str(), format.c_str()};
  const int ours = Scan<0, true>(scanner, conversions.data(), conversions.size());
  Note("scan \"%s\" with \"%s\": %d", text.c_str(), format.c_str(), ours);

  Conversion& first = conversions[0];
  if (text.empty()) {
    // An empty text fails at once; a text destination of the first
    // conversion is emptied on the way.
    if (ours != -1) {
      Fail("sscanf_s of an empty text with \"%s\" returned %d", format.c_str(), ours);
    }
    if (!hugeWidth && first.type == ScanType::kText && first.size != 0 &&
        first.oursText[0] != '\0') {
      Fail("sscanf_s of an empty text left the first destination of \"%s\" set", format.c_str());
    }
    return;
  }
  if (hugeWidth) {
    if (ours != -1) {
      Fail("sscanf_s(\"%s\", \"%s\") with a width past the limit returned %d", text.c_str(),
           format.c_str(), ours);
    }
    return;
  }
  const int libc = Scan<0, false>(scanner, conversions.data(), conversions.size());

  // What the library must give, from what the C library read: the same fields,
  // except that a text field longer than its destination empties it and ends
  // the scan, and a destination size of 0 ends the scan.
  int assigned = 0;
  int expected = libc;
  bool zeroSizeStop = false;
  bool partialChars = false;
  for (Conversion& c : conversions) {
    if (c.type == ScanType::kNone) {
      continue;
    }
    if (assigned >= libc) {
      // The C library did not get to assign this one; a size of 0 would have
      // ended the scan here as well.
      zeroSizeStop = c.type == ScanType::kText && c.size == 0;
      break;
    }
    if (c.type == ScanType::kText && c.letter == 'c' && c.width > 1) {
      // The C library hands over what it got of a %Nc field when the text
      // ends early ('#' never occurs in a text); by the C standard that is an
      // input failure: nothing more is assigned.
      const size_t got = static_cast<size_t>(
          std::find(c.libcText.get(), c.libcText.get() + c.width, '#') - c.libcText.get());
      if (got < c.width) {
        expected = assigned;
        partialChars = true;
        break;
      }
    }
    if (c.type == ScanType::kText) {
      const size_t field =
          c.letter == 'c' ? (c.width == 0 ? 1 : c.width) : std::strlen(c.libcText.get());
      const size_t needed = field + (c.letter == 'c' ? 0 : 1);
      if (c.size == 0 || needed > c.size) {
        expected = assigned;
        if (c.size != 0 && c.oursText[0] != '\0') {
          Fail(
              "sscanf_s(\"%s\", \"%s\"): a field of %zu characters for %u left its destination set",
              text.c_str(), format.c_str(), field, c.size);
        }
        zeroSizeStop = c.size == 0;
        break;
      }
      if (std::memcmp(c.oursText.get(), c.libcText.get(), needed) != 0) {
        Fail("sscanf_s(\"%s\", \"%s\") read field %d as \"%.*s\", the C library \"%.*s\"",
             text.c_str(), format.c_str(), assigned, static_cast<int>(field), c.oursText.get(),
             static_cast<int>(field), c.libcText.get());
      }
    } else if (c.compareValue && std::memcmp(c.oursNumber, c.libcNumber, SizeOf(c.type)) != 0) {
      Fail("sscanf_s(\"%s\", \"%s\") read field %d differently from the C library", text.c_str(),
           format.c_str(), assigned);
    }
    ++assigned;
  }
  // Where a size of 0 ends the scan before any field, "nothing assigned" and
  // "input ended" are both fair answers.
  const bool zeroOrEnd = zeroSizeStop && expected <= 0 && (ours == 0 || ours == -1);
  // The C library answers -1 when the text ends after a suppressed conversion
  // (or %%) but before the first assigned one; by the C standard's wording a
  // conversion has completed by then and the answer is 0, which the library
  // gives.
  bool unassignedFirst = false;
  for (const Conversion& c : conversions) {
    if (c.type != ScanType::kNone) {
      break;
    }
    unassignedFirst = true;
  }
  const bool completedBeforeEnd = unassignedFirst && libc == -1 && ours == 0;
  // Input that ends inside a %Nc field before anything was assigned: -1 by
  // the C standard when no conversion completed; the C library says 0 after
  // a suppressed one (and a suppressed %*Nc it counts as completed).
  bool suppressedCharsFirst = false;
  for (const Conversion& c : conversions) {
    if (c.type != ScanType::kNone) {
      break;
    }
    suppressedCharsFirst = suppressedCharsFirst || c.suppressedChars;
  }
  const bool endedInField = expected <= 0 && ours == -1 && (partialChars || suppressedCharsFirst);
  if (ours != expected && !zeroOrEnd && !completedBeforeEnd && !endedInField) {
    Fail("sscanf_s(\"%s\", \"%s\") returned %d, expected %d (the C library %d)", text.c_str(),
         format.c_str(), ours, expected, libc);
  }
}

}  // namespace findsharp::fuzz
