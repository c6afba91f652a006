// SPDX-License-Identifier: Apache-2.0
// Bounds-checked scanning: the scanf grammar read from a NUL-terminated text.
//
// Every %c, %s and %[ destination comes with its size, so no field is ever
// written past it. Integers are converted here; floating-point text is
// collected and handed to the platform's decimal conversion.
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <type_traits>

#include "boundscheck/BoundsChecked.h"
#include "boundscheck/CNumeric.h"
#include "boundscheck/FormatGrammar.h"
#include "boundscheck/NumberText.h"

namespace findsharp {
namespace {

enum class Outcome {
  kNext,          // directive done, go on
  kInputFailure,  // the input ended
  kStop,          // matching failure, size 0, or a field that does not fit
  kFail,          // the scan fails: -1
};

struct ScanSpec {
  bool suppress = false;
  size_t width = 0;  // 0: no width
  Length length = Length::kNone;
  char conversion = '\0';
};

using CharSet = std::bitset<256>;

// The "C" locale's white space, whatever locale the process runs under.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWide(const ScanSpec& spec) {
  return spec.length == Length::kLong || spec.length == Length::kWide;
}

// Empties a text destination, so that a caller never reads an old string as
// the result.
void ClearText(const ScanSpec& spec, void* dest) {
  if (IsWide(spec)) {
    static_cast<wchar_t*>(dest)[0] = L'\0';
  } else {
    static_cast<char*>(dest)[0] = '\0';
  }
}

int DigitValue(int c, unsigned base) {
  int value;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else {
    return -1;
  }
  return value < static_cast<int>(base) ? value : -1;
}

// Out-of-range integers saturate: a value beyond the destination type stores
// the type's maximum, or its minimum for a negative signed value. An unsigned
// destination takes a negative value in range modulo its width, as strtoul
// does.
template <typename T>
void StoreSignedAs(void* dest, bool negative, uint64_t magnitude) {
  const uint64_t maxValue = static_cast<uint64_t>(std::numeric_limits<T>::max());
  T value;
  if (!negative || magnitude == 0) {
    value = magnitude > maxValue ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
  } else if (magnitude > maxValue + 1) {
    value = std::numeric_limits<T>::min();
  } else {
    value = static_cast<T>(-static_cast<int64_t>(magnitude - 1) - 1);
  }
  *static_cast<T*>(dest) = value;
}

template <typename T>
void StoreUnsignedAs(void* dest, bool negative, uint64_t magnitude) {
  const uint64_t maxValue = std::numeric_limits<T>::max();
  *static_cast<T*>(dest) = magnitude > maxValue
                               ? std::numeric_limits<T>::max()
                               : static_cast<T>(negative ? 0 - magnitude : magnitude);
}

void StoreSigned(void* dest, Length length, bool negative, uint64_t magnitude) {
  switch (length) {
    case Length::kChar:
      return StoreSignedAs<signed char>(dest, negative, magnitude);
    case Length::kShort:
      return StoreSignedAs<short>(dest, negative, magnitude);
    case Length::kLong:
      return StoreSignedAs<long>(dest, negative, magnitude);
    case Length::kLongLong:
    case Length::kLongDouble:
      return StoreSignedAs<long long>(dest, negative, magnitude);
    case Length::kIntMax:
      return StoreSignedAs<intmax_t>(dest, negative, magnitude);
    case Length::kSize:
      return StoreSignedAs<std::make_signed_t<size_t>>(dest, negative, magnitude);
    case Length::kPtrDiff:
    case Length::kPointer:
      return StoreSignedAs<ptrdiff_t>(dest, negative, magnitude);
    case Length::kInt32:
      return StoreSignedAs<int32_t>(dest, negative, magnitude);
    case Length::kInt64:
      return StoreSignedAs<int64_t>(dest, negative, magnitude);
    case Length::kNone:
    case Length::kWide:
      break;
  }
  StoreSignedAs<int>(dest, negative, magnitude);
}

void StoreUnsigned(void* dest, Length length, bool negative, uint64_t magnitude) {
  switch (length) {
    case Length::kChar:
      return StoreUnsignedAs<unsigned char>(dest, negative, magnitude);
    case Length::kShort:
      return StoreUnsignedAs<unsigned short>(dest, negative, magnitude);
    case Length::kLong:
      return StoreUnsignedAs<unsigned long>(dest, negative, magnitude);
    case Length::kLongLong:
    case Length::kLongDouble:
      return StoreUnsignedAs<unsigned long long>(dest, negative, magnitude);
    case Length::kIntMax:
      return StoreUnsignedAs<uintmax_t>(dest, negative, magnitude);
    case Length::kSize:
    case Length::kPointer:
      return StoreUnsignedAs<size_t>(dest, negative, magnitude);
    case Length::kPtrDiff:
      return StoreUnsignedAs<std::make_unsigned_t<ptrdiff_t>>(dest, negative, magnitude);
    case Length::kInt32:
      return StoreUnsignedAs<uint32_t>(dest, negative, magnitude);
    case Length::kInt64:
      return StoreUnsignedAs<uint64_t>(dest, negative, magnitude);
    case Length::kNone:
    case Length::kWide:
      break;
  }
  StoreUnsignedAs<unsigned int>(dest, negative, magnitude);
}

// Reads a scan set after its '['; false when the closing ']' is missing.
bool ParseScanSet(const char*& format, CharSet& members) {
  members.reset();
  bool negate = false;
  if (*format == '^') {
    negate = true;
    ++format;
  }
  if (*format == ']') {  // a leading ']' is a member, not the end
    members.set(static_cast<unsigned char>(']'));
    ++format;
  }
  while (*format != ']') {
    if (*format == '\0') {
      return false;
    }
    const unsigned char low = static_cast<unsigned char>(format[0]);
    // A '-' between two members is a range; first, last or reversed it is
    // itself a member. format[2] is read only when format[1] is no NUL.
    const bool range = format[1] == '-' && format[2] != ']' && format[2] != '\0' &&
                       static_cast<unsigned char>(format[2]) >= low;
    if (range) {
      const unsigned char high = static_cast<unsigned char>(format[2]);
      for (unsigned c = low; c <= high; ++c) {
        members.set(c);
      }
      format += 3;
    } else {
      members.set(low);
      ++format;
    }
  }
  ++format;
  if (negate) {
    members.flip();
  }
  return true;
}

class Scanner {
 public:
  Scanner(const char* input, size_t inputLength, ArgList* args)
      : start_(input), pos_(input), end_(input + inputLength), args_(args) {}

  int Run(const char* format) {
    while (*format != '\0') {
      switch (Directive(format)) {
        case Outcome::kNext:
          break;
        case Outcome::kInputFailure:
          return converted_ ? assigned_ : -1;
        case Outcome::kStop:
          return assigned_;
        case Outcome::kFail:
          return -1;
      }
    }
    return assigned_;
  }

 private:
  // The character i places ahead within the field's width, or -1.
  int Peek(size_t i, size_t limit) const {
    if (i >= limit || i >= static_cast<size_t>(end_ - pos_)) {
      return -1;
    }
    return static_cast<unsigned char>(pos_[i]);
  }

  static size_t Limit(const ScanSpec& spec) {
    return spec.width != 0 ? spec.width : std::numeric_limits<size_t>::max();
  }

  bool AtEnd() const { return pos_ == end_; }

  void SkipSpace() {
    while (pos_ != end_ && IsSpace(*pos_)) {
      ++pos_;
    }
  }

  Outcome Directive(const char*& format) {
    if (IsSpace(*format)) {
      while (IsSpace(*format)) {
        ++format;
      }
      SkipSpace();
      return Outcome::kNext;
    }
    if (*format != '%') {
      return MatchLiteral(*format++);
    }
    ++format;
    if (*format == '%') {
      ++format;
      SkipSpace();
      return MatchLiteral('%');
    }
    ScanSpec spec;
    if (*format == '*') {
      spec.suppress = true;
      ++format;
    }
    if (!ParseDecimal(format, spec.width)) {
      return Outcome::kFail;
    }
    spec.length = ParseLength(format);
    spec.conversion = *format;
    if (spec.conversion == '\0') {
      return Outcome::kFail;
    }
    ++format;
    switch (spec.conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p':
        return ScanInteger(spec);
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        return ScanFloat(spec);
      case 'c':
        return ScanCharacters(spec);
      case 's':
        return ScanString(spec);
      case '[': {
        CharSet members;
        if (!ParseScanSet(format, members)) {
          return Outcome::kFail;
        }
        return ScanSet(spec, members);
      }
      case 'n':
        return StoreConsumed(spec);
      default:
        return Outcome::kFail;
    }
  }

  Outcome MatchLiteral(char expected) {
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    if (*pos_ != expected) {
      return Outcome::kStop;
    }
    ++pos_;
    return Outcome::kNext;
  }

  Outcome StoreConsumed(const ScanSpec& spec) {
    if (spec.suppress) {
      return Outcome::kNext;
    }
    void* dest = va_arg(args_->list, void*);
    if (dest == nullptr) {
      return Outcome::kFail;
    }
    StoreSigned(dest, spec.length, false, static_cast<uint64_t>(pos_ - start_));
    return Outcome::kNext;  // not an assignment that counts
  }

  Outcome ScanInteger(const ScanSpec& spec) {
    void* dest = nullptr;
    if (!spec.suppress && (dest = va_arg(args_->list, void*)) == nullptr) {
      return Outcome::kFail;
    }
    SkipSpace();
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    const size_t limit = Limit(spec);
    size_t used = 0;
    bool negative = false;
    if (Peek(0, limit) == '+' || Peek(0, limit) == '-') {
      negative = Peek(0, limit) == '-';
      used = 1;
    }
    const char conversion = spec.conversion;
    unsigned base = conversion == 'o' ? 8 : (conversion == 'd' || conversion == 'u') ? 10 : 16;
    const bool mayHavePrefix = base == 16 || conversion == 'i';
    if (mayHavePrefix && Peek(used, limit) == '0' &&
        (Peek(used + 1, limit) == 'x' || Peek(used + 1, limit) == 'X')) {
      used += 2;  // the prefix alone is not a number: a digit must follow
      base = 16;
    } else if (conversion == 'i') {
      base = Peek(used, limit) == '0' ? 8 : 10;
    }
    uint64_t magnitude = 0;
    bool digitSeen = false;
    for (int digit; (digit = DigitValue(Peek(used, limit), base)) >= 0; ++used) {
      digitSeen = true;
      if (magnitude >
          (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / base) {
        magnitude = std::numeric_limits<uint64_t>::max();  // saturates; stored clamped
      } else {
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
      }
    }
    if (!digitSeen) {
      return Outcome::kStop;
    }
    pos_ += used;
    converted_ = true;
    if (dest != nullptr) {
      if (conversion == 'd' || conversion == 'i') {
        StoreSigned(dest, spec.length, negative, magnitude);
      } else if (conversion == 'p') {
        uintptr_t address;
        StoreUnsignedAs<uintptr_t>(&address, negative, magnitude);
        *static_cast<void**>(dest) = reinterpret_cast<void*>(address);
      } else {
        StoreUnsigned(dest, spec.length, negative, magnitude);
      }
      ++assigned_;
    }
    return Outcome::kNext;
  }

  Outcome ScanFloat(const ScanSpec& spec) {
    void* dest = nullptr;
    if (!spec.suppress && (dest = va_arg(args_->list, void*)) == nullptr) {
      return Outcome::kFail;
    }
    SkipSpace();
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    const size_t limit = Limit(spec);
    numberText_.Clear();
    size_t used = 0;
    // Takes the next character into the text when take(c) says so.
    auto takeIf = [&](auto accept, bool& taken) {
      taken = false;
      const int c = Peek(used, limit);
      if (c < 0 || !accept(c)) {
        return true;
      }
      if (!numberText_.Append(static_cast<char>(c))) {
        return false;
      }
      ++used;
      taken = true;
      return true;
    };
    auto isSign = [](int c) { return c == '+' || c == '-'; };
    auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
    auto isPoint = [](int c) { return c == '.'; };
    auto isExponent = [](int c) { return c == 'e' || c == 'E'; };
    bool taken;
    size_t mantissaDigits = 0;
    if (!takeIf(isSign, taken)) {
      return Outcome::kFail;
    }
    for (;;) {
      if (!takeIf(isDigit, taken)) {
        return Outcome::kFail;
      }
      if (!taken) {
        break;
      }
      ++mantissaDigits;
    }
    if (!takeIf(isPoint, taken)) {
      return Outcome::kFail;
    }
    while (taken) {
      if (!takeIf(isDigit, taken)) {
        return Outcome::kFail;
      }
      mantissaDigits += taken ? 1 : 0;
    }
    if (mantissaDigits == 0) {
      return Outcome::kStop;
    }
    if (!takeIf(isExponent, taken)) {
      return Outcome::kFail;
    }
    if (taken) {
      size_t exponentDigits = 0;
      if (!takeIf(isSign, taken)) {
        return Outcome::kFail;
      }
      do {
        if (!takeIf(isDigit, taken)) {
          return Outcome::kFail;
        }
        exponentDigits += taken ? 1 : 0;
      } while (taken);
      if (exponentDigits == 0) {
        return Outcome::kStop;  // "1e" is the start of a number, not one
      }
    }
    pos_ += used;
    converted_ = true;
    if (dest != nullptr) {
      if (spec.length == Length::kLong || spec.length == Length::kLongDouble) {
        *static_cast<double*>(dest) = StrtodC(numberText_.Text(), nullptr);
      } else {
        *static_cast<float*>(dest) = StrtofC(numberText_.Text(), nullptr);
      }
      ++assigned_;
    }
    return Outcome::kNext;
  }

  // Reads the destination and its size of a %c, %s or %[ conversion.
  Outcome TextDestination(const ScanSpec& spec, void*& dest, uint32_t& size) {
    dest = nullptr;
    size = 0;
    if (spec.suppress) {
      return Outcome::kNext;
    }
    dest = va_arg(args_->list, void*);
    size = va_arg(args_->list, uint32_t);
    if (size == 0) {
      return Outcome::kStop;
    }
    return dest == nullptr ? Outcome::kFail : Outcome::kNext;
  }

  // Stores a field of count input characters, as narrow or wide characters,
  // with a terminator when asked; a field that does not fit clears the
  // destination and ends the scan.
  Outcome StoreText(const ScanSpec& spec, void* dest, uint32_t size, const char* field,
                    size_t count, bool terminate) {
    const size_t room = terminate ? size - 1 : size;  // size is at least 1
    if (!IsWide(spec)) {
      char* text = static_cast<char*>(dest);
      if (count > room) {
        ClearText(spec, dest);
        return Outcome::kStop;
      }
      std::memcpy(text, field, count);
      if (terminate) {
        text[count] = '\0';
      }
      ++assigned_;
      return Outcome::kNext;
    }
    wchar_t* text = static_cast<wchar_t*>(dest);
    size_t wideCount;
    if (!ToWide(field, count, nullptr, wideCount)) {
      return Outcome::kStop;
    }
    if (wideCount > room) {
      ClearText(spec, dest);
      return Outcome::kStop;
    }
    ToWide(field, count, text, wideCount);
    if (terminate) {
      text[wideCount] = L'\0';
    }
    ++assigned_;
    return Outcome::kNext;
  }

  // The characters count input bytes make in the destination; 0 when they
  // are no valid multibyte text, which storing them finds out.
  static size_t Characters(const ScanSpec& spec, const char* field, size_t count) {
    if (!IsWide(spec)) {
      return count;
    }
    size_t wideCount;
    return ToWide(field, count, nullptr, wideCount) ? wideCount : 0;
  }

  // Converts count multibyte characters; counts them, and stores them when
  // out is given. False for an invalid or cut sequence.
  static bool ToWide(const char* field, size_t count, wchar_t* out, size_t& wideCount) {
    std::mbstate_t state{};
    wideCount = 0;
    size_t done = 0;
    while (done < count) {
      wchar_t wide;
      const size_t length = std::mbrtowc(&wide, field + done, count - done, &state);
      if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) {
        return false;
      }
      if (out != nullptr) {
        out[wideCount] = wide;
      }
      ++wideCount;
      done += length;
    }
    return true;
  }

  Outcome ScanCharacters(const ScanSpec& spec) {
    void* dest;
    uint32_t size;
    const Outcome destination = TextDestination(spec, dest, size);
    if (destination != Outcome::kNext) {
      return destination;
    }
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    const size_t width = spec.width != 0 ? spec.width : 1;
    const size_t available = static_cast<size_t>(end_ - pos_);
    const size_t count = available < width ? available : width;
    // More characters than fit end the scan even when the text ends before
    // the width: narrow and wide destinations alike.
    if (dest != nullptr && Characters(spec, pos_, count) > size) {
      ClearText(spec, dest);
      return Outcome::kStop;
    }
    if (count < width) {
      return Outcome::kInputFailure;  // fewer characters than the width asks
    }
    const char* field = pos_;
    pos_ += count;
    converted_ = true;
    return dest == nullptr ? Outcome::kNext : StoreText(spec, dest, size, field, count, false);
  }

  Outcome ScanString(const ScanSpec& spec) {
    void* dest;
    uint32_t size;
    const Outcome destination = TextDestination(spec, dest, size);
    if (destination != Outcome::kNext) {
      return destination;
    }
    SkipSpace();
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    const size_t limit = Limit(spec);
    size_t count = 0;
    for (int c; (c = Peek(count, limit)) >= 0 && !IsSpace(static_cast<char>(c));) {
      ++count;
    }
    const char* field = pos_;
    pos_ += count;
    converted_ = true;
    return dest == nullptr ? Outcome::kNext : StoreText(spec, dest, size, field, count, true);
  }

  Outcome ScanSet(const ScanSpec& spec, const CharSet& members) {
    void* dest;
    uint32_t size;
    const Outcome destination = TextDestination(spec, dest, size);
    if (destination != Outcome::kNext) {
      return destination;
    }
    if (AtEnd()) {
      return Outcome::kInputFailure;
    }
    const size_t limit = Limit(spec);
    size_t count = 0;
    for (int c; (c = Peek(count, limit)) >= 0 && members.test(static_cast<size_t>(c));) {
      ++count;
    }
    if (count == 0) {
      return Outcome::kStop;
    }
    const char* field = pos_;
    pos_ += count;
    converted_ = true;
    return dest == nullptr ? Outcome::kNext : StoreText(spec, dest, size, field, count, true);
  }

  const char* const start_;
  const char* pos_;
  const char* const end_;
  ArgList* args_;
  int assigned_ = 0;
  bool converted_ = false;  // a conversion, assigned or suppressed, completed
  NumberText numberText_;   // zeroed when the scan returns
};

// An empty input still clears the first text destination, so that a caller
// never reads an old string as the result.
void ClearFirstTextDestination(const char* format, ArgList* args) {
  const char* cursor = std::strchr(format, '%');
  while (cursor != nullptr && cursor[1] == '%') {
    cursor = std::strchr(cursor + 2, '%');
  }
  if (cursor == nullptr || *++cursor == '*') {
    return;
  }
  size_t width;
  if (!ParseDecimal(cursor, width)) {
    return;
  }
  ScanSpec spec;
  spec.length = ParseLength(cursor);
  if (*cursor != 'c' && *cursor != 's' && *cursor != '[') {
    return;
  }
  void* dest = va_arg(args->list, void*);
  const uint32_t size = va_arg(args->list, uint32_t);
  if (dest == nullptr || size == 0) {
    return;
  }
  ClearText(spec, dest);
}

}  // namespace

int vsscanf_s(const char* buffer, const char* format, va_list args) {
  if (buffer == nullptr || format == nullptr) {
    return -1;
  }
  ArgList argList;
  va_copy(argList.list, args);
  int result = -1;
  const size_t length = strnlen(buffer, kSecureMaxSize + 1);
  if (length == 0) {
    ClearFirstTextDestination(format, &argList);
  } else if (length <= kSecureMaxSize) {
    Scanner scanner(buffer, length, &argList);
    result = scanner.Run(format);
  }
  va_end(argList.list);
  return result;
}

int sscanf_s(const char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsscanf_s(buffer, format, args);
  va_end(args);
  return result;
}

}  // namespace findsharp
