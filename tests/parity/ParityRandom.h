// SPDX-License-Identifier: Apache-2.0
// The random source of the parity inputs. Everything it gives is made with
// integer arithmetic and bit patterns only, never with the maths library or
// rounding floating-point steps, so that both builds under comparison derive
// the same inputs from the same seed.
#pragma once

#include <cstdint>
#include <cstring>

namespace findsharp::parity {

class ParityRandom {
 public:
  explicit ParityRandom(uint64_t seed) : mState(seed) {}

  // SplitMix64.
  uint64_t Next() {
    mState += 0x9E3779B97F4A7C15ull;
    uint64_t z = mState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0 .. bound - 1; bound must be positive. The slight bias does not matter.
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

  // lo .. hi, both included; lo <= hi.
  int64_t Between(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
    const uint64_t offset = span == 0 ? Next() : Next() % span;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
  }

  bool OneIn(uint32_t n) { return Below(n) == 0; }

  // A normal float of random sign and mantissa with an exponent (power of
  // two) from minExponent to maxExponent, both within -126 .. 127.
  float Magnitude(int32_t minExponent, int32_t maxExponent) {
    // One draw per statement: the order of draws must not be left to the
    // compiler.
    const uint32_t exponent = static_cast<uint32_t>(Between(minExponent, maxExponent) + 127);
    const uint32_t sign = static_cast<uint32_t>(Next() >> 63) << 31;
    const uint32_t mantissa = static_cast<uint32_t>(Next() & 0x7FFFFFu);
    return FromBits(sign | (exponent << 23) | mantissa);
  }

  // An exact value: an integer of up to 2^20 in magnitude times 2^-k, with k
  // from 0 to maxShift (at most 100).
  float Fixed(int32_t maxShift) {
    const int32_t numerator = static_cast<int32_t>(Between(-(1 << 20), 1 << 20));
    const uint32_t scaleBits = static_cast<uint32_t>(127 - Between(0, maxShift)) << 23;
    return static_cast<float>(numerator) * FromBits(scaleBits);
  }

  static float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }

 private:
  uint64_t mState;
};

}  // namespace findsharp::parity
