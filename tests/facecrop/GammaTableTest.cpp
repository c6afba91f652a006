// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "support/PackedFrame.h"
#include "eyeopen/GammaTable.h"

namespace findsharp {
namespace {

// The table replaces a powf per output pixel: it must give the same byte for
// every code the sampling can produce.
TEST(GammaTableTest, EveryCodeMatchesThePowerCurve) {
  for (int32_t bits : {10, 12}) {
    const uint8_t* table = GammaTable(bits);
    ASSERT_NE(table, nullptr) << bits;
    const int32_t maxCode = (1 << bits) - 1;
    for (int32_t luma = 0; luma <= maxCode; ++luma) {
      ASSERT_EQ(table[luma], test::ExpectedGrey(luma, bits)) << bits << "-bit code " << luma;
    }
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[maxCode], 255);
  }
}

TEST(GammaTableTest, OnlyTenAndTwelveBitsHaveATable) {
  for (int32_t bits : {0, 8, 11, 14, 16, -10}) EXPECT_EQ(GammaTable(bits), nullptr) << bits;
}

}  // namespace
}  // namespace findsharp
