// SPDX-License-Identifier: Apache-2.0
// Pieces of the conversion grammar shared by the formatter and the scanner.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace findsharp {

// va_list is an array type on some ABIs; a struct lets it be passed by pointer.
struct ArgList {
  va_list list;
};

// A width or precision written in a format may not exceed this.
inline constexpr size_t kMaxWrittenField = 214748369;

enum class Length {
  kNone,
  kChar,        // hh
  kShort,       // h
  kLong,        // l
  kLongLong,    // ll, q
  kLongDouble,  // L (long long for integer conversions)
  kIntMax,      // j
  kSize,        // z, Z
  kPtrDiff,     // t
  kWide,        // w
  kPointer,     // I
  kInt32,       // I32
  kInt64,       // I64
};

// Reads a length modifier at cursor, if any, and steps over it.
Length ParseLength(const char*& cursor);

// Reads a decimal field at cursor; false once it passes kMaxWrittenField.
bool ParseDecimal(const char*& cursor, size_t& value);

}  // namespace findsharp
