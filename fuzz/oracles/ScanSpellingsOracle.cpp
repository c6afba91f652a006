// SPDX-License-Identifier: Apache-2.0
#include "oracles/ScanSpellingsOracle.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boundscheck/BoundsChecked.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

// The length groups below store one type each only where long, size_t,
// ptrdiff_t and intmax_t are all 64 bits wide, as on every target we build.
static_assert(sizeof(long) == 8 && sizeof(size_t) == 8 && sizeof(void*) == 8, "LP64 only");

constexpr size_t kMaxConversions = 4;
constexpr unsigned char kUntouched = 0xA5;  // a number destination's bytes before the scan
constexpr char kUnwritten = '#';            // a text destination's; never part of a text

// What a conversion takes from the argument list.
enum class Takes { kNothing, kPointer, kPointerAndSize };

struct Conversion {
  std::string spelled[2];  // the literal before it, then the conversion, in each spelling
  Takes takes = Takes::kNothing;
  bool assigns = false;  // counted in the result when it succeeds
  char letter = 0;       // c, s or [ for a text conversion
  size_t valueSize = 0;  // bytes a number destination gets
  uint32_t size = 0;     // elements of a text destination
  bool nullDestination = false;
  // Spelling 0 scans a text into narrow characters, spelling 1 into wide ones.
  alignas(16) unsigned char number[2][16];
  std::unique_ptr<char[]> narrow;
  std::unique_ptr<wchar_t[]> wide;

  // A size of 0 still gets one element, which must stay unwritten.
  size_t Elements() const { return size == 0 ? 1 : size; }

  void* Destination(int spelling) {
    if (nullDestination) {
      return nullptr;
    }
    if (takes == Takes::kPointer) {
      return number[spelling];
    }
    return spelling == 0 ? static_cast<void*>(narrow.get()) : static_cast<void*>(wide.get());
  }
};

bool Pick(FuzzReader& io) {
  bool value = false;
  io.Bool(value);
  return value;
}

template <size_t N>
const char* OneOf(FuzzReader& io, const char* const (&options)[N]) {
  size_t pick = 0;
  io.Int(pick, size_t{0}, N - 1);
  return options[pick];
}

char OneLetterOf(FuzzReader& io, const char* letters) {
  size_t pick = 0;
  io.Int(pick, size_t{0}, std::strlen(letters) - 1);
  return letters[pick];
}

// Length modifiers that store one type, from the narrowest.
const char* const kCharLengths[] = {"hh"};
const char* const kShortLengths[] = {"h"};
const char* const kIntLengths[] = {"", "w", "I32"};
const char* const kLongLengths[] = {"l", "ll", "q", "L", "j", "z", "Z", "t", "I", "I64"};

// Two spellings of one integer destination type; returns its size.
size_t DrawIntegerLengths(FuzzReader& io, std::string (&lengths)[2]) {
  uint8_t group = 0;
  io.Int(group, uint8_t{0}, uint8_t{3});
  for (std::string& length : lengths) {
    switch (group) {
      case 0:
        length = OneOf(io, kCharLengths);
        break;
      case 1:
        length = OneOf(io, kShortLengths);
        break;
      case 2:
        length = OneOf(io, kIntLengths);
        break;
      default:
        length = OneOf(io, kLongLengths);
        break;
    }
  }
  static const size_t kSizes[] = {1, 2, 4, 8};
  return kSizes[group];
}

// Digits made from a seed rather than drawn one by one, so that a long
// number costs the fuzzer a few bytes.
std::string DigitRun(uint32_t seed, size_t length) {
  std::string run;
  for (size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    run += static_cast<char>('0' + (seed >> 16) % 10);
  }
  return run;
}

const char kTextAlphabet[] = "0123456789abcdefxX+-.eE \t\n,;:%[]^gikz";

// A text of the alphabet, with bytes above 0x7F when highBytes, and now and
// then a long run of digits: an integer past every type, or a floating-point
// text past the 350-character buffer.
std::string DrawText(FuzzReader& io, bool& highBytes) {
  uint8_t length = 0;
  io.Int(length, uint8_t{0}, uint8_t{48});
  highBytes = Pick(io) && Pick(io);
  std::string text;
  for (uint8_t i = 0; i < length; ++i) {
    if (highBytes && Pick(io)) {
      uint8_t byte = 0;
      io.Int(byte, uint8_t{0x80}, uint8_t{0xFF});
      text += static_cast<char>(byte);
    } else {
      text += OneLetterOf(io, kTextAlphabet);
    }
  }
  uint8_t runMode = 0;
  io.Int(runMode, uint8_t{0}, uint8_t{7});
  if (runMode >= 6) {
    uint32_t seed = 0;
    io.Int(seed);
    uint16_t runLength = 0;
    io.Int(runLength, runMode == 6 ? uint16_t{18} : uint16_t{340},
           runMode == 6 ? uint16_t{45} : uint16_t{1500});
    std::string run = DigitRun(seed, runLength);
    if (Pick(io)) {
      size_t point = 0;
      io.Int(point, size_t{0}, run.size());
      run.insert(point, ".");
    }
    if (Pick(io)) {
      run += Pick(io) ? "e-" : "E+";
      run += DigitRun(seed ^ 0x5bd1e995u, 2);
    }
    size_t at = 0;
    io.Int(at, size_t{0}, text.size());
    text.insert(at, run);
  }
  return text;
}

std::string DrawScanSet(FuzzReader& io) {
  std::string set = Pick(io) ? "^" : "";
  if (Pick(io)) {
    set += ']';  // a member, not the end
  }
  static const char* const kMembers[] = {"0", "5", "9",   "a",   "e",   "x",   "z",  ".", "+", "-",
                                         " ", ",", "0-9", "a-f", "A-F", "z-a", "--", "^", "\t"};
  uint8_t members = 0;
  io.Int(members, uint8_t{1}, uint8_t{5});
  for (uint8_t i = 0; i < members; ++i) {
    const char* member = OneOf(io, kMembers);
    // A '^' first would negate the set and make the ']' after it a member.
    set += set.empty() && member[0] == '^' ? "x" : member;
  }
  return '[' + set + ']';
}

std::string DrawWidth(FuzzReader& io) {
  uint8_t mode = 0;
  io.Int(mode, uint8_t{0}, uint8_t{8});
  size_t width = 0;
  if (mode <= 3) {
    return "";
  }
  if (mode <= 6) {
    io.Int(width, size_t{1}, size_t{12});
  } else if (mode == 7) {
    io.Int(width, size_t{300}, size_t{1700});  // fields of the long runs
  } else {
    return "214748370";  // past the limit: the scan fails when it gets here
  }
  return std::to_string(width);
}

void DrawConversion(FuzzReader& io, Conversion& c) {
  static const char* const kLiterals[] = {"", "", " ", ",", ";", ":", "+", "-", ".", "0", "a", "x"};
  const std::string literal = OneOf(io, kLiterals);
  uint8_t kind = 0;
  io.Int(kind, uint8_t{0}, uint8_t{6});
  if (kind == 5) {
    c.spelled[0] = c.spelled[1] = literal + "%%";
    return;
  }
  const bool suppressed = Pick(io) && Pick(io);
  const std::string prefix = literal + '%' + (suppressed ? "*" : "") + DrawWidth(io);
  std::string lengths[2];
  std::string letters[2];
  bool swappable = true;
  switch (kind) {
    case 0:  // signed integers
      c.valueSize = DrawIntegerLengths(io, lengths);
      letters[0] = letters[1] = OneLetterOf(io, "di");
      break;
    case 1: {  // unsigned integers
      c.valueSize = DrawIntegerLengths(io, lengths);
      const char letter = OneLetterOf(io, "uoxX");
      letters[0] = letter;
      letters[1] = letter == 'x' || letter == 'X' ? OneLetterOf(io, "xX") : letter;
      break;
    }
    case 2: {  // floating point: every letter reads the same
      const bool wide = Pick(io);
      c.valueSize = wide ? 8 : 4;
      for (int s = 0; s < 2; ++s) {
        static const char* const kDoubleLengths[] = {"l", "L"};
        lengths[s] = wide ? OneOf(io, kDoubleLengths) : "";
        letters[s] = OneLetterOf(io, "eEfFgGaA");
      }
      break;
    }
    case 3: {  // text: narrow characters, then wide ones
      c.letter = OneLetterOf(io, "cs[");
      letters[0] = letters[1] = c.letter == '[' ? DrawScanSet(io) : std::string(1, c.letter);
      static const char* const kWideLengths[] = {"l", "w"};
      lengths[1] = OneOf(io, kWideLengths);
      if (Pick(io) && Pick(io)) {
        io.Int(c.size, uint32_t{0}, uint32_t{2000});
      } else {
        io.Int(c.size, uint32_t{0}, uint32_t{24});
      }
      swappable = false;
      break;
    }
    case 4:  // the count of characters read so far
      c.valueSize = DrawIntegerLengths(io, lengths);
      letters[0] = letters[1] = "n";
      break;
    default: {  // %p, and the hexadecimal integer of a pointer's size
      letters[0] = "p";
      lengths[1] = OneOf(io, kLongLengths);
      letters[1] = OneLetterOf(io, "xX");
      c.valueSize = 8;
      break;
    }
  }
  const int first = swappable && Pick(io) ? 1 : 0;
  c.spelled[0] = prefix + lengths[first] + letters[first];
  c.spelled[1] = prefix + lengths[1 - first] + letters[1 - first];
  if (suppressed) {
    return;
  }
  c.takes = kind == 3 ? Takes::kPointerAndSize : Takes::kPointer;
  c.assigns = kind != 4;
  c.nullDestination = Pick(io) && Pick(io) && Pick(io);
  std::memset(c.number, kUntouched, sizeof(c.number));
  if (kind == 3) {
    c.narrow.reset(new char[c.Elements()]);
    c.wide.reset(new wchar_t[c.Elements()]);
    std::memset(c.narrow.get(), kUnwritten, c.Elements());
    std::fill_n(c.wide.get(), c.Elements(), static_cast<wchar_t>(kUnwritten));
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// Every destination travels as the void* the scanner reads, every size as
// the uint32_t.
template <int Spelling, typename... Args>
int Scan(const char* text, const char* format, Conversion* c, size_t remaining, Args... args) {
  if (remaining == 0) {
    return sscanf_s(text, format, args...);
  }
  if constexpr (sizeof...(Args) + 2 <= 2 * kMaxConversions) {
    switch (c->takes) {
      case Takes::kNothing:
        return Scan<Spelling>(text, format, c + 1, remaining - 1, args...);
      case Takes::kPointer:
        return Scan<Spelling>(text, format, c + 1, remaining - 1, args...,
                              c->Destination(Spelling));
      case Takes::kPointerAndSize:
        return Scan<Spelling>(text, format, c + 1, remaining - 1, args..., c->Destination(Spelling),
                              c->size);
    }
  }
  Fail("more arguments than %zu conversions take", kMaxConversions);
}
#pragma GCC diagnostic pop

// What each spelling must give on its own: a result in range, no number
// stored wider than its type, nothing in a destination of size 0, and every
// string it assigned terminated within its destination.
void CheckOneSpelling(const std::string& text, const std::string& format, int result,
                      std::vector<Conversion>& conversions, int spelling) {
  int assigning = 0;
  for (const Conversion& c : conversions) {
    assigning += c.assigns ? 1 : 0;
  }
  if (result < -1 || result > assigning) {
    Fail("sscanf_s(\"%s\", \"%s\") returned %d with %d assigning conversions", text.c_str(),
         format.c_str(), result, assigning);
  }
  int index = 0;
  for (Conversion& c : conversions) {
    const bool assigned = c.assigns && index++ < result;
    if (c.takes == Takes::kNothing || c.nullDestination) {
      continue;
    }
    if (c.takes == Takes::kPointer) {
      for (size_t i = c.valueSize; i < sizeof(c.number[spelling]); ++i) {
        if (c.number[spelling][i] != kUntouched) {
          Fail("sscanf_s(\"%s\", \"%s\") stored %zu bytes or more for a %zu-byte type",
               text.c_str(), format.c_str(), i + 1, c.valueSize);
        }
      }
    } else {
      const bool written =
          spelling == 0 ? c.narrow[0] != kUnwritten : c.wide[0] != static_cast<wchar_t>(kUnwritten);
      if (c.size == 0 && written) {
        Fail("sscanf_s(\"%s\", \"%s\") wrote into a destination of size 0", text.c_str(),
             format.c_str());
      }
      if (assigned && c.letter != 'c') {
        bool terminated = false;
        for (size_t i = 0; i < c.Elements() && !terminated; ++i) {
          terminated = spelling == 0 ? c.narrow[i] == '\0' : c.wide[i] == L'\0';
        }
        if (!terminated) {
          Fail("sscanf_s(\"%s\", \"%s\") assigned a string without a terminator", text.c_str(),
               format.c_str());
        }
      }
    }
  }
}

}  // namespace

void CheckScanSpellings(FuzzReader& io) {
  bool highBytes = false;
  const std::string text = DrawText(io, highBytes);
  uint8_t count = 0;
  io.Int(count, uint8_t{1}, static_cast<uint8_t>(kMaxConversions));
  std::vector<Conversion> conversions(count);
  std::string formats[2];
  for (Conversion& c : conversions) {
    DrawConversion(io, c);
    Note("conversion \"%s\" / \"%s\"", c.spelled[0].c_str(), c.spelled[1].c_str());
    formats[0] += c.spelled[0];
    formats[1] += c.spelled[1];
  }
  const int results[2] = {
      Scan<0>(text.c_str(), formats[0].c_str(), conversions.data(), conversions.size()),
      Scan<1>(text.c_str(), formats[1].c_str(), conversions.data(), conversions.size())};
  Note("scan \"%s\" with \"%s\": %d, with \"%s\": %d", text.c_str(), formats[0].c_str(), results[0],
       formats[1].c_str(), results[1]);
  for (int s = 0; s < 2; ++s) {
    CheckOneSpelling(text, formats[s], results[s], conversions, s);
  }
  // Bytes above 0x7F may not be characters in the C locale: a wide
  // destination can refuse what a narrow one takes.
  if (highBytes) {
    return;
  }
  if (results[0] != results[1]) {
    Fail("sscanf_s(\"%s\") returned %d with \"%s\" and %d with \"%s\"", text.c_str(), results[0],
         formats[0].c_str(), results[1], formats[1].c_str());
  }
  for (size_t k = 0; k < conversions.size(); ++k) {
    Conversion& c = conversions[k];
    if (c.takes == Takes::kPointer && !c.nullDestination &&
        std::memcmp(c.number[0], c.number[1], sizeof(c.number[0])) != 0) {
      Fail("sscanf_s(\"%s\") stored conversion %zu differently with \"%s\" and \"%s\"",
           text.c_str(), k + 1, formats[0].c_str(), formats[1].c_str());
    }
    if (c.takes == Takes::kPointerAndSize && !c.nullDestination) {
      for (size_t i = 0; i < c.Elements(); ++i) {
        if (c.wide[i] != static_cast<wchar_t>(static_cast<unsigned char>(c.narrow[i]))) {
          Fail("sscanf_s(\"%s\") filled conversion %zu differently with \"%s\" and \"%s\" at %zu",
               text.c_str(), k + 1, formats[0].c_str(), formats[1].c_str(), i);
        }
      }
    }
  }
}

}  // namespace findsharp::fuzz
