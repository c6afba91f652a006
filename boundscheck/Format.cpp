// SPDX-License-Identifier: Apache-2.0
// Bounds-checked formatting: the printf grammar written into a sized buffer.
//
// Integer, character, string and pointer conversions are formatted here;
// floating-point conversions go to the platform's formatter one field at a
// time. A text that does not fit is never cut: the call fails instead.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "boundscheck/BoundsChecked.h"
#include "boundscheck/CNumeric.h"
#include "boundscheck/FormatGrammar.h"

namespace findsharp {
namespace {

// Limits on widths and precisions taken from the arguments with '*'.
constexpr int kMinStarWidth = -214748360;
constexpr int kMaxStarPrecision = 214748360;
// Floating-point fields up to this size (terminator included) use the stack.
constexpr size_t kFloatAreaSize = 512;

// FormatAll makes a new one for every conversion. ParseFieldSpec relies on these defaults, because
// it only switches flags on and leaves the precision fields alone when no '.' follows.
struct FieldSpec {
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool alternate = false;
  bool zeroPad = false;
  size_t width = 0;
  // Kept apart from the number because "%.0d" and "%d" differ: for the value 0 the first prints
  // nothing and the second prints "0".
  bool hasPrecision = false;
  size_t precision = 0;
  Length length = Length::kNone;
  char conversion = '\0';
};

// Writes into the destination, refusing anything that would not leave room
// for the terminator.
class Output {
 public:
  // capacity counts characters without the terminator. vsprintf_s passes destMax - 1, so a 10-byte
  // buffer takes 9 characters and index 9 stays free.
  Output(char* dest, size_t capacity) : dest_(dest), capacity_(capacity) {}

  size_t Length() const { return length_; }
  // Cannot wrap below zero: Put and Fill check the count before they add it, so length_ never
  // passes capacity_.
  size_t Remaining() const { return capacity_ - length_; }

  // All or nothing: a text that is too long leaves the output as it was. The test compares with
  // the room left instead of adding to length_, so a huge count cannot overflow it.
  bool Put(const char* text, size_t count) {
    if (count > Remaining()) {
      return false;
    }
    std::memcpy(dest_ + length_, text, count);
    length_ += count;
    return true;
  }

  bool Fill(char c, size_t count) {
    if (count > Remaining()) {
      return false;
    }
    std::memset(dest_ + length_, c, count);
    length_ += count;
    return true;
  }

 private:
  char* dest_;
  size_t capacity_;
  size_t length_ = 0;
};

// Parses flags, width, precision and length modifier up to the conversion
// letter; '*' values are taken from the arguments.
bool ParseFieldSpec(const char*& cursor, ArgList* args, FieldSpec& spec) {
  // Flags may come in any order and may repeat. A '0' met here is a flag, so "%08d" gives zeroPad
  // and width 8, while the 0 in "%10d" is reached after this loop and belongs to the width.
  for (;; ++cursor) {
    if (*cursor == '-') {
      spec.leftAlign = true;
    } else if (*cursor == '+') {
      spec.plusSign = true;
    } else if (*cursor == ' ') {
      spec.spaceSign = true;
    } else if (*cursor == '#') {
      spec.alternate = true;
    } else if (*cursor == '0') {
      spec.zeroPad = true;
    } else {
      break;
    }
  }
  if (*cursor == '*') {
    ++cursor;
    // Arguments are consumed in the order the format names them: width, then precision, then the
    // value. Reading them in another order would shift every later argument.
    const int width = va_arg(args->list, int);
    if (width < 0) {
      if (width < kMinStarWidth) {
        return false;
      }
      // The sign of a '*' width acts as the '-' flag: an argument of -8 means left-aligned in 8
      // columns.
      spec.leftAlign = true;
      spec.width = static_cast<size_t>(-static_cast<int64_t>(width));
    } else {
      spec.width = static_cast<size_t>(width);
    }
  } else if (!ParseDecimal(cursor, spec.width)) {
    return false;
  }
  if (*cursor == '.') {
    ++cursor;
    // A '.' without digits is precision 0, because ParseDecimal succeeds with 0 when it finds
    // none: "%.f" equals "%.0f".
    spec.hasPrecision = true;
    if (*cursor == '*') {
      ++cursor;
      const int precision = va_arg(args->list, int);
      if (precision > kMaxStarPrecision) {
        return false;
      }
      if (precision < 0) {
        spec.hasPrecision = false;  // a negative precision means none
      } else {
        spec.precision = static_cast<size_t>(precision);
      }
    } else if (!ParseDecimal(cursor, spec.precision)) {
      return false;
    }
  }
  spec.length = ParseLength(cursor);
  spec.conversion = *cursor;
  // A format that ends inside a conversion leaves the cursor on its terminator, so nothing reads
  // past it; FormatField then refuses the '\0' letter.
  if (spec.conversion != '\0') {
    ++cursor;
  }
  return true;
}

// A text field padded with blanks to the width.
bool EmitText(Output& out, const FieldSpec& spec, const char* text, size_t count) {
  // The width is a minimum: "ab" in width 5 gets 3 blanks, and a text longer than the width gets
  // none and is written whole.
  const size_t padding = spec.width > count ? spec.width - count : 0;
  if (!spec.leftAlign && !out.Fill(' ', padding)) {
    return false;
  }
  if (!out.Put(text, count)) {
    return false;
  }
  return !spec.leftAlign || out.Fill(' ', padding);
}

// A numeric field: prefix (sign or radix), precision zeros, digits; padded
// with blanks, or with zeros after the prefix when zeroFill is set.
bool EmitNumber(Output& out, const FieldSpec& spec, bool zeroFill, const char* prefix,
                size_t prefixCount, size_t leadingZeros, const char* digits, size_t digitCount) {
  // With "%06d" and -42, the prefix "-" and two digits make a count of 3, so 3 zeros go between
  // them: "-00042". Left alignment overrides zero filling, and its blanks come last.
  const size_t count = prefixCount + leadingZeros + digitCount;
  const size_t padding = spec.width > count ? spec.width - count : 0;
  if (!spec.leftAlign && !zeroFill && !out.Fill(' ', padding)) {
    return false;
  }
  if (!out.Put(prefix, prefixCount)) {
    return false;
  }
  if (!spec.leftAlign && zeroFill && !out.Fill('0', padding)) {
    return false;
  }
  if (!out.Fill('0', leadingZeros) || !out.Put(digits, digitCount)) {
    return false;
  }
  return !spec.leftAlign || out.Fill(' ', padding);
}

// The type read must match what the caller passed, or the arguments after it are misread. char and
// short arrive promoted to int, so they are read as int and then narrowed: "%hhd" with 300 prints
// 44.
int64_t ReadSigned(ArgList* args, Length length) {
  switch (length) {
    case Length::kChar:
      return static_cast<signed char>(va_arg(args->list, int));
    case Length::kShort:
      return static_cast<short>(va_arg(args->list, int));
    case Length::kLong:
      return va_arg(args->list, long);
    case Length::kLongLong:
    case Length::kLongDouble:
      return va_arg(args->list, long long);
    case Length::kIntMax:
      return va_arg(args->list, intmax_t);
    case Length::kSize:
      return va_arg(args->list, std::make_signed_t<size_t>);
    case Length::kPtrDiff:
    case Length::kPointer:
      return va_arg(args->list, ptrdiff_t);
    case Length::kInt32:
      return va_arg(args->list, int32_t);
    case Length::kInt64:
      return va_arg(args->list, int64_t);
    case Length::kNone:
    case Length::kWide:
      break;
  }
  return va_arg(args->list, int);
}

// The same scheme for u, o, x and X. Narrowing drops the upper bits, so "%hhu" with -1 prints 255.
uint64_t ReadUnsigned(ArgList* args, Length length) {
  switch (length) {
    case Length::kChar:
      return static_cast<unsigned char>(va_arg(args->list, unsigned int));
    case Length::kShort:
      return static_cast<unsigned short>(va_arg(args->list, unsigned int));
    case Length::kLong:
      return va_arg(args->list, unsigned long);
    case Length::kLongLong:
    case Length::kLongDouble:
      return va_arg(args->list, unsigned long long);
    case Length::kIntMax:
      return va_arg(args->list, uintmax_t);
    case Length::kSize:
    case Length::kPointer:
      return va_arg(args->list, size_t);
    case Length::kPtrDiff:
      return static_cast<uint64_t>(va_arg(args->list, ptrdiff_t));
    case Length::kInt32:
      return va_arg(args->list, uint32_t);
    case Length::kInt64:
      return va_arg(args->list, uint64_t);
    case Length::kNone:
    case Length::kWide:
      break;
  }
  return va_arg(args->list, unsigned int);
}

// Digits of value in base 8, 10 or 16, written backwards from the end of
// buffer; returns the first digit.
char* ToDigits(uint64_t value, unsigned base, bool upperCase, char* bufferEnd) {
  const char* digitSet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  char* first = bufferEnd;
  // Zero produces no digits and returns bufferEnd. Callers that need a "0" supply it themselves.
  // No terminator is written, so the length is bufferEnd minus the result.
  while (value != 0) {
    *--first = digitSet[value % base];
    value /= base;
  }
  return first;
}

bool FormatInteger(Output& out, const FieldSpec& spec, ArgList* args) {
  const char conversion = spec.conversion;
  const bool isSigned = conversion == 'd' || conversion == 'i';
  uint64_t magnitude;
  char prefix[2];
  size_t prefixCount = 0;
  if (isSigned) {
    const int64_t value = ReadSigned(args, spec.length);
    // Negating in unsigned arithmetic also covers the smallest int64_t, whose positive counterpart
    // does not fit the signed type.
    magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) {
      prefix[prefixCount++] = '-';
    } else if (spec.plusSign) {
      prefix[prefixCount++] = '+';
    } else if (spec.spaceSign) {
      prefix[prefixCount++] = ' ';
    }
  } else {
    magnitude = ReadUnsigned(args, spec.length);
  }
  const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  // The longest case is a 64-bit value in octal, which takes 22 digits; sign, prefix and padding
  // are never stored here.
  char buffer[24];
  char* const bufferEnd = buffer + sizeof(buffer);
  const char* digits = ToDigits(magnitude, base, conversion == 'X', bufferEnd);
  size_t digitCount = static_cast<size_t>(bufferEnd - digits);
  // The default precision of 1 is what prints "0" for zero, as ToDigits returns nothing for it. An
  // explicit precision of 0 leaves the field without digits.
  const size_t precision = spec.hasPrecision ? spec.precision : 1;
  size_t leadingZeros = precision > digitCount ? precision - digitCount : 0;
  // "%#o" with 8 turns "10" into "010". When the precision already adds a zero, as in "%#.3o", no
  // further one is needed.
  if (conversion == 'o' && spec.alternate && leadingZeros == 0) {
    leadingZeros = 1;  // the first digit of an alternate octal is 0
  }
  // Zero gets no radix prefix, so "%#x" prints plain "0". A sign is never overwritten here, since
  // only d and i store one.
  if ((conversion == 'x' || conversion == 'X') && spec.alternate && magnitude != 0) {
    prefix[0] = '0';
    prefix[1] = conversion;
    prefixCount = 2;
  }
  // An explicit precision cancels the '0' flag: "%08.3d" with 5 prints five blanks and then "005".
  const bool zeroFill = spec.zeroPad && !spec.hasPrecision;
  return EmitNumber(out, spec, zeroFill, prefix, prefixCount, leadingZeros, digits, digitCount);
}

// A null pointer is emitted as text, so only width and '-' affect it. Other addresses are
// lower-case hex after "0x", and '#' or a sign flag changes nothing.
bool FormatPointer(Output& out, const FieldSpec& spec, ArgList* args) {
  const void* pointer = va_arg(args->list, void*);
  if (pointer == nullptr) {
    static constexpr char kNil[] = "(nil)";
    return EmitText(out, spec, kNil, sizeof(kNil) - 1);
  }
  char buffer[24];
  char* const bufferEnd = buffer + sizeof(buffer);
  const char* digits = ToDigits(reinterpret_cast<uintptr_t>(pointer), 16, false, bufferEnd);
  const size_t digitCount = static_cast<size_t>(bufferEnd - digits);
  const size_t leadingZeros =
      spec.hasPrecision && spec.precision > digitCount ? spec.precision - digitCount : 0;
  const bool zeroFill = spec.zeroPad && !spec.hasPrecision;
  return EmitNumber(out, spec, zeroFill, "0x", 2, leadingZeros, digits, digitCount);
}

// C and S are wide unless 'h' is given; c and s are narrow unless 'l' or 'w' is given. The answer
// decides which argument type is read.
bool IsWide(const FieldSpec& spec) {
  if (spec.conversion == 'C' || spec.conversion == 'S') {
    return spec.length != Length::kShort;
  }
  return spec.length == Length::kLong || spec.length == Length::kWide;
}

bool FormatCharacter(Output& out, const FieldSpec& spec, ArgList* args) {
  if (!IsWide(spec)) {
    // A NUL character is written and counted like any other, so the returned length can be greater
    // than strlen of the result.
    const char c = static_cast<char>(static_cast<unsigned char>(va_arg(args->list, int)));
    return EmitText(out, spec, &c, 1);
  }
  const wint_t wide = va_arg(args->list, wint_t);
  char multibyte[MB_LEN_MAX];
  std::mbstate_t state{};
  // The encoding follows the process's current locale. A character it cannot represent fails the
  // whole call.
  const size_t count = std::wcrtomb(multibyte, static_cast<wchar_t>(wide), &state);
  if (count == static_cast<size_t>(-1)) {
    return false;
  }
  return EmitText(out, spec, multibyte, count);
}

// Walks a wide string as multibyte characters, stopping before a character
// that would pass the precision; writes them when out is given. Once the
// precision is used up nothing more is read: the array then need not hold a
// terminator, and characters past the precision are never converted.
bool WalkWideString(const wchar_t* text, const FieldSpec& spec, Output* out, size_t& count) {
  // Each walk starts from a fresh state, so the measuring pass and the writing pass in
  // FormatString produce the same bytes.
  std::mbstate_t state{};
  count = 0;
  for (; !(spec.hasPrecision && count >= spec.precision) && *text != L'\0'; ++text) {
    char multibyte[MB_LEN_MAX];
    const size_t length = std::wcrtomb(multibyte, *text, &state);
    if (length == static_cast<size_t>(-1)) {
      return false;
    }
    // Precision counts bytes, and a character is never split: with precision 3 and two 2-byte
    // characters, only the first is taken and count ends at 2.
    if (spec.hasPrecision && count + length > spec.precision) {
      break;
    }
    if (out != nullptr && !out->Put(multibyte, length)) {
      return false;
    }
    count += length;
  }
  return true;
}

bool FormatString(Output& out, const FieldSpec& spec, ArgList* args) {
  static constexpr char kNull[] = "(null)";
  if (!IsWide(spec)) {
    const char* text = va_arg(args->list, const char*);
    if (text == nullptr) {
      text = kNull;
    }
    // With a precision, no byte beyond it is looked at, so the array may lack a terminator. The
    // placeholder for null obeys it too: "%.3s" prints "(nu".
    const size_t count = spec.hasPrecision ? strnlen(text, spec.precision) : std::strlen(text);
    return EmitText(out, spec, text, count);
  }
  const wchar_t* text = va_arg(args->list, const wchar_t*);
  if (text == nullptr) {
    const size_t count = spec.hasPrecision ? strnlen(kNull, spec.precision) : sizeof(kNull) - 1;
    return EmitText(out, spec, kNull, count);
  }
  size_t count;
  // The first walk only measures, because padding on the left must be written before the text and
  // its size depends on the encoded length.
  if (!WalkWideString(text, spec, nullptr, count)) {
    return false;
  }
  const size_t padding = spec.width > count ? spec.width - count : 0;
  if (!spec.leftAlign && !out.Fill(' ', padding)) {
    return false;
  }
  if (!WalkWideString(text, spec, &out, count)) {
    return false;
  }
  return !spec.leftAlign || out.Fill(' ', padding);
}

// Writes the decimal digits of value at cursor; returns the end.
char* AppendDecimal(char* cursor, size_t value) {
  char digits[24];
  char* const digitsEnd = digits + sizeof(digits);
  char* first = ToDigits(value, 10, false, digitsEnd);
  // ToDigits gives nothing for 0, but a precision of 0 must be spelled out in the format.
  if (first == digitsEnd) {
    *--first = '0';
  }
  while (first != digitsEnd) {
    *cursor++ = *first++;
  }
  return cursor;
}

// The single conversion handed to the platform: flags, width, precision,
// length and letter, with '*' values already resolved.
void BuildFloatFormat(const FieldSpec& spec, bool longDouble, char* format) {
  char* cursor = format;
  *cursor++ = '%';
  if (spec.leftAlign) *cursor++ = '-';
  if (spec.plusSign) *cursor++ = '+';
  if (spec.spaceSign) *cursor++ = ' ';
  if (spec.alternate) *cursor++ = '#';
  if (spec.zeroPad) *cursor++ = '0';
  // A width of 0 means none was asked for; written out, it would be read as the '0' flag.
  if (spec.width != 0) {
    cursor = AppendDecimal(cursor, spec.width);
  }
  if (spec.hasPrecision) {
    *cursor++ = '.';
    cursor = AppendDecimal(cursor, spec.precision);
  }
  if (longDouble) *cursor++ = 'L';
  *cursor++ = spec.conversion;
  *cursor = '\0';
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename Value>
int PlatformFormat(char* buffer, size_t size, const char* format, Value value) {
  // The decimal point is '.' whatever LC_NUMERIC the process has chosen.
  ScopedCNumericLocale cLocale;
  // snprintf returns the length the full field needs even when the buffer is too small, which is
  // how FormatFloatValue learns the size to allocate.
  return std::snprintf(buffer, size, format, value);
}
#pragma GCC diagnostic pop

template <typename Value>
bool FormatFloatValue(Output& out, const FieldSpec& spec, bool longDouble, Value value) {
  // Fields that cannot fit fail before the platform is asked to build them.
  const bool fixedDigits = spec.conversion != 'g' && spec.conversion != 'G';
  // For e and f a finite value prints at least precision digits, so a precision beyond the room
  // cannot fit. With g it is only an upper limit on significant digits, and infinities and NaN
  // ignore it, so those cases are left to the platform.
  if (spec.width > out.Remaining() || (fixedDigits && spec.hasPrecision && std::isfinite(value) &&
                                       spec.precision > out.Remaining())) {
    return false;
  }
  char format[48];
  BuildFloatFormat(spec, longDouble, format);
  char area[kFloatAreaSize];
  const int length = PlatformFormat(area, sizeof(area), format, value);
  // Checked before any allocation, so the heap buffer below never needs to be larger than the room
  // left in the destination plus a terminator.
  if (length < 0 || static_cast<size_t>(length) > out.Remaining()) {
    return false;
  }
  const size_t count = static_cast<size_t>(length);
  // Up to 511 characters were formatted completely on the stack. A longer field was cut there and
  // is built again on the heap.
  if (count < sizeof(area)) {
    return out.Put(area, count);
  }
  char* field = static_cast<char*>(std::malloc(count + 1));
  if (field == nullptr) {
    return false;
  }
  // The second run must report the same length as the first; otherwise the field is refused. The
  // buffer is released on either result.
  const bool written =
      PlatformFormat(field, count + 1, format, value) == length && out.Put(field, count);
  std::free(field);
  return written;
}

bool FormatFloat(Output& out, const FieldSpec& spec, ArgList* args) {
  // Only 'L' selects long double. Every other length, including 'l', reads a double.
  if (spec.length == Length::kLongDouble) {
    return FormatFloatValue(out, spec, true, va_arg(args->list, long double));
  }
  return FormatFloatValue(out, spec, false, va_arg(args->list, double));
}

bool FormatField(Output& out, const FieldSpec& spec, ArgList* args) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return FormatInteger(out, spec, args);
    case 'c':
    case 'C':
      return FormatCharacter(out, spec, args);
    case 's':
    case 'S':
      return FormatString(out, spec, args);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      return FormatFloat(out, spec, args);
    case 'p':
      return FormatPointer(out, spec, args);
    case '%':
      // Width and flags are ignored here: "%5%" writes a single '%'.
      return out.Put("%", 1);
    default:
      return false;  // %n, %a, %A, unknown letters and a format cut after '%'
  }
}

// Alternates between copying literal text up to the next '%' and handling one conversion. The
// first failure ends the run and may leave earlier output in the buffer, which vsprintf_s then
// empties.
bool FormatAll(Output& out, const char* format, ArgList* args) {
  const char* cursor = format;
  while (*cursor != '\0') {
    const char* literalEnd = std::strchr(cursor, '%');
    if (literalEnd == nullptr) {
      return out.Put(cursor, std::strlen(cursor));
    }
    if (!out.Put(cursor, static_cast<size_t>(literalEnd - cursor))) {
      return false;
    }
    cursor = literalEnd + 1;
    FieldSpec spec;
    if (!ParseFieldSpec(cursor, args, spec) || !FormatField(out, spec, args)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int vsprintf_s(char* dest, size_t destMax, const char* format, va_list args) {
  // When dest is null or destMax is out of range, nothing is written. With a usable destination
  // and a null format, the result is an empty string and -1.
  const bool destUsable = dest != nullptr && destMax != 0 && destMax <= kSecureMaxSize;
  if (!destUsable || format == nullptr) {
    if (destUsable) {
      dest[0] = '\0';
    }
    return -1;
  }
  ArgList argList;
  // Work goes on in a copy, so the caller's list is not advanced; the helpers share that copy by
  // pointer, so each read moves it on for the next.
  va_copy(argList.list, args);
  Output out(dest, destMax - 1);
  const bool formatted = FormatAll(out, format, &argList);
  va_end(argList.list);
  if (!formatted) {
    // Hides any fields already written, so a failed call leaves an empty string and never a
    // partial one.
    dest[0] = '\0';
    return -1;
  }
  dest[out.Length()] = '\0';
  return static_cast<int>(out.Length());
}

int sprintf_s(char* dest, size_t destMax, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsprintf_s(dest, destMax, format, args);
  va_end(args);
  return result;
}

}  // namespace findsharp
