// SPDX-License-Identifier: Apache-2.0
#include "boundscheck/FormatGrammar.h"

namespace findsharp {

// An unknown letter consumes nothing and gives kNone, leaving the cursor on the conversion letter.
Length ParseLength(const char*& cursor) {
  switch (*cursor) {
    case 'h':
      ++cursor;
      if (*cursor == 'h') {
        ++cursor;
        return Length::kChar;
      }
      return Length::kShort;
    case 'l':
      ++cursor;
      if (*cursor == 'l') {
        ++cursor;
        return Length::kLongLong;
      }
      return Length::kLong;
    case 'q':
      ++cursor;
      return Length::kLongLong;
    case 'L':
      ++cursor;
      return Length::kLongDouble;
    case 'j':
      ++cursor;
      return Length::kIntMax;
    case 'z':
    case 'Z':
      ++cursor;
      return Length::kSize;
    case 't':
      ++cursor;
      return Length::kPtrDiff;
    case 'w':
      ++cursor;
      return Length::kWide;
    case 'I':
      ++cursor;
      // The second character is read only after the first matched, so a format ending in "I" is
      // not overrun. Without 32 or 64 the "I" stands alone.
      if (cursor[0] == '3' && cursor[1] == '2') {
        cursor += 2;
        return Length::kInt32;
      }
      if (cursor[0] == '6' && cursor[1] == '4') {
        cursor += 2;
        return Length::kInt64;
      }
      return Length::kPointer;
    default:
      return Length::kNone;
  }
}

// Without digits it succeeds with 0 and leaves the cursor in place.
bool ParseDecimal(const char*& cursor, size_t& value) {
  value = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    value = value * 10 + static_cast<size_t>(*cursor - '0');
    // Testing after each digit keeps the product small enough not to wrap: "214748370" fails on
    // its last digit, one above the limit.
    if (value > kMaxWrittenField) {
      return false;
    }
    ++cursor;
  }
  return true;
}

}  // namespace findsharp
