// SPDX-License-Identifier: Apache-2.0
// Bounds-checked string copies.
#include <cstdint>
#include <cstring>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {
namespace {

// Strings up to this size (terminator included) are copied without a call.
constexpr size_t kInlineCopyLimit = 32;

bool SizeInRange(size_t size) { return size != 0 && size <= kSecureMaxSize; }

// Copies size bytes of a short string: whole words when both ends allow it,
// never a byte past the source's terminator.
void CopyShort(char* dest, const char* src, size_t size) {
  size_t done = 0;
  if (reinterpret_cast<uintptr_t>(dest) % sizeof(uint64_t) == 0 &&
      reinterpret_cast<uintptr_t>(src) % sizeof(uint64_t) == 0) {
    for (; done + sizeof(uint64_t) <= size; done += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, src + done, sizeof(word));
      std::memcpy(dest + done, &word, sizeof(word));
    }
  }
  for (; done < size; ++done) {
    dest[done] = src[done];
  }
}

}  // namespace

int32_t strcpy_s(char* dest, size_t destMax, const char* src) {
  if (!SizeInRange(destMax)) {
    return kErange;
  }
  if (dest == nullptr) {
    return kEinval;
  }
  if (src == nullptr) {
    dest[0] = '\0';
    return kEinvalCleared;
  }
  const size_t len = strnlen(src, destMax);
  if (len + 1 > destMax) {
    dest[0] = '\0';
    return kErangeCleared;
  }
  if (dest == src) {
    return kEok;
  }
  const uintptr_t destAddress = reinterpret_cast<uintptr_t>(dest);
  const uintptr_t srcAddress = reinterpret_cast<uintptr_t>(src);
  if (srcAddress + len + 1 <= destAddress || destAddress + len + 1 <= srcAddress) {
    if (len + 1 <= kInlineCopyLimit) {
      CopyShort(dest, src, len + 1);
    } else {
      std::memcpy(dest, src, len + 1);
    }
    return kEok;
  }
  dest[0] = '\0';
  return kEoverlapCleared;
}

int32_t strncpy_s(char* dest, size_t destMax, const char* src, size_t count) {
  if (count >= 1 && count <= kSecureMaxSize && src != nullptr && dest != nullptr &&
      SizeInRange(destMax)) {
    size_t len;
    if (count < destMax) {
      len = strnlen(src, count);
    } else {
      // No cut to make it fit: the whole source must fit.
      len = strnlen(src, destMax);
      if (len >= destMax) {
        dest[0] = '\0';
        return kErangeCleared;
      }
    }
    const uintptr_t destAddress = reinterpret_cast<uintptr_t>(dest);
    const uintptr_t srcAddress = reinterpret_cast<uintptr_t>(src);
    if (srcAddress + len < destAddress || dest == src || destAddress + len < srcAddress) {
      if (dest != src) {
        std::memcpy(dest, src, len);
      }
      dest[len] = '\0';
      return kEok;
    }
    dest[0] = '\0';
    return kEoverlapCleared;
  }
  if (!SizeInRange(destMax)) {
    return kErange;
  }
  if (dest == nullptr) {
    return kEinval;
  }
  if (src == nullptr) {
    dest[0] = '\0';
    return kEinvalCleared;
  }
  if (count > kSecureMaxSize) {
    dest[0] = '\0';
    return kErangeCleared;
  }
  // count 0: an empty copy.
  dest[0] = '\0';
  return kEok;
}

}  // namespace findsharp
