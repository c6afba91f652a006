// SPDX-License-Identifier: Apache-2.0
// How the fuzz targets draw the caller's records, written once for reading
// (FuzzReader) and for building seeds (FuzzWriter). Every Transfer* function
// gives each value a short route to the values callers really pass (small
// whole numbers, timestamps that increase) and a route to any bit pattern.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::fuzz {

// A float that is mostly a small whole number (camera keys, flags).
template <class IO>
void TransferSmallFloat(IO& io, float& value) {
  bool whole = false;
  int8_t small = 0;
  if constexpr (!IO::kReading) {
    whole = std::isfinite(value) && value == std::trunc(value) && value >= -128.0f &&
            value <= 127.0f && !(value == 0.0f && std::signbit(value));
    small = whole ? static_cast<int8_t>(value) : 0;
  }
  io.Bool(whole);
  if (whole) {
    io.Int(small);
    value = static_cast<float>(small);
  } else {
    io.Float(value);
  }
}

// A short text, or none at all (a null pointer for the library).
struct OptionalText {
  bool present = false;
  std::string text;

  const char* c_str() const { return present ? text.c_str() : nullptr; }
};

template <class IO>
void TransferText(IO& io, OptionalText& value, uint8_t maxLength) {
  io.Bool(value.present);
  if (!value.present) {
    value.text.clear();
    return;
  }
  uint8_t length = static_cast<uint8_t>(value.text.size());
  io.Int(length, uint8_t{0}, maxLength);
  value.text.resize(length);
  for (char& c : value.text) {
    uint8_t byte = static_cast<uint8_t>(c);
    io.Int(byte);
    c = static_cast<char>(byte);
  }
}

// The parts of a call that choose a tuning entry.
struct CameraKey {
  float deviceType = 0.0f;
  float frontFlag = 0.0f;
  float cameraID = 0.0f;
  OptionalText deviceName;
};

template <class IO>
void TransferCameraKey(IO& io, CameraKey& key) {
  TransferSmallFloat(io, key.deviceType);
  TransferSmallFloat(io, key.frontFlag);
  TransferSmallFloat(io, key.cameraID);
  TransferText(io, key.deviceName, 12);
}

}  // namespace findsharp::fuzz
