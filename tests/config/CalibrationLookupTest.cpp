// SPDX-License-Identifier: Apache-2.0
// The calibration lookup and the tuning step without a handle: what a tool
// asks for a camera.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/TuningCache.h"
#include "diag/ResultCodes.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

// The defaults, written out: 0.3, -0.4, -1320 us, -161 us, 1296 px, 160, 160, mode 0.
constexpr CalibrationValues kDefaults = {0.3f, -0.4f, -1320.0f, -161.0f, 1296.0f, 160, 160, 0};

// Compares bytes, so 0.0 and -0.0 count as different, and any padding in the struct would take
// part.
bool Same(const CalibrationValues& a, const CalibrationValues& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class CalibrationLookupTest : public testing::Test {
 protected:
  // Runs anew before each test. Only entries 0 and 3 exist, so a lookup for the front camera has
  // to step over two missing entries. If loading fails, the assertion keeps the test body from
  // running.
  void SetUp() override {
    test::TuningEntry rear;
    rear.deviceType = 1.0f;
    rear.cameraID = 2.0f;
    rear.gainX = 0.75f;
    rear.gainY = -0.25f;
    rear.oisOffset = -900.0f;
    rear.gyroOffset = -50.0f;
    rear.focal = 1500.0f;
    rear.cell = 120;
    rear.oisMode = 2;
    rear.device = "sensor";
    // The front entry differs from the rear one in its flag and mGainX alone, so a gain of 0.125
    // proves that entry 3 was chosen.
    test::TuningEntry front = rear;
    front.frontFlag = 1.0f;
    front.gainX = 0.125f;
    path_ =
        folder_.Write("tuning.xml", test::TuningXml({{0, rear.Text()}, {3, front.Text()}}, "1.5"));
    ASSERT_NE(cache_.Load(path_.c_str()), nullptr);
  }

  static ImageInfo Camera(float deviceType, float frontFlag, float cameraId) {
    ImageInfo image{};
    image.deviceType = deviceType;
    image.frontFlag = frontFlag;
    image.cameraID = cameraId;
    return image;
  }

  test::TuningFolder folder_{"calibration_lookup"};
  std::string path_;
  TuningCache cache_;
};

TEST_F(CalibrationLookupTest, EachCameraGetsItsEntryOrTheDefaults) {
  const CalibrationValues rear = {0.75f, -0.25f, -900.0f, -50.0f, 1500.0f, 120, 120, 2};
  CalibrationValues front = rear;
  front.mGainX = 0.125f;
  // Camera 2.9 still finds the entry with camera 2, so the fraction doesn't count. "sensor_gyro"
  // matches through its first six characters, while "sensei" departs at the fifth.
  const struct {
    const char* name;
    ImageInfo image;
    const char* device;
    int32_t entry;
    CalibrationValues calibration;
  } cases[] = {
      {"rear", Camera(1, 0, 2), "sensor_gyro", 0, rear},
      {"front", Camera(1, 1, 2.9f), "sensor", 3, front},
      {"another camera", Camera(1, 0, 3), "sensor", -1, kDefaults},
      {"another device", Camera(1, 0, 2), "sensei", -1, kDefaults},
      {"no device name", Camera(1, 0, 2), nullptr, -1, kDefaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CalibrationLookup lookup =
        LookUpCalibration(cache_.Document(), &c.image, c.device, kCalibrationEntryCount);
    // Finding no entry is an ordinary outcome: the result stays 0, entry is -1 and the defaults
    // are returned.
    EXPECT_EQ(lookup.result, 0);
    EXPECT_EQ(lookup.entry, c.entry);
    EXPECT_TRUE(Same(lookup.calibration, c.calibration));
    // The scan stops at its match and counts missing entries as read: entry 0 gives 1, entry 3
    // gives 4, and no match gives the full count.
    EXPECT_EQ(lookup.entriesRead, c.entry >= 0 ? c.entry + 1 : kCalibrationEntryCount);
  }
  EXPECT_EQ(LookUpLamda(cache_.Document()), 1.5f);
}

TEST_F(CalibrationLookupTest, AScanOfNoEntriesReadsNothing) {
  // This camera would match entry 0, so -1 can come only from the limit of 0.
  const ImageInfo image = Camera(1, 0, 2);
  const CalibrationLookup lookup = LookUpCalibration(cache_.Document(), &image, "sensor", 0);
  EXPECT_EQ(lookup.result, 0);
  EXPECT_EQ(lookup.entry, -1);
  EXPECT_EQ(lookup.entriesRead, 0);
}

TEST_F(CalibrationLookupTest, TheTuningStepSetsTheValuesOrLeavesThemOnFailure) {
  const ImageInfo image = Camera(1, 1, 2);
  GyroInfo gyro{};
  gyro.deviceName = "sensor";
  // Starts from values the file doesn't hold for this camera, so 0.125 and 1.5 below must have
  // been written by the call.
  TuningValues values{kDefaults, 0.0f};
  ASSERT_EQ(TuneFrame(cache_, path_.c_str(), &image, &gyro, kCalibrationEntryCount, &values), 0);
  EXPECT_EQ(values.calibration.mGainX, 0.125f);
  EXPECT_EQ(values.lamda, 1.5f);

  // 9.0 is neither the file's value nor zero, so a reset would show as well as an overwrite. The
  // cache already loaded a good document, and the missing path must fail rather than fall back on
  // it.
  TuningValues untouched{kDefaults, 9.0f};
  const std::string missing = folder_.PathOf("missing.xml");
  EXPECT_EQ(TuneFrame(cache_, missing.c_str(), &image, &gyro, kCalibrationEntryCount, &untouched),
            kNoFrame);
  EXPECT_TRUE(Same(untouched.calibration, kDefaults));
  EXPECT_EQ(untouched.lamda, 9.0f);
}

}  // namespace
}  // namespace findsharp
