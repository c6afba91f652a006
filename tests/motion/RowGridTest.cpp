// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "motion/RowGrid.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

TEST(GridCountTest, TruncatesTowardZeroWithoutTrapping) {
  struct Case {
    int32_t size;
    int32_t cellSize;
    int32_t count;
  };
  const Case cases[] = {
      {3000, 160, 18},        {4000, 160, 25},         {159, 160, 0},
      {-319, 160, -1},        {319, -160, -1},         {3000, 0, 0},
      {kIntMin, -1, kIntMin}, {kIntMax, -1, -kIntMax}, {kIntMin, 1, kIntMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridCount(c.size, c.cellSize), c.count) << c.size << " / " << c.cellSize;
  }
}

class RowGridTest : public testing::Test {
 protected:
  void SetUp() override { test::ClearLog(); }

  double* const* Planes() {
    planes[0] = cores.Grid().Plane(kGyroStartX);
    planes[1] = cores.Grid().Plane(kGyroStartY);
    planes[2] = cores.Grid().Plane(kGyroStartZ);
    planes[3] = cores.Grid().Plane(kGyroEndX);
    planes[4] = cores.Grid().Plane(kGyroEndY);
    planes[5] = cores.Grid().Plane(kGyroEndZ);
    planes[6] = cores.Grid().Plane(kOisStartX);
    planes[7] = cores.Grid().Plane(kOisStartY);
    planes[8] = cores.Grid().Plane(kOisStartZ);
    planes[9] = cores.Grid().Plane(kOisEndX);
    planes[10] = cores.Grid().Plane(kOisEndY);
    planes[11] = cores.Grid().Plane(kOisEndZ);
    return planes;
  }

  // Writes every cell of a rows x cols grid (the sanitizer catches an
  // overrun) and checks that the planes follow each other without overlap.
  void FillAndCheckLayout(int32_t rows, int32_t cols, double value) {
    const size_t cells = static_cast<size_t>(rows + 1) * static_cast<size_t>(cols + 1);
    double* const* plane = Planes();
    for (int k = 0; k < kRowGridPlanes; ++k) {
      ASSERT_EQ(plane[k], cores.Grid().Plane(kGyroStartX) + k * cores.Grid().PlaneCells());
      for (size_t cell = 0; cell < cells; ++cell) {
        plane[k][cell] = value + k;
      }
    }
    for (int k = 0; k < kRowGridPlanes; ++k) {
      EXPECT_EQ(plane[k][0], value + k);
      EXPECT_EQ(plane[k][cells - 1], value + k);
    }
  }

  bool AllClear() const {
    const size_t total = kRowGridPlanes * cores.Grid().PlaneCells();
    for (size_t i = 0; i < total; ++i) {
      if (cores.Grid().Plane(kGyroStartX)[i] != 0.0) return false;
    }
    return true;
  }

  // Whether every cell of a rows x cols frame is 0 in every plane.
  bool FrameClear(int32_t rows, int32_t cols) const {
    const size_t cells = static_cast<size_t>(rows + 1) * static_cast<size_t>(cols + 1);
    for (int k = 0; k < kRowGridPlanes; ++k) {
      const double* plane = cores.Grid().Plane(kGyroStartX) + k * cores.Grid().PlaneCells();
      for (size_t cell = 0; cell < cells; ++cell) {
        if (plane[cell] != 0.0) return false;
      }
    }
    return true;
  }

  test::Cores cores;
  mutable double* planes[kRowGridPlanes] = {};
};

TEST_F(RowGridTest, FirstFrameAllocatesTwelveClearedPlanesOfItsCells) {
  ASSERT_EQ(cores.MalloAllBuf(18, 25), 0);
  EXPECT_TRUE(cores.Grid().Ready());
  EXPECT_EQ(cores.Grid().PlaneCells(), 19u * 26u);
  EXPECT_TRUE(AllClear());
  FillAndCheckLayout(18, 25, 1.5);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(RowGridTest, LaterFramesClearTheirCellsAndReuseOrGrowTheBlock) {
  ASSERT_EQ(cores.MalloAllBuf(4, 4), 0);
  const double* first = cores.Grid().Plane(kGyroStartX);
  FillAndCheckLayout(4, 4, 3.0);

  // A frame that fits keeps the block and its layout, and its cells start
  // cleared; the cells it does not use are left as they are.
  ASSERT_EQ(cores.MalloAllBuf(2, 3), 0);
  EXPECT_EQ(cores.Grid().Plane(kGyroStartX), first);
  EXPECT_EQ(cores.Grid().PlaneCells(), 25u);
  EXPECT_TRUE(FrameClear(2, 3));
  EXPECT_EQ(cores.Grid().Plane(kGyroStartX)[12], 3.0);
  EXPECT_EQ(cores.Grid().Plane(kOisEndZ)[24], 3.0 + 11);
  FillAndCheckLayout(2, 3, 4.0);

  // Fewer cells in another shape: still fits.
  ASSERT_EQ(cores.MalloAllBuf(1, 11), 0);
  EXPECT_EQ(cores.Grid().Plane(kGyroStartX), first);
  FillAndCheckLayout(1, 11, 6.0);

  // A frame with more cells gets a block of its own size, never an overrun.
  ASSERT_EQ(cores.MalloAllBuf(18, 25), 0);
  EXPECT_EQ(cores.Grid().PlaneCells(), 19u * 26u);
  EXPECT_TRUE(AllClear());
  FillAndCheckLayout(18, 25, 5.0);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(RowGridTest, OneHugeFrameIsGivenBackAfterARunOfSmallOnes) {
  ASSERT_EQ(cores.MalloAllBuf(999, 99), 0);  // 100,000 cells a plane
  ASSERT_EQ(cores.Grid().PlaneCells(), 100000u);
  // Frames that need a quarter of the block or more keep it.
  for (int frame = 0; frame < 20; ++frame) {
    ASSERT_EQ(cores.MalloAllBuf(249, 99), 0);
  }
  EXPECT_EQ(cores.Grid().PlaneCells(), 100000u);
  // A run of small frames, broken once by a larger one, then unbroken: only
  // the unbroken run of RowGrid::kShrinkAfterFrames gives the block back.
  for (int frame = 0; frame < RowGrid::kShrinkAfterFrames - 1; ++frame) {
    ASSERT_EQ(cores.MalloAllBuf(18, 25), 0);
  }
  ASSERT_EQ(cores.MalloAllBuf(499, 99), 0);
  for (int frame = 0; frame < RowGrid::kShrinkAfterFrames - 1; ++frame) {
    ASSERT_EQ(cores.MalloAllBuf(18, 25), 0);
    ASSERT_EQ(cores.Grid().PlaneCells(), 100000u) << frame;
  }
  FillAndCheckLayout(18, 25, 2.0);
  ASSERT_EQ(cores.MalloAllBuf(18, 25), 0);
  EXPECT_EQ(cores.Grid().PlaneCells(), 19u * 26u);
  EXPECT_TRUE(AllClear());
  FillAndCheckLayout(18, 25, 7.0);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(RowGridTest, SizesWithoutCellsFailWithoutAllocating) {
  struct Case {
    int32_t rows;
    int32_t cols;
  };
  const Case cases[] = {
      {0, 25},        {18, 0},  {0, 0},
      {-1, 25},       {18, -2}, {65536, 65536},  // the 32-bit product wraps to 0
      {50000, 50000},                            // and here to a negative value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    test::ClearLog();
    EXPECT_EQ(cores.MalloAllBuf(c.rows, c.cols), kGeneralFailure);
    EXPECT_FALSE(cores.Grid().Ready());
    EXPECT_EQ(cores.Grid().Plane(kGyroStartX), nullptr);
    EXPECT_THAT(LoggedMessages(), ElementsAre("E MalloAllBuf: mRowGridEndOISZZ memset_s error"));
  }
}

TEST_F(RowGridTest, BothCountsNegativeSucceedsWithoutAGrid) {
  EXPECT_EQ(cores.MalloAllBuf(-2, -3), 0);
  EXPECT_EQ(cores.MalloAllBuf(kIntMin + 1, -1), 0);
  EXPECT_FALSE(cores.Grid().Ready());
  EXPECT_EQ(cores.Grid().Plane(kGyroStartX), nullptr);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(RowGridTest, GridTooLargeToClearIsRefusedBeforeAllocation) {
  // 100001 x 50001 cells: the wrapped 32-bit product is positive, but the
  // twelve planes would be far above what the bounds-checked fill clears.
  EXPECT_EQ(cores.MalloAllBuf(100000, 50000), kGeneralFailure);
  // Just past the limit: (rows + 1) x 2 cells of 96 bytes exceed 2^31 - 1.
  const int32_t rows = static_cast<int32_t>(kMaxRowGridPlaneCells / 2);
  EXPECT_EQ(cores.MalloAllBuf(rows, 1), kGeneralFailure);
  EXPECT_FALSE(cores.Grid().Ready());
  EXPECT_THAT(LoggedMessages(), ElementsAre("E MalloAllBuf: mRowGridEndOISZZ memset_s error",
                                            "E MalloAllBuf: mRowGridEndOISZZ memset_s error"));
}

TEST_F(RowGridTest, NegativePlaneSizeBehindAPositiveProduct) {
  // -3 x 1431655765 wraps to +1: no block of a negative size exists.
  EXPECT_EQ(cores.MalloAllBuf(-3, 1431655765), kGeneralFailure);
  EXPECT_THAT(LoggedMessages(), ElementsAre("E MalloAllBuf: mRowGridData malloc failed"));
  EXPECT_FALSE(cores.Grid().Ready());

  // With a block already held there is nothing to allocate: it is cleared
  // and kept, and the later steps touch no cell of a negative count.
  test::ClearLog();
  ASSERT_EQ(cores.MalloAllBuf(2, 2), 0);
  cores.Grid().Plane(kGyroStartX)[0] = 1.0;
  EXPECT_EQ(cores.MalloAllBuf(1431655765, -3), 0);
  EXPECT_EQ(cores.Grid().PlaneCells(), 9u);
  EXPECT_TRUE(AllClear());
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

}  // namespace
}  // namespace findsharp
