// SPDX-License-Identifier: Apache-2.0
// The gamma step of the grey crops: a luma code 0..maxCode mapped to 8-bit
// grey through a 1/2.2 power curve.
#pragma once

#include <cstdint>

namespace findsharp {

// powf(luma * reciprocalMaxCode, 1 / 2.2f) * 255 in single precision,
// truncated, low 8 bits. The definition the tables are built from.
uint8_t GreyFromLuma(int32_t luma, float reciprocalMaxCode);

// Entry v is GreyFromLuma(v, 1.0f / maxCode) for v from 0 to maxCode =
// 2^bits - 1. Only 10 and 12 bits have a table; other depths give nullptr.
// Built once per depth, on first use; safe against concurrent first use.
const uint8_t* GammaTable(int32_t bits);

}  // namespace findsharp
