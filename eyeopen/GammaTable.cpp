// SPDX-License-Identifier: Apache-2.0
#include "eyeopen/GammaTable.h"

#include <math.h>

#include <array>

namespace findsharp {
namespace {

// 1 / 2.2f in single precision.
constexpr float kGammaExponent = 0.45454544f;

// Each depth instantiates its own static table, so asking for one depth never builds the other's.
template <int32_t Bits>
const uint8_t* TableFor() {
  constexpr int32_t kMaxCode = (1 << Bits) - 1;
  // Function-local static: built by the first caller, under the language's
  // once-only initialisation.
  static const std::array<uint8_t, kMaxCode + 1> table = [] {
    std::array<uint8_t, kMaxCode + 1> built{};
    const float reciprocal = 1.0f / static_cast<float>(kMaxCode);
    for (int32_t luma = 0; luma <= kMaxCode; ++luma) {
      built[static_cast<size_t>(luma)] = GreyFromLuma(luma, reciprocal);
    }
    return built;
  }();
  // The table has static storage, so callers may keep the pointer and must not free it.
  return table.data();
}

}  // namespace

uint8_t GreyFromLuma(int32_t luma, float reciprocalMaxCode) {
  // Multiplying by the reciprocal can round differently from dividing by the maximum code, and the
  // truncation below can turn that into another grey.
  const float level = static_cast<float>(luma) * reciprocalMaxCode;
  const float grey = ::powf(level, kGammaExponent) * 255.0f;
  // Luma 512 of 1023 gives about 0.73 * 255 = 186.2, stored as 186.
  return static_cast<uint8_t>(static_cast<int32_t>(grey) & 0xFF);
}

const uint8_t* GammaTable(int32_t bits) {
  switch (bits) {
    case 10:
      return TableFor<10>();
    case 12:
      return TableFor<12>();
    default:
      return nullptr;
  }
}

}  // namespace findsharp
