// A frame's records for the motion tests: an image description with the gyro
// and OIS sample arrays that the records point at.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "support/CLocale.h"
namespace findsharp::test {

inline SensorSample Sample(uint64_t timestampUs, float x, float y, float z) {
  SensorSample sample;
  sample.timestampUs = timestampUs;
  sample.x = x;
  sample.y = y;
  sample.z = z;
  return sample;
}

struct MotionFrame {
  ImageInfo image{};
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

  MotionFrame(int32_t width, int32_t height) {
    image.frameNo = 7;
    image.imageW = width;
    image.imageH = height;
  }

  // The records point at the current arrays; call again after resizing them.
  GyroInfo* Gyro() {
    gyroInfo.data = gyro.data();
    gyroInfo.num = static_cast<int32_t>(gyro.size());
    return &gyroInfo;
  }
  OisInfo* Ois() {
    oisInfo.data = ois.data();
    oisInfo.num = static_cast<int32_t>(ois.size());
    return &oisInfo;
  }
};

// printf-style text, for expected messages that print pointers or %f values.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  CLocaleScope cLocale;  // as the library's log lines print it
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

}  // namespace findsharp::test
