// SPDX-License-Identifier: Apache-2.0
// The frame that the motion benchmarks score: 4000 pixels wide, 20 ms
// exposure, num gyro and OIS samples spread evenly over 40 ms before to 40 ms
// after the frame time (every cell of a normal frame is covered).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::benchmarks {

inline constexpr int64_t kFrameTimeUs = 5000000000;

struct BenchmarkFrame {
  ImageInfo image{};
  // The caller's samples; a benchmark may reorder them before Restore.
  std::vector<SensorSample> gyroOriginal;
  std::vector<SensorSample> oisOriginal;
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

  explicit BenchmarkFrame(int32_t num, int32_t imageH = 3000, float readoutTimeUs = 30000.0f) {
    image.frameNo = 1;
    image.frameTimeUs = kFrameTimeUs;
    image.exposureTimeUs = 20000;
    image.readoutTimeUs = readoutTimeUs;
    image.imageW = 4000;
    image.imageH = imageH;
    std::mt19937 random(static_cast<uint32_t>(num));
    std::uniform_real_distribution<float> rate(-0.08f, 0.08f);
    std::uniform_real_distribution<float> lens(-20.0f, 20.0f);
    const int64_t first = kFrameTimeUs - 40000;
    const double step = 80000.0 / num;
    for (int32_t n = 0; n < num; ++n) {
      SensorSample sample;
      sample.timestampUs = static_cast<uint64_t>(first + static_cast<int64_t>(n * step));
      sample.x = rate(random);
      sample.y = rate(random);
      sample.z = rate(random);
      gyroOriginal.push_back(sample);
      sample.x = lens(random);
      sample.y = lens(random);
      sample.z = lens(random);
      oisOriginal.push_back(sample);
    }
    Restore();
  }

  // Scoring rewrites the samples in place: every call starts from the
  // caller's original values.
  void Restore() {
    gyro = gyroOriginal;
    ois = oisOriginal;
    gyroInfo.deviceName = "icm42688";
    gyroInfo.data = gyro.data();
    gyroInfo.num = static_cast<int32_t>(gyro.size());
    oisInfo.data = ois.data();
    oisInfo.num = static_cast<int32_t>(ois.size());
  }
};

}  // namespace findsharp::benchmarks
