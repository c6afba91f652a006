// SPDX-License-Identifier: Apache-2.0
// The records of one processing call as the pass targets draw them: the
// frame description, the gyro and OIS sample arrays (any count, null data,
// counts that do not match), and for the eye-open pass the faces and the RAW
// layout. Written once for reading and for building seeds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "support/RecordCodec.h"

namespace findsharp::fuzz {

// Sizes kept within what one fuzz input may cost: frames of up to this many
// pixels a side, and this many samples in each array. With tuning cells of at
// least 128 pixels the row grid stays below 65 x 65 cells.
inline constexpr int32_t kMaxFrameSide = 8192;
inline constexpr int32_t kMaxSamples = 256;
inline constexpr int32_t kMaxEyeOpenSide = 1024;  // the RAW buffer is allocated whole

// A float that is mostly a whole number (readout times, offsets).
template <class IO>
void TransferWholeFloat(IO& io, float& value) {
  bool whole = false;
  int32_t integer = 0;
  if constexpr (!IO::kReading) {
    whole = std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2e9f &&
            !(value == 0.0f && std::signbit(value));
    integer = whole ? static_cast<int32_t>(value) : 0;
  }
  io.Bool(whole);
  if (whole) {
    io.Int(integer);
    value = static_cast<float>(integer);
  } else {
    io.Float(value);
  }
}

// A frame side: usually a real size, sometimes one at the end of the int32
// range (the other side then stays below one grid cell, so that the library
// refuses the grid instead of allocating gigabytes), sometimes not positive.
template <class IO>
void TransferSide(IO& io, int32_t& side, int32_t maxSide) {
  uint8_t mode = 0;
  if constexpr (!IO::kReading) {
    mode = side >= 1 && side <= maxSide ? 0 : (side >= 1 ? 1 : 2);
  }
  io.Int(mode, uint8_t{0}, uint8_t{2});
  if (mode == 0) {
    io.Int(side, int32_t{1}, maxSide);
  } else if (mode == 1) {
    uint8_t below = 0;
    if constexpr (!IO::kReading) {
      below = static_cast<uint8_t>(std::numeric_limits<int32_t>::max() - side);
    }
    io.Int(below);
    side = std::numeric_limits<int32_t>::max() - below;
  } else {
    io.Int(side, std::numeric_limits<int32_t>::min(), int32_t{0});
  }
}

// ImageInfo is packed: its fields go through copies, never references.
template <class IO>
void TransferImageInfo(IO& io, ImageInfo& info, int32_t maxSide) {
  int32_t frameNo = info.frameNo;
  int64_t frameTimeUs = info.frameTimeUs;
  int32_t exposureTimeUs = info.exposureTimeUs;
  float readoutTimeUs = info.readoutTimeUs;
  int32_t imageW = info.imageW;
  int32_t imageH = info.imageH;
  float cameraID = info.cameraID;
  float deviceType = info.deviceType;
  float frontFlag = info.frontFlag;
  uint64_t sensorTime = info.mSensorTimesTamp;
  uint64_t captureTime = info.mApkCaptureTime;
  io.Int(frameNo);
  io.Int(frameTimeUs);
  io.Int(exposureTimeUs);
  TransferWholeFloat(io, readoutTimeUs);
  TransferSide(io, imageW, maxSide);
  TransferSide(io, imageH, maxSide);
  // One side at the end of the range: the other below 128 pixels.
  if (imageW > maxSide && imageH > 127) {
    imageH = 1 + imageH % 127;
  }
  if (imageH > maxSide && imageW > 127) {
    imageW = 1 + imageW % 127;
  }
  TransferSmallFloat(io, cameraID);
  TransferSmallFloat(io, deviceType);
  TransferSmallFloat(io, frontFlag);
  for (uint8_t& byte : info.reserved) {
    io.Int(byte);
  }
  io.Int(sensorTime);
  io.Int(captureTime);
  info.frameNo = frameNo;
  info.frameTimeUs = frameTimeUs;
  info.exposureTimeUs = exposureTimeUs;
  info.readoutTimeUs = readoutTimeUs;
  info.imageW = imageW;
  info.imageH = imageH;
  info.cameraID = cameraID;
  info.deviceType = deviceType;
  info.frontFlag = frontFlag;
  info.mSensorTimesTamp = sensorTime;
  info.mApkCaptureTime = captureTime;
}

// A gyro or OIS record and its samples.
struct SampleStream {
  bool present = true;   // false: the record pointer itself is null
  uint8_t dataMode = 0;  // 0: num = the array's size; 1: num <= 0 with the array; 2: null data
  int32_t num = 0;       // for modes 1 and 2
  std::vector<SensorSample> samples;

  int32_t Num() const { return dataMode == 0 ? static_cast<int32_t>(samples.size()) : num; }
};

// Rates and positions: mostly multiples of 1/4096 within +-8, else any bits.
template <class IO>
void TransferSampleValue(IO& io, bool scaled, float& value) {
  if (scaled) {
    int16_t steps = 0;
    if constexpr (!IO::kReading) {
      steps = static_cast<int16_t>(value * 4096.0f);
    }
    io.Int(steps);
    value = static_cast<float>(steps) / 4096.0f;
  } else {
    io.Float(value);
  }
}

template <class IO>
void TransferSamples(IO& io, SampleStream& stream, int64_t frameTimeUs) {
  io.Bool(stream.present);
  io.Int(stream.dataMode, uint8_t{0}, uint8_t{2});
  if (stream.dataMode == 1) {
    io.Int(stream.num, std::numeric_limits<int32_t>::min(), int32_t{0});
  } else if (stream.dataMode == 2) {
    io.Int(stream.num);
  }
  uint16_t count = static_cast<uint16_t>(stream.samples.size());
  io.Int(count, uint16_t{0}, static_cast<uint16_t>(kMaxSamples));
  stream.samples.resize(count);

  // Timestamps: increasing steps from a start near the frame, or any values.
  bool stepped = true;
  bool scaled = true;
  int32_t startOffset = 0;
  if constexpr (!IO::kReading) {
    const auto& s = stream.samples;
    for (size_t i = 0; i < s.size() && stepped; ++i) {
      const uint64_t previous = s[i - (i == 0 ? 0 : 1)].timestampUs;
      const int64_t base = i == 0 ? frameTimeUs : static_cast<int64_t>(previous);
      const uint64_t current = s[i].timestampUs;
      const int64_t step = static_cast<int64_t>(current) - base;
      stepped = i == 0 ? step >= std::numeric_limits<int32_t>::min() &&
                             step <= std::numeric_limits<int32_t>::max()
                       : step >= 0 && step <= 65535;
    }
    if (!s.empty() && stepped) {
      const uint64_t first = s[0].timestampUs;
      startOffset = static_cast<int32_t>(static_cast<int64_t>(first) - frameTimeUs);
    }
    for (const SensorSample& sample : s) {
      const float values[] = {sample.x, sample.y, sample.z};
      for (float v : values) {
        const float steps = v * 4096.0f;
        scaled = scaled && std::fabs(steps) <= 32767.0f && steps == std::trunc(steps) &&
                 !(v == 0.0f && std::signbit(v));
      }
    }
  }
  io.Bool(stepped);
  io.Bool(scaled);
  io.Int(startOffset);
  uint64_t time = static_cast<uint64_t>(frameTimeUs) + static_cast<uint64_t>(int64_t{startOffset});
  for (size_t i = 0; i < stream.samples.size(); ++i) {
    SensorSample& sample = stream.samples[i];
    if (stepped) {
      uint16_t step = 0;
      if constexpr (!IO::kReading) {
        const uint64_t timestamp = sample.timestampUs;
        step = i == 0 ? 0 : static_cast<uint16_t>(timestamp - time);
      }
      if (i != 0) {
        io.Int(step);
      }
      time += step;
      sample.timestampUs = time;
    } else {
      uint64_t timestamp = sample.timestampUs;
      io.Int(timestamp);
      sample.timestampUs = timestamp;
    }
    float x = sample.x;
    float y = sample.y;
    float z = sample.z;
    TransferSampleValue(io, scaled, x);
    TransferSampleValue(io, scaled, y);
    TransferSampleValue(io, scaled, z);
    sample.x = x;
    sample.y = y;
    sample.z = z;
  }
}

// Faces and RAW layout of an eye-open call. The RAW bytes themselves are
// made by the target (a pattern drawn from the input), sized to the frame.
struct FaceInput {
  int32_t faceNum = 1;
  int32_t rawBit = 10;
  int32_t bayerPattern = 0;
  FaceRect rects[10] = {};
  std::vector<FaceAngle> angles;  // faceNum entries, or none when faceNum < 1
  uint8_t fill = 0;               // how the RAW buffer is filled
  uint32_t pattern = 0;
};

template <class IO>
void TransferFaceRect(IO& io, FaceRect& rect, int32_t maxSide) {
  // Inside or near a frame of maxSide, or anywhere.
  bool near = true;
  if constexpr (!IO::kReading) {
    for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) {
      near = near && v >= -64 && v <= maxSide + 64;
    }
  }
  io.Bool(near);
  for (int32_t* v : {&rect.left, &rect.top, &rect.right, &rect.bottom}) {
    if (near) {
      io.Int(*v, int32_t{-64}, maxSide + 64);
    } else {
      io.Int(*v);
    }
  }
}

template <class IO>
void TransferFaces(IO& io, FaceInput& faces, int32_t maxSide) {
  io.Int(faces.faceNum, int32_t{-1}, int32_t{6});
  uint8_t bits = faces.rawBit == 10 ? 0 : (faces.rawBit == 12 ? 1 : 2);
  io.Int(bits, uint8_t{0}, uint8_t{2});
  if (bits == 2) {
    io.Int(faces.rawBit, int32_t{-1}, int32_t{16});
  } else {
    faces.rawBit = bits == 0 ? 10 : 12;
  }
  io.Int(faces.bayerPattern, int32_t{-2}, int32_t{10});
  uint8_t described = 0;  // boxes beyond the faces are described too, or zero
  if constexpr (!IO::kReading) {
    for (int i = 0; i < 10; ++i) {
      const FaceRect& r = faces.rects[i];
      if (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0) {
        described = static_cast<uint8_t>(i + 1);
      }
    }
  }
  io.Int(described, uint8_t{0}, uint8_t{10});
  for (uint8_t i = 0; i < 10; ++i) {
    if (i < described) {
      TransferFaceRect(io, faces.rects[i], maxSide);
    } else {
      faces.rects[i] = FaceRect{};
    }
  }
  faces.angles.resize(faces.faceNum > 0 ? static_cast<size_t>(faces.faceNum) : 0);
  for (FaceAngle& angle : faces.angles) {
    io.Int(angle.faceRoll, int32_t{-1}, int32_t{4});
    TransferWholeFloat(io, angle.facePitch);
    TransferWholeFloat(io, angle.faceYaw);
  }
  io.Int(faces.fill);
  io.Int(faces.pattern);
}

}  // namespace findsharp::fuzz
