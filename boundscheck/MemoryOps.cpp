// SPDX-License-Identifier: Apache-2.0
// Bounds-checked fill and copy.
#include <cstdint>
#include <cstring>

#include "boundscheck/BoundsChecked.h"

namespace findsharp {
namespace {

using FillFunction = void* (*)(void*, int, size_t);

// A fill of memory that is about to be released looks dead to the optimiser;
// reading the routine from a volatile location keeps every fill in place.
FillFunction volatile const gFill = &std::memset;

bool SizeInRange(size_t destMax) { return destMax != 0 && destMax <= kSecureMaxSize; }

}  // namespace

int32_t memset_s(void* dest, size_t destMax, int fill, size_t count) {
  if (dest != nullptr && destMax <= kSecureMaxSize && count <= destMax) {
    FillFunction fillFunction = gFill;
    fillFunction(dest, static_cast<int>(static_cast<unsigned char>(fill)), count);
    return kEok;
  }
  if (!SizeInRange(destMax)) {
    return kErange;
  }
  if (dest == nullptr) {
    return kEinval;
  }
  // count is above destMax: fill what there is.
  FillFunction fillFunction = gFill;
  fillFunction(dest, static_cast<int>(static_cast<unsigned char>(fill)), destMax);
  return kErangeCleared;
}

int32_t memcpy_s(void* dest, size_t destMax, const void* src, size_t count) {
  const uintptr_t destAddress = reinterpret_cast<uintptr_t>(dest);
  const uintptr_t srcAddress = reinterpret_cast<uintptr_t>(src);
  if (count >= 1 && destMax <= kSecureMaxSize && src != nullptr && dest != nullptr &&
      count <= destMax &&
      ((srcAddress < destAddress && srcAddress + count <= destAddress) ||
       (destAddress < srcAddress && destAddress + count <= srcAddress))) {
    std::memcpy(dest, src, count);
    return kEok;
  }
  if (!SizeInRange(destMax)) {
    return kErange;
  }
  if (dest == nullptr) {
    return kEinval;
  }
  if (src == nullptr) {
    std::memset(dest, 0, destMax);
    return kEinvalCleared;
  }
  if (count > destMax) {
    std::memset(dest, 0, destMax);
    return kErangeCleared;
  }
  if ((srcAddress < destAddress && srcAddress + count > destAddress) ||
      (destAddress < srcAddress && destAddress + count > srcAddress)) {
    std::memset(dest, 0, destMax);
    return kEoverlapCleared;
  }
  // count 0, or source and destination are the same bytes.
  return kEok;
}

}  // namespace findsharp
