// SPDX-License-Identifier: Apache-2.0
// Turning fuzzer bytes into arguments, and arguments back into bytes.
//
// A harness describes its input once, as a function template over an IO
// type: io.Int(value, min, max), io.Bool(value), io.Float(value) and
// io.Bytes(bytes, count) either fill the value from the fuzzer's bytes
// (FuzzReader, on top of FuzzedDataProvider) or encode a given value
// (FuzzWriter), so that seed inputs can be built from readable records and the
// reader gives exactly those records back.
//
// FuzzedDataProvider takes integers from the end of the data, most significant
// byte first, and byte strings from the front; the writer keeps the two ends
// apart and joins them when the input is finished.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

namespace findsharp::fuzz {

class FuzzReader {
 public:
  static constexpr bool kReading = true;

  FuzzReader(const uint8_t* data, size_t size) : mProvider(data, size) {}

  template <typename T>
  void Int(T& value, T min, T max) {
    value = mProvider.ConsumeIntegralInRange<T>(min, max);
  }
  template <typename T>
  void Int(T& value) {
    Int(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  void Bool(bool& value) { value = mProvider.ConsumeBool(); }
  // Any bit pattern: NaNs, infinities and subnormals included.
  void Float(float& value) {
    uint32_t bits = 0;
    Int(bits);
    std::memcpy(&value, &bits, sizeof(value));
  }
  // Up to count bytes from the front; fewer when the data runs out.
  void Bytes(std::vector<uint8_t>& bytes, size_t count) {
    bytes = mProvider.ConsumeBytes<uint8_t>(count);
  }
  void RemainingBytes(std::vector<uint8_t>& bytes) {
    bytes = mProvider.ConsumeRemainingBytes<uint8_t>();
  }
  size_t Remaining() { return mProvider.remaining_bytes(); }

 private:
  FuzzedDataProvider mProvider;
};

class FuzzWriter {
 public:
  static constexpr bool kReading = false;

  // Values outside [min, max] cannot be encoded; they are clamped, and the
  // value is set to what the reader will see, so that a seed builder going on
  // from it stays in step with the reader.
  template <typename T>
  void Int(T& value, T min, T max) {
    static_assert(std::is_integral<T>::value, "integers only");
    const T clamped = value < min ? min : (value > max ? max : value);
    value = clamped;
    const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
    size_t bytes = 0;
    while (bytes * CHAR_BIT < sizeof(T) * CHAR_BIT && (range >> (bytes * CHAR_BIT)) > 0) {
      ++bytes;
    }
    // The reader takes the most significant byte first, from the end.
    for (size_t i = bytes; i-- > 0;) {
      mTail.push_back(static_cast<uint8_t>(offset >> (i * CHAR_BIT)));
    }
  }
  template <typename T>
  void Int(T& value) {
    Int(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  void Bool(bool& value) {
    uint8_t byte = value ? 1 : 0;
    Int(byte);
  }
  void Float(float& value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    Int(bits);
  }
  void Bytes(std::vector<uint8_t>& bytes, size_t count) {
    mFront.insert(mFront.end(), bytes.begin(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
  }
  void RemainingBytes(std::vector<uint8_t>& bytes) { Bytes(bytes, bytes.size()); }
  size_t Remaining() { return 0; }

  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> data = mFront;
    data.insert(data.end(), mTail.rbegin(), mTail.rend());
    return data;
  }

 private:
  std::vector<uint8_t> mFront;
  std::vector<uint8_t> mTail;  // in the order the reader takes it: last byte first
};

}  // namespace findsharp::fuzz
