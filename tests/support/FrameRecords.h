// SPDX-License-Identifier: Apache-2.0
// One frame's records as a caller hands them over: the frame description and
// the gyro and OIS sample arrays that the records point at, with builders for
// the usual set-ups. Scoring rewrites the samples, so each scoring call gets
// records of its own. The frame-record builder of all tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::test {

inline SensorSample Sample(uint64_t timestampUs, float x, float y, float z) {
  SensorSample sample;
  sample.timestampUs = timestampUs;
  sample.x = x;
  sample.y = y;
  sample.z = z;
  return sample;
}

struct FrameRecords {
  ImageInfo image{};
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

  // A width x height frame numbered 7; everything else 0 and no samples.
  FrameRecords(int32_t width, int32_t height);
  // A copy's records still point at the original's arrays until Gyro() and
  // Ois() are called on it.
  FrameRecords(const FrameRecords&) = default;
  FrameRecords& operator=(const FrameRecords&) = default;

  FrameRecords& Number(int32_t frameNo);
  // Frame time of the first row, exposure and readout, microseconds.
  FrameRecords& Timing(int64_t frameTimeUs, int32_t exposureUs, float readoutUs);
  // The keys the tuning entries are matched on; the name is kept here.
  FrameRecords& Camera(float deviceType, float frontFlag, float cameraId, const char* deviceName);
  // Capture request at captureTime and the sensor timestamp lag x 1000000
  // ticks later (the shutter lag the ranking sees).
  FrameRecords& Lag(uint64_t captureTime, int64_t lag);
  // count gyro samples every stepUs from firstUs, all with the same rates.
  FrameRecords& SteadyTurn(uint64_t firstUs, uint64_t stepUs, int count, float x, float y, float z);

  // The records point at the current arrays; call again after changing them.
  GyroInfo* Gyro();
  OisInfo* Ois();

 private:
  std::string mDeviceName;
};

}  // namespace findsharp::test
