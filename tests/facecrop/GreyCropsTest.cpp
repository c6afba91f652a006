// SPDX-License-Identifier: Apache-2.0
// The handle's grey crop buffer: zero-filled slots for each frame, the
// storage kept while no frame has more faces than the buffer holds.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "eyeopen/FaceCrop.h"
#include "eyeopen/GreyCrops.h"

namespace findsharp {
namespace {

bool Zero(const uint8_t* bytes, size_t count) {
  return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

TEST(GreyCropsTest, EachFrameGetsZeroedSlotsInTheSameStorage) {
  GreyCrops crops;
  const size_t slot = static_cast<size_t>(kCropBytes);
  uint8_t* first = crops.Prepare(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(crops.Slots(), 3u);
  EXPECT_TRUE(Zero(first, 3 * slot));
  std::memset(first, 0xA5, 3 * slot);  // the frame's crops

  // Fewer faces: the same storage, the slots asked for cleared.
  uint8_t* second = crops.Prepare(2);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(Zero(second, 2 * slot));
  std::memset(second, 0x5A, 2 * slot);
  EXPECT_EQ(crops.Prepare(3), first);
  EXPECT_TRUE(Zero(first, 3 * slot)) << "the third slot still held the first frame's crop";

  // More faces than ever: a larger buffer, all of it zero.
  uint8_t* grown = crops.Prepare(5);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(crops.Slots(), 5u);
  EXPECT_TRUE(Zero(grown, 5 * slot));
}

TEST(GreyCropsTest, NoFaceStillGetsOneSlot) {
  GreyCrops crops;
  uint8_t* bytes = crops.Prepare(0);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(crops.Slots(), 1u);
  EXPECT_EQ(crops.Prepare(-4), bytes);
}

}  // namespace
}  // namespace findsharp
