// SPDX-License-Identifier: Apache-2.0
// NaNs the library writes back to the caller have one bit pattern on every
// machine, whichever NaN the processor made or passed on.
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/Cores.h"

namespace findsharp {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kPortableNanBits = 0x7FC00000u;

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

TEST(PortableNanTest, IntegratedAnglesThatBecomeNanHaveOnePattern) {
  // infinity x 0 s is an invalid operation: the processor makes the NaN.
  // Negative NaNs with payloads in the rates are passed on by the hardware.
  std::vector<SensorSample> samples = {
      {1000, kInf, FromBits(0xFFC01234u), -kInf},
      {1000, 1.0f, 2.0f, 3.0f},
      {2000, 1.0f, 2.0f, 3.0f},
  };
  GyroInfo gyro = {"sensor", samples.data(), static_cast<int32_t>(samples.size())};
  test::Cores cores;
  ASSERT_EQ(cores.GyroDataProcess(&gyro), 0);
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_EQ(Bits(samples[i].x), kPortableNanBits) << "sample " << i;
    EXPECT_EQ(Bits(samples[i].y), kPortableNanBits) << "sample " << i;
    EXPECT_EQ(Bits(samples[i].z), kPortableNanBits) << "sample " << i;
  }
}

TEST(PortableNanTest, ScaledOisShiftsThatBecomeNanHaveOnePattern) {
  for (int32_t mode : {1, 2}) {
    std::vector<SensorSample> samples = {
        {1000, kInf, FromBits(0xFFC05678u), 0.0f},
        {2000, 3.0f, 4.0f, 0.0f},
    };
    OisInfo ois = {nullptr, samples.data(), static_cast<int32_t>(samples.size())};
    test::Cores cores;
    ASSERT_EQ(cores.OisDataProcess(&ois, mode, 0.0f, 1.0f), 0);
    EXPECT_EQ(Bits(samples[0].x), kPortableNanBits) << "mode " << mode;
    if (mode == 1) {
      EXPECT_EQ(Bits(samples[0].z), kPortableNanBits);
      EXPECT_EQ(Bits(samples[0].y), Bits(kInf));
    } else {
      EXPECT_EQ(Bits(samples[0].y), kPortableNanBits);
    }
    EXPECT_EQ(samples[1].x, 0.0f);
  }
}

TEST(PortableNanTest, CallersNanPassesThroughAFiniteGainUnchanged) {
  // One NaN operand is passed on alike by every processor: nothing to mend.
  const uint32_t callersNan = 0xFFC04321u;
  std::vector<SensorSample> samples = {{1000, FromBits(callersNan), 2.0f, 0.0f}};
  OisInfo ois = {nullptr, samples.data(), 1};
  test::Cores cores;
  ASSERT_EQ(cores.OisDataProcess(&ois, 2, 0.5f, -0.25f), 0);
  EXPECT_EQ(Bits(samples[0].x), callersNan);
  EXPECT_EQ(samples[0].y, -0.5f);
}

}  // namespace
}  // namespace findsharp
