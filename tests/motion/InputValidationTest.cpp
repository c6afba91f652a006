// SPDX-License-Identifier: Apache-2.0
#include <cmath>
#include <cstring>
#include <limits>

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

// The boundary itself still counts as a reading; the next float below it does not.
constexpr float kEpsilon = 1.1920929e-07f;  // 2^-23
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Holds a frame that passes the check, so each test spoils one thing and can pin a failure on it.
// Googletest builds a new fixture for each test, so edits to the frame don't carry over from one
// test to the next; inside a test's loop they do.
class InputValidationTest : public testing::Test {
 protected:
  InputValidationTest() : frame(4000, 3000) {
    // Five samples at 1000, 1100, 1200, 1300 and 1400, each component far above kEpsilon.
    for (int i = 0; i < 5; ++i) {
      frame.gyro.push_back(Sample(1000 + 100 * i, 0.01f, -0.02f, 0.03f));
    }
    frame.ois.push_back(Sample(1000, 1.0f, 2.0f, 3.0f));
  }
  // Runs after the members are constructed, so lines logged during construction don't reach the
  // exact log expectations.
  void SetUp() override { test::ClearLog(); }

  int32_t Check(int32_t framesNum = 4) {
    return cores.CheckDataPraError(&frame.image, frame.Gyro(), frame.Ois(), framesNum);
  }

  test::Cores cores;
  MotionFrame frame;
};

TEST_F(InputValidationTest, BurstSizeMustLieBetweenOneAndTen) {
  struct Case {
    int32_t framesNum;
    bool passes;
  };
  // Both ends of the range and their outer neighbours: 1 and 10 pass, 0 and 11 fail.
  const Case cases[] = {
      {1, true},
      {10, true},
      {2, true},
      {0, false},
      {11, false},
      {-1, false},
      {std::numeric_limits<int32_t>::min(), false},
      {std::numeric_limits<int32_t>::max(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesNum);
    test::ClearLog();
    if (c.passes) {
      EXPECT_EQ(Check(c.framesNum), 0);
      EXPECT_THAT(LoggedMessages(), IsEmpty());
    } else {
      EXPECT_EQ(Check(c.framesNum), kGeneralFailure);
      // ElementsAre wants exactly one line. A bad burst size shares its message with a missing
      // record, so the text ends in "is  null" although both printed pointers are set.
      EXPECT_THAT(LoggedMessages(),
                  ElementsAre(Format("E CheckDataPraError: imageInfo para check :imageInfo[%p] , "
                                     "gyroInfo[%p] , framesNum = %d is  null",
                                     static_cast<void*>(&frame.image),
                                     static_cast<void*>(&frame.gyroInfo), c.framesNum)));
    }
  }
}

TEST_F(InputValidationTest, MissingRecordsFailWithBothPointersPrinted) {
  // A burst size of 3 is valid, so only the null pointer can cause the failure.
  EXPECT_EQ(cores.CheckDataPraError(nullptr, frame.Gyro(), frame.Ois(), 3), kGeneralFailure);
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, nullptr, frame.Ois(), 3), kGeneralFailure);
  // The log isn't cleared between the two calls, so their lines must appear in call order.
  EXPECT_THAT(LoggedMessages(),
              ElementsAre(Format("E CheckDataPraError: imageInfo para check :imageInfo[%p] , "
                                 "gyroInfo[%p] , framesNum = 3 is  null",
                                 static_cast<void*>(nullptr), static_cast<void*>(&frame.gyroInfo)),
                          Format("E CheckDataPraError: imageInfo para check :imageInfo[%p] , "
                                 "gyroInfo[%p] , framesNum = 3 is  null",
                                 static_cast<void*>(&frame.image), static_cast<void*>(nullptr))));
}

TEST_F(InputValidationTest, ImageSizeNeedsAPixelEachWayAndPrintsWidthFirst) {
  struct Case {
    int32_t width;
    int32_t height;
    bool passes;
  };
  // Each failing size has just one bad side, which shows that width and height are tested
  // separately.
  const Case cases[] = {
      {1, 1, true},     {4000, 3000, true}, {4000, 0, false},
      {0, 3000, false}, {-5, 3000, false},  {4000, std::numeric_limits<int32_t>::min(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    test::ClearLog();
    frame.image.imageW = c.width;
    frame.image.imageH = c.height;
    if (c.passes) {
      EXPECT_EQ(Check(), 0);
      EXPECT_THAT(LoggedMessages(), IsEmpty());
    } else {
      EXPECT_EQ(Check(), kGeneralFailure);
      EXPECT_THAT(LoggedMessages(), ElementsAre(Format("E CheckDataPraError: image info error w h "
                                                       "(%d %d)",
                                                       c.width, c.height)));
    }
  }
}

TEST_F(InputValidationTest, AZeroGyroSampleAnywhereFailsTheFrame) {
  for (size_t position = 0; position < frame.gyro.size(); ++position) {
    SCOPED_TRACE(position);
    test::ClearLog();
    const SensorSample saved = frame.gyro[position];
    // 1e-8 lies below 2^-23 (about 1.19e-7), so the sample counts as zero without being exactly
    // zero. It prints as 0.000000 at six decimals, while -0.0f keeps its sign in the message.
    frame.gyro[position] = Sample(saved.timestampUs, 1e-8f, -0.0f, 0.0f);
    EXPECT_EQ(Check(), kGeneralFailure);
    // The message holds a literal "[i]", not the index, so only the trace above tells which
    // position failed.
    EXPECT_THAT(LoggedMessages(),
                ElementsAre("E CheckDataPraError: imageInfo para check gyroInfo->data[i].x="
                            "0.000000,gyroInfo->data[i].y=-0.000000,gyroInfo->data[i].z "
                            "=0.000000 is zero"));
    // Without this the earlier zero samples would stay in the array, and later rounds would no
    // longer prove that their own position is examined.
    frame.gyro[position] = saved;
  }
}

TEST_F(InputValidationTest, OneComponentAtTheEpsilonMakesASampleCount) {
  struct Case {
    float x, y, z;
    bool passes;
  };
  // The largest float under the threshold. Three such components fail together although their
  // magnitudes add up to about 3.6e-7, so each component is held against the threshold by itself.
  const float below = std::nextafter(kEpsilon, 0.0f);
  const Case cases[] = {
      {kEpsilon, 0.0f, 0.0f, true},
      {0.0f, -kEpsilon, 0.0f, true},
      {0.0f, 0.0f, kEpsilon, true},
      {0.0f, kInf, 0.0f, true},
      {below, -below, below, false},
      // Not-a-number is no reading.
      {kNaN, 0.0f, 0.0f, false},
      {kNaN, kNaN, -kNaN, false},
      {kNaN, 0.0f, -kEpsilon, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    // The other four samples are valid, so the result depends on this one.
    frame.gyro[2] = Sample(1200, c.x, c.y, c.z);
    EXPECT_EQ(Check(), c.passes ? 0 : kGeneralFailure);
  }
}

TEST_F(InputValidationTest, OnlyTheAnnouncedSamplesAreExamined) {
  // The array holds a zero sample past the count: it is not the caller's.
  frame.gyro.push_back(Sample(2000, 0.0f, 0.0f, 0.0f));
  // Six samples are now in the vector; taking one off the count leaves indices 0 to 4 announced
  // and the zero sample at index 5 outside.
  GyroInfo* gyro = frame.Gyro();
  gyro->num -= 1;
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, gyro, frame.Ois(), 4), 0);
  // A negative count skips the sample rule altogether.
  gyro->num = -3;
  // Assigning to an element doesn't reallocate the vector, so a pointer into its storage stays
  // valid.
  frame.gyro[0] = Sample(1000, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, gyro, frame.Ois(), 4), 0);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(InputValidationTest, MissingGyroArrayFailsOnlyWhenSamplesAreAnnounced) {
  struct Case {
    int32_t num;
    int32_t result;
  };
  // With nothing announced, a null array still passes; one announced sample is enough to fail it.
  const Case cases[] = {{0, 0}, {-1, 0}, {1, kGeneralFailure}, {5000, kGeneralFailure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    test::ClearLog();
    GyroInfo gyro{};
    gyro.data = nullptr;
    gyro.num = c.num;
    EXPECT_EQ(cores.CheckDataPraError(&frame.image, &gyro, frame.Ois(), 4), c.result);
    // The error line is logged in all four cases, even where the result is 0, so a logged error
    // doesn't by itself mean a rejected frame.
    EXPECT_THAT(LoggedMessages(), ElementsAre("E CheckDataPraError: pGyroInfo->data is null"));
  }
}

TEST_F(InputValidationTest, OisRecordNeverFailsTheFrame) {
  OisInfo noSamples{};
  OisInfo emptyArray{};
  // An all-zero sample would fail the frame if it were an announced gyro sample.
  SensorSample unusedSlot = Sample(0, 0.0f, 0.0f, 0.0f);
  emptyArray.data = &unusedSlot;
  emptyArray.num = 0;
  const OisInfo* records[] = {nullptr, &noSamples, &emptyArray, frame.Ois()};
  for (const OisInfo* ois : records) {
    EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), ois, 4), 0);
  }
}

TEST_F(InputValidationTest, OisLinesNeedTheDebugLogSwitch) {
  // The empty log expected below holds only with this switch off.
  FINDSHARP_REQUIRE_SWITCH(debuglogEnable, false);
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), nullptr, 4), 0);
  EXPECT_EQ(cores.CheckDataPraError(&frame.image, frame.Gyro(), frame.Ois(), 4), 0);
  EXPECT_THAT(LoggedMessages(), IsEmpty());
}

TEST_F(InputValidationTest, CheckLeavesTheRecordsAsTheyWere) {
  // Copies with their own storage, taken before the check, so a write through the record pointers
  // can't alter them too.
  std::vector<SensorSample> gyroBefore = frame.gyro;
  std::vector<SensorSample> oisBefore = frame.ois;
  ImageInfo imageBefore = frame.image;
  ASSERT_EQ(Check(), 0);
  // Comparing bytes also catches changes that == would miss, such as 0.0 turning into -0.0.
  EXPECT_EQ(
      std::memcmp(gyroBefore.data(), frame.gyro.data(), gyroBefore.size() * sizeof(SensorSample)),
      0);
  EXPECT_EQ(
      std::memcmp(oisBefore.data(), frame.ois.data(), oisBefore.size() * sizeof(SensorSample)), 0);
  EXPECT_EQ(std::memcmp(&imageBefore, &frame.image, sizeof(ImageInfo)), 0);
}

}  // namespace
}  // namespace findsharp
