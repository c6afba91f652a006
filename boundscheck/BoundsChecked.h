// SPDX-License-Identifier: Apache-2.0
// Bounds-checked fill, copy, string copy, format and scan functions.
//
// Names and argument orders follow the bounds-checking interfaces of C11
// Annex K; results and what a failure leaves in the destination are this
// library's own. They live in the project's namespace so that they never clash
// with a C library that declares the same names.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace findsharp {

// Results of the memory and string functions.
inline constexpr int32_t kEok = 0;
inline constexpr int32_t kEinval = 22;            // destination null
inline constexpr int32_t kErange = 34;            // destination size 0 or above the limit
inline constexpr int32_t kEinvalCleared = 150;    // source null; destination cleared
inline constexpr int32_t kErangeCleared = 162;    // does not fit; destination cleared
inline constexpr int32_t kEoverlapCleared = 182;  // ranges overlap; destination cleared

// Largest destination size any function accepts.
inline constexpr size_t kSecureMaxSize = 0x7fffffff;

// A failure leaves the destination untouched (kEinval, kErange) or cleared:
// memcpy_s zeroes destMax bytes, the string copies write a NUL at dest[0],
// and memset_s fills destMax bytes with the fill.
int32_t memset_s(void* dest, size_t destMax, int fill, size_t count);
int32_t memcpy_s(void* dest, size_t destMax, const void* src, size_t count);
int32_t strcpy_s(char* dest, size_t destMax, const char* src);
int32_t strncpy_s(char* dest, size_t destMax, const char* src, size_t count);

// Return the characters written without the terminator, or -1. A text that
// does not fit leaves an empty string: the destination never keeps a cut text.
int sprintf_s(char* dest, size_t destMax, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int vsprintf_s(char* dest, size_t destMax, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Every %c, %s and %[ destination is followed by its size in characters
// (unsigned 32-bit, the terminator included for %s and %[); a field that
// does not fit clears the destination and ends the scan. Floating text is
// decimal only; %f %e %g store a float, with l or L a double. An integer
// beyond its destination type stores the type's nearest limit. Return the
// fields assigned, or -1. No format attribute: the size arguments would be
// flagged as extra.
int sscanf_s(const char* buffer, const char* format, ...);
int vsscanf_s(const char* buffer, const char* format, va_list args);

}  // namespace findsharp
