// SPDX-License-Identifier: Apache-2.0
#include "oracles/FormatOracle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "boundscheck/BoundsChecked.h"
#include "support/FuzzSupport.h"

namespace findsharp::fuzz {
namespace {

// The C types a conversion's value travels as.
enum class ArgType {
  kNone,  // %%
  kInt,
  kUnsigned,
  kLong,
  kUnsignedLong,
  kLongLong,
  kUnsignedLongLong,
  kDouble,
  kLongDouble,
  kString,
  kWideString,
  kWideChar,
  kPointer,
};

struct Directive {
  std::string text;  // literal before it, then the conversion specification
  bool starWidth = false;
  bool starPrecision = false;
  int width = 0;
  int precision = 0;
  ArgType type = ArgType::kNone;
  int64_t integer = 0;
  long double floating = 0;
  std::string string;
  std::wstring wide;
  bool nullString = false;
  // A string handed over as an array of exactly as many characters as the
  // precision lets through, without a terminator, as the C standard allows.
  std::unique_ptr<char[]> exact;
  std::unique_ptr<wchar_t[]> exactWide;
  // The C library has no say: only the library's own rule applies.
  bool beyondLibc = false;
  // Where the length modifier starts in text, and what it and the conversion
  // are, so that the library can be handed a spelling of its own.
  size_t lengthAt = 0;
  std::string length;
  char conversion = '%';
};

const char kLiteralAlphabet[] = "abc XYZ:=,.-_[]()\t";

std::string DrawLiteral(FuzzReader& io) {
  uint8_t length = 0;
  io.Int(length, uint8_t{0}, uint8_t{4});
  std::string text;
  for (uint8_t i = 0; i < length; ++i) {
    size_t pick = 0;
    io.Int(pick, size_t{0}, sizeof(kLiteralAlphabet) - 2);
    text += kLiteralAlphabet[pick];
  }
  return text;
}

bool Pick(FuzzReader& io) {
  bool value = false;
  io.Bool(value);
  return value;
}

// Width or precision digits: usually small, sometimes around the 512-byte
// float area, and now and then past the library's limit.
std::string DrawField(FuzzReader& io, Directive& d, bool allowHuge) {
  uint8_t mode = 0;
  io.Int(mode, uint8_t{0}, uint8_t{7});
  int value = 0;
  if (mode <= 4) {
    io.Int(value, 0, 40);
  } else if (mode <= 6) {
    io.Int(value, 400, 700);
  } else if (allowHuge) {
    d.beyondLibc = true;
    return "214748370";
  } else {
    io.Int(value, 0, 9);
  }
  return std::to_string(value);
}

Directive DrawDirective(FuzzReader& io, bool anyType) {
  Directive d;
  d.text = DrawLiteral(io);
  static const char kConversions[] = "diuoxXcseEfFgGp%";
  size_t pick = 0;
  io.Int(pick, size_t{0}, sizeof(kConversions) - 2);
  const char conversion = kConversions[pick];
  d.text += '%';
  if (conversion == '%') {
    d.text += '%';
    return d;
  }
  const bool isSigned = conversion == 'd' || conversion == 'i';
  const bool isInteger = std::strchr("diuoxX", conversion) != nullptr;
  const bool isFloat = std::strchr("eEfFgG", conversion) != nullptr;

  // Flags, only where the C library defines them.
  if (Pick(io)) d.text += '-';
  if ((isSigned || isFloat) && Pick(io)) d.text += '+';
  if ((isSigned || isFloat) && Pick(io)) d.text += ' ';
  if ((conversion == 'o' || conversion == 'x' || conversion == 'X' || isFloat) && Pick(io)) {
    d.text += '#';
  }
  if ((isInteger || isFloat) && Pick(io)) d.text += '0';

  uint8_t widthMode = 0;
  io.Int(widthMode, uint8_t{0}, uint8_t{2});
  if (widthMode == 1) {
    d.text += DrawField(io, d, true);
  } else if (widthMode == 2 && anyType) {
    d.text += '*';
    d.starWidth = true;
    io.Int(d.width, -700, 700);
  }
  bool hasPrecision = false;
  int precisionValue = -1;
  if (isInteger || isFloat || conversion == 's') {
    uint8_t precisionMode = 0;
    io.Int(precisionMode, uint8_t{0}, uint8_t{3});
    hasPrecision = precisionMode != 0;
    if (precisionMode == 1) {
      d.text += '.';
      precisionValue = 0;
    } else if (precisionMode == 2) {
      const std::string digits = DrawField(io, d, true);
      d.text += '.' + digits;
      precisionValue = d.beyondLibc ? -1 : std::stoi(digits);
    } else if (precisionMode == 3 && anyType) {
      d.text += ".*";
      d.starPrecision = true;
      io.Int(d.precision, -5, 700);
      precisionValue = d.precision;
    }
  }

  uint8_t length = 0;
  if (isInteger) {
    // none hh h l ll j z t q Z; the later ones only for the first directive
    io.Int(length, uint8_t{0}, anyType ? uint8_t{9} : uint8_t{4});
    static const char* const kLengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "q", "Z"};
    d.lengthAt = d.text.size();
    d.text += kLengths[length];
    d.length = kLengths[length];
    static const ArgType kSignedTypes[] = {
        ArgType::kInt,  ArgType::kInt,  ArgType::kInt,  ArgType::kLong,     ArgType::kLongLong,
        ArgType::kLong, ArgType::kLong, ArgType::kLong, ArgType::kLongLong, ArgType::kLong};
    static const ArgType kUnsignedTypes[] = {ArgType::kUnsigned,         ArgType::kUnsigned,
                                             ArgType::kUnsigned,         ArgType::kUnsignedLong,
                                             ArgType::kUnsignedLongLong, ArgType::kUnsignedLong,
                                             ArgType::kUnsignedLong,     ArgType::kUnsignedLong,
                                             ArgType::kUnsignedLongLong, ArgType::kUnsignedLong};
    d.type = isSigned ? kSignedTypes[length] : kUnsignedTypes[length];
    if (!anyType) {
      d.type = ArgType::kLongLong;
      d.text.resize(d.text.size() - std::strlen(kLengths[length]));
      d.text += "ll";
      d.length = "ll";
    }
    io.Int(d.integer);
  } else if (isFloat) {
    io.Int(length, uint8_t{0}, anyType ? uint8_t{1} : uint8_t{0});
    d.type = length == 1 ? ArgType::kLongDouble : ArgType::kDouble;
    if (length == 1) {
      d.text += 'L';
    }
    uint64_t bits = 0;
    io.Int(bits);
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    uint8_t scale = 0;
    io.Int(scale, uint8_t{0}, uint8_t{3});
    // Some values of a magnitude people print, not only random bit patterns.
    if (scale == 1) {
      value = static_cast<double>(static_cast<int32_t>(bits)) / 1000.0;
    } else if (scale == 2) {
      value = static_cast<double>(static_cast<int64_t>(bits)) * 1e250;
    }
    d.floating = value;
  } else if (conversion == 'c') {
    bool wide = anyType && Pick(io);
    d.lengthAt = d.text.size();
    if (wide) {
      d.text += 'l';
      d.length = "l";
      d.type = ArgType::kWideChar;
      uint32_t c = 0;
      io.Int(c, uint32_t{0}, uint32_t{0x2FF});
      d.integer = c;
    } else {
      d.type = ArgType::kInt;
      int32_t c = 0;
      io.Int(c, -300, 300);
      d.integer = c;
    }
  } else if (conversion == 's') {
    bool wide = anyType && Pick(io);
    uint8_t size = 0;
    io.Int(size, uint8_t{0}, uint8_t{24});
    // A null string has no precision here: the C library prints it only whole.
    d.nullString = anyType && !hasPrecision && Pick(io);
    for (uint8_t i = 0; i < size; ++i) {
      uint32_t c = 0;
      io.Int(c, uint32_t{1}, wide ? uint32_t{0x2FF} : uint32_t{255});
      if (wide) {
        d.wide += static_cast<wchar_t>(c);
      } else {
        d.string += static_cast<char>(c);
      }
    }
    d.lengthAt = d.text.size();
    if (wide) {
      d.text += 'l';
      d.length = "l";
      d.type = ArgType::kWideString;
    } else {
      d.type = ArgType::kString;
    }
    const size_t cut = precisionValue < 0 ? 0 : static_cast<size_t>(precisionValue);
    if (anyType && precisionValue >= 0 && Pick(io)) {
      if (!wide && d.string.size() >= cut) {
        d.exact.reset(new char[cut]);
        std::memcpy(d.exact.get(), d.string.data(), cut);
      } else if (wide && d.wide.size() >= cut &&
                 std::all_of(d.wide.begin(), d.wide.begin() + static_cast<std::ptrdiff_t>(cut),
                             [](wchar_t c) { return c < 0x80; })) {
        // One byte per character: the precision takes exactly these.
        d.exactWide.reset(new wchar_t[cut]);
        std::copy_n(d.wide.begin(), cut, d.exactWide.get());
      }
    }
  } else {  // p
    d.type = ArgType::kPointer;
    io.Int(d.integer);
  }
  d.text += conversion;
  d.conversion = conversion;
  return d;
}

// The library's own spellings of a directive the C library reads too: the
// length modifiers w, I, I32, I64, q, L and Z on integers (long, size_t and
// long long are 64 bits on every target), %C and %S for wide characters and
// strings and %hC and %hS for narrow ones. Choice 0 keeps the directive as
// it is.
std::string Respell(const Directive& d, uint8_t choice) {
  struct Spellings {
    const char* conversions;
    const char* length;
    std::vector<std::string> spellings;  // length and conversion; %c for the conversion's own
  };
  static const Spellings kTable[] = {
      {"diuoxX", "", {"%c", "w%c", "I32%c"}},
      {"diuoxX", "l", {"l%c", "j%c", "t%c"}},
      {"diuoxX", "ll", {"ll%c", "q%c", "L%c", "I64%c"}},
      {"diuoxX", "z", {"z%c", "Z%c", "I%c"}},
      {"c", "", {"c", "hC"}},
      {"c", "l", {"lc", "C", "wc", "lC"}},
      {"s", "", {"s", "hS"}},
      {"s", "l", {"ls", "S", "ws", "lS"}},
  };
  for (const Spellings& entry : kTable) {
    if (d.conversion == '%' || std::strchr(entry.conversions, d.conversion) == nullptr ||
        d.length != entry.length) {
      continue;
    }
    std::string spelling = entry.spellings[choice % entry.spellings.size()];
    const size_t own = spelling.find("%c");
    if (own != std::string::npos) {
      spelling.replace(own, 2, 1, d.conversion);
    }
    return d.text.substr(0, d.lengthAt) + spelling;
  }
  return d.text;
}

struct Formatter {
  char* dest;
  size_t destMax;
  char* reference;
  size_t referenceSize;
  const char* format;
  const char* oursFormat;  // the same directives, some in the library's own spelling
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <bool Ours, typename... Args>
int Finish(const Formatter& f, Args... args) {
  if constexpr (Ours) {
    return sprintf_s(f.dest, f.destMax, f.oursFormat, args...);
  } else {
    return std::snprintf(f.reference, f.referenceSize, f.format, args...);
  }
}
#pragma GCC diagnostic pop

// Appends the directive's value with its own C type, then goes on. The
// library gets a string cut to its precision as the bare array; the C library
// gets it terminated (its sanitizer interceptor reads strings whole).
template <size_t Depth, bool Ours, typename... Args>
int Call(const Formatter& f, const Directive* d, size_t remaining, Args... args);

template <size_t Depth, bool Ours, typename... Args>
int CallValue(const Formatter& f, const Directive* d, size_t remaining, Args... args) {
  switch (d->type) {
    case ArgType::kNone:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args...);
    case ArgType::kInt:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args..., static_cast<int>(d->integer));
    case ArgType::kLongLong:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                               static_cast<long long>(d->integer));
    case ArgType::kDouble:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args..., static_cast<double>(d->floating));
    case ArgType::kString:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                               d->nullString      ? static_cast<const char*>(nullptr)
                               : Ours && d->exact ? static_cast<const char*>(d->exact.get())
                                                  : d->string.c_str());
    case ArgType::kPointer:
      return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(d->integer)));
    default:
      break;
  }
  if constexpr (Depth == 1) {  // the first directive
    switch (d->type) {
      case ArgType::kUnsigned:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                                 static_cast<unsigned>(d->integer));
      case ArgType::kLong:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args..., static_cast<long>(d->integer));
      case ArgType::kUnsignedLong:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                                 static_cast<unsigned long>(d->integer));
      case ArgType::kUnsignedLongLong:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                                 static_cast<unsigned long long>(d->integer));
      case ArgType::kLongDouble:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args..., d->floating);
      case ArgType::kWideString:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args...,
                                 d->nullString ? static_cast<const wchar_t*>(nullptr)
                                 : Ours && d->exactWide
                                     ? static_cast<const wchar_t*>(d->exactWide.get())
                                     : d->wide.c_str());
      case ArgType::kWideChar:
        return Call<Depth, Ours>(f, d + 1, remaining - 1, args..., static_cast<wint_t>(d->integer));
      default:
        break;
    }
  }
  Fail("a later directive drew a value type only the first one may have");
}

template <size_t Depth, bool Ours, typename... Args>
int Call(const Formatter& f, const Directive* d, size_t remaining, Args... args) {
  if (remaining == 0) {
    return Finish<Ours>(f, args...);
  }
  if constexpr (Depth < 3) {
    if (Depth == 0 && d->starWidth && d->starPrecision) {
      return CallValue<Depth + 1, Ours>(f, d, remaining, args..., d->width, d->precision);
    }
    if (Depth == 0 && d->starWidth) {
      return CallValue<Depth + 1, Ours>(f, d, remaining, args..., d->width);
    }
    if (Depth == 0 && d->starPrecision) {
      return CallValue<Depth + 1, Ours>(f, d, remaining, args..., d->precision);
    }
    return CallValue<Depth + 1, Ours>(f, d, remaining, args...);
  } else {
    Fail("more than three directives");
  }
}

}  // namespace

void CheckFormat(FuzzReader& io) {
  uint8_t count = 0;
  io.Int(count, uint8_t{1}, uint8_t{3});
  std::vector<Directive> directives;
  std::string format;
  bool beyondLibc = false;
  for (uint8_t i = 0; i < count; ++i) {
    directives.push_back(DrawDirective(io, i == 0));
    format += directives.back().text;
    beyondLibc = beyondLibc || directives.back().beyondLibc;
  }
  const std::string tail = DrawLiteral(io);
  format += tail;
  std::vector<char> reference(64 * 1024);
  Formatter f{nullptr, 0, reference.data(), reference.size(), format.c_str(), format.c_str()};
  const int libc = beyondLibc ? -1 : Call<0, false>(f, directives.data(), directives.size());

  // The destination: just big enough, one short, roomy, any size, or refused.
  uint8_t destMode = 0;
  io.Int(destMode, uint8_t{0}, uint8_t{9});
  size_t destMax = 0;
  size_t allocation = 0;
  bool nullDest = false;
  switch (destMode) {
    case 0:
    case 1:
      destMax = libc >= 0 ? static_cast<size_t>(libc) + 1 : 64;
      break;
    case 2:
      destMax = libc >= 1 ? static_cast<size_t>(libc) : 1;
      break;
    case 3:
    case 4:
      destMax = 8192;
      break;
    case 5:
    case 6:
      io.Int(destMax, size_t{1}, size_t{1100});
      break;
    case 7:
      destMax = 0;
      break;
    case 8:
      nullDest = true;
      destMax = 64;
      break;
    default:
      destMax = kSecureMaxSize + 1;
      break;
  }
  allocation = destMax == 0 || destMax > kSecureMaxSize || nullDest ? 4 : destMax;
  // Drawn last, so that an input made before the library's own spellings
  // were drawn still means what it meant.
  std::string oursFormat;
  for (const Directive& d : directives) {
    uint8_t choice = 0;
    io.Int(choice, uint8_t{0}, uint8_t{3});
    oursFormat += Respell(d, choice);
  }
  oursFormat += tail;
  f.oursFormat = oursFormat.c_str();
  std::unique_ptr<char[]> dest(new char[allocation]);
  std::memset(dest.get(), 'Q', allocation);
  f.dest = nullDest ? nullptr : dest.get();
  f.destMax = destMax;
  struct {
    int ours;
    int libc;
  } result;
  result.ours = Call<0, true>(f, directives.data(), directives.size());
  result.libc = libc;
  Note("format \"%s\" (the library \"%s\") into %zu: %d, the C library %d", format.c_str(),
       oursFormat.c_str(), destMax, result.ours, result.libc);

  if (nullDest || destMax == 0 || destMax > kSecureMaxSize) {
    if (result.ours != -1) {
      Fail("sprintf_s with a refused destination returned %d", result.ours);
    }
    for (size_t i = 0; i < allocation; ++i) {
      if (dest[i] != 'Q') {
        Fail("sprintf_s wrote into a refused destination");
      }
    }
    return;
  }
  if (beyondLibc || result.libc < 0 || static_cast<size_t>(result.libc) + 1 > destMax) {
    // A field past the limit, a character the locale cannot write, or a text
    // too long: the call fails and leaves an empty string.
    if (result.ours != -1 || dest[0] != '\0') {
      Fail("sprintf_s(\"%s\") into %zu returned %d (C library %d) and left \"%.40s\"",
           oursFormat.c_str(), destMax, result.ours, result.libc, dest.get());
    }
    return;
  }
  if (result.ours != result.libc ||
      std::memcmp(dest.get(), reference.data(), static_cast<size_t>(result.libc) + 1) != 0) {
    Fail("sprintf_s(\"%s\") gave %d \"%.200s\", the C library %d \"%.200s\"", oursFormat.c_str(),
         result.ours, result.ours >= 0 ? dest.get() : "", result.libc, reference.data());
  }
}

}  // namespace findsharp::fuzz
