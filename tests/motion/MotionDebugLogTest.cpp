// SPDX-License-Identifier: Apache-2.0
// The motion steps' DEBUG lines; this executable runs with the debug-log
// switch on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MotionTestFrame.h"
#include "diag/DebugSwitches.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::Format;
using test::LoggedMessages;
using test::MotionFrame;
using test::Sample;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs single motion steps on a 320 x 320 frame and compares the captured log with the exact
// expected text. The constructor fills the frame with two gyro samples and one OIS sample, and
// SetUp empties the log before each body runs. ElementsAre matches the whole list in order, so an
// extra, missing or reordered line fails as surely as a wrong number.
class MotionDebugLogTest : public testing::Test {
 protected:
  MotionDebugLogTest() : frame(320, 320) {
    frame.gyro = {Sample(1000, 0.5f, 0.25f, 0.125f), Sample(2000, 0.5f, 0.25f, 0.125f)};
    // These values are exact in binary, so the six decimals that the record test expects involve
    // no rounding.
    frame.ois = {Sample(1000, 1.5f, -2.5f, 3.25f)};
  }
  void SetUp() override {
    FINDSHARP_REQUIRE_SWITCH(debuglogEnable, true);
    test::ClearLog();
  }

  test::Cores cores;
  MotionFrame frame;
};

TEST_F(MotionDebugLogTest, CheckReportsTheOisRecord) {
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), nullptr, 2), 0);
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), frame.Ois(), 2), 0);
  // C libraries print a null %p differently, so the expected text is formatted from a null pointer
  // here instead of being spelled out.
  EXPECT_THAT(LoggedMessages(),
              ElementsAre(Format("D CheckDataPraError: imageInfo para check :oisInfo[%p] is "
                                 "null,need to judge if there are ois driver",
                                 static_cast<void*>(nullptr)),
                          "D CheckDataPraError: imageInfo para check : oisInfo->data->x[0]= "
                          "1.500000,oisInfo->data->y[0]=-2.500000,oisInfo->data->z[0]=3.250000"));
}

TEST_F(MotionDebugLogTest, OisRecordWithoutSamplesHasNoSampleToPrint) {
  OisInfo* ois = frame.Ois();
  // Either a zero count or a missing array must suppress the line: first the array is there with
  // num 0, then num is 3 with no array behind it.
  ois->num = 0;
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), ois, 2), 0);
  OisInfo noArray{};
  noArray.num = 3;
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), &noArray, 2), 0);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(MotionDebugLogTest, IntegrationReportsTheSampleCount) {
  GyroInfo* gyro = frame.Gyro();
  EXPECT_EQ(cores.GyroDataProcess(gyro), 0);
  // A negative count is still a success, and the line shows it unchanged.
  gyro->num = -4;
  EXPECT_EQ(cores.GyroDataProcess(gyro), 0);
  EXPECT_THAT(LoggedMessages(), ElementsAre("D GyroDataProcess: gyroInfo->num=2",
                                            "D GyroDataProcess: gyroInfo->num=-4"));
}

TEST_F(MotionDebugLogTest, ScoreReportsTheSkippedCellsAndTheMean) {
  // rows = cols = 1: cell 0 moves by a lens shift of (3, 4), cell 1 has no
  // gyro coverage, cells 2 and 3 have gyro but no OIS coverage.
  ASSERT_EQ(cores.MalloAllBuf(1, 1), 0);
  // Equal non-zero start and end angles mark a cell as sampled without rotating it.
  for (size_t cell : {0, 2, 3}) {
    cores.Grid().Plane(kGyroStartX)[cell] = 1.0;
    cores.Grid().Plane(kGyroEndX)[cell] = 1.0;
  }
  cores.Grid().Plane(kOisStartX)[0] = 2.0;
  cores.Grid().Plane(kOisStartY)[0] = 3.0;
  cores.Grid().Plane(kOisEndX)[0] = 5.0;
  cores.Grid().Plane(kOisEndY)[0] = 7.0;
  double avgm = 0.0;
  // The lens shift is (5 - 2, 7 - 3), of length 5. The mean divides by rows + 1 = 2 bands, giving
  // 2.5, although only one band moved.
  EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, 1, 1, 2, 1296.0), 0);
  EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, 1, 1, 1, 1296.0), 0);
  EXPECT_THAT(LoggedMessages(),
              ElementsAre("D CalGyroOisAvg: count = 2, gyro_grid_invalid=1 , ois_grid_invalid=2",
                          "D CalGyroOisAvg: count = 2, summ=5.000000 , imageInfo->frameNo=7, "
                          "avgm=summ/count=2.500000",
                          // Single-axis OIS data: every covered cell is rejected.
                          "D CalGyroOisAvg: count = 2, gyro_grid_invalid=1 , ois_grid_invalid=3",
                          "D CalGyroOisAvg: count = 2, summ=0.000000 , imageInfo->frameNo=7, "
                          "avgm=summ/count=0.000000"));
}

TEST_F(MotionDebugLogTest, NegativeBandCountStillReportsZeroCounts) {
  double avgm = 5.0;
  // Here rows + 1 is 0, so there is nothing to divide by: the mean is reported as 0, and the error
  // precedes both debug lines.
  EXPECT_EQ(cores.CalGyroOisAvg(&frame.image, &avgm, -1, 4, 0, 1296.0), 0);
  EXPECT_THAT(LoggedMessages(),
              ElementsAre("E CalGyroOisAvg: Error caiyang is fail count = 0, summ=0.000000 , "
                          "imageInfo->frameNo=7, avgm=summ/count=0.000000",
                          "D CalGyroOisAvg: count = 0, gyro_grid_invalid=0 , ois_grid_invalid=0",
                          "D CalGyroOisAvg: count = 0, summ=0.000000 , imageInfo->frameNo=7, "
                          "avgm=summ/count=0.000000"));
}

}  // namespace
}  // namespace findsharp
