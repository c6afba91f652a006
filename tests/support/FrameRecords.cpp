// SPDX-License-Identifier: Apache-2.0
#include "support/FrameRecords.h"

namespace findsharp::test {

// Builds one frame's records through setters that return the object, so calls can be chained. The
// sample vectors own the data, while the gyro and OIS records hold bare pointers and counts that
// are refreshed only by Gyro() and Ois().
FrameRecords::FrameRecords(int32_t width, int32_t height) {
  image.frameNo = 7;
  image.imageW = width;
  image.imageH = height;
}

FrameRecords& FrameRecords::Number(int32_t frameNo) {
  image.frameNo = frameNo;
  return *this;
}

FrameRecords& FrameRecords::Timing(int64_t frameTimeUs, int32_t exposureUs, float readoutUs) {
  image.frameTimeUs = frameTimeUs;
  image.exposureTimeUs = exposureUs;
  image.readoutTimeUs = readoutUs;
  return *this;
}

FrameRecords& FrameRecords::Camera(float deviceType, float frontFlag, float cameraId,
                                   const char* deviceName) {
  image.deviceType = deviceType;
  image.frontFlag = frontFlag;
  image.cameraID = cameraId;
  if (deviceName != nullptr) {
    // The record keeps a bare pointer, so the text is copied into the object first and the
    // caller's string may go away.
    mDeviceName = deviceName;
    gyroInfo.deviceName = mDeviceName.c_str();
  } else {
    gyroInfo.deviceName = nullptr;
  }
  return *this;
}

FrameRecords& FrameRecords::Lag(uint64_t captureTime, int64_t lag) {
  image.mApkCaptureTime = captureTime;
  // Computed signed so that a negative lag works: capture time 5000000 with lag -2 gives 3000000.
  image.mSensorTimesTamp = static_cast<uint64_t>(static_cast<int64_t>(captureTime) + lag * 1000000);
  return *this;
}

FrameRecords& FrameRecords::SteadyTurn(uint64_t firstUs, uint64_t stepUs, int count, float x,
                                       float y, float z) {
  gyro.clear();
  for (int i = 0; i < count; ++i) {
    gyro.push_back(Sample(firstUs + stepUs * static_cast<uint64_t>(i), x, y, z));
  }
  // Filling the vector may have moved its storage, so the record is pointed at it again.
  Gyro();
  return *this;
}

GyroInfo* FrameRecords::Gyro() {
  gyroInfo.data = gyro.data();
  gyroInfo.num = static_cast<int32_t>(gyro.size());
  return &gyroInfo;
}

OisInfo* FrameRecords::Ois() {
  oisInfo.data = ois.data();
  oisInfo.num = static_cast<int32_t>(ois.size());
  return &oisInfo;
}

}  // namespace findsharp::test
