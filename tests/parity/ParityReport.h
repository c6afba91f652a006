// SPDX-License-Identifier: Apache-2.0
// The canonical text of the parity results: one line per result, numbers as
// the hex digits of their bits, byte arrays as a 64-bit FNV-1a hash. Two
// builds agree exactly when their texts are byte for byte the same.
//
// The one value written by class instead of by bits is not-a-number: IEEE 754
// leaves the sign and payload of a NaN open and the processors differ (x86-64
// makes a negative default NaN, arm64 a positive one), so every NaN is
// written as "nan" and hashed as one fixed pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::parity {

// FNV-1a over bytes; floats and doubles go in with NaN made canonical.
class Digest {
 public:
  void Bytes(const void* data, size_t size);
  void Float(float value);
  // Every bit, NaN sign and payload included: for values the caller gets.
  void RawFloat(float value);
  void Double(double value);
  void U64(uint64_t value);
  uint64_t Value() const { return mHash; }

 private:
  uint64_t mHash = 0xCBF29CE484222325ull;
};

std::string FloatText(float value);
// Every bit, NaN sign and payload included: for values the caller gets.
std::string RawFloatText(float value);
std::string DoubleText(double value);
std::string HexText(uint64_t value);
// The eight members of a calibration block, bit patterns separated by ':'.
std::string BlockText(const FindSharpAlgoInfo& block);
// The samples as the library left them, every bit: timestamps and the three values.
uint64_t SamplesDigest(const SensorSample* samples, int32_t count);

// Writes the lines and counts what was compared.
class ParityReport {
 public:
  explicit ParityReport(std::FILE* out) : mOut(out) {}
  void Line(const std::string& text);

  uint64_t frames = 0;        // frame inputs, each through a pass (and maybe directly)
  uint64_t crops = 0;         // grey crops written by the library
  uint64_t cropCalls = 0;     // crop conversions called
  uint64_t calibrations = 0;  // calibration blocks read from tuning files
  uint64_t bursts = 0;        // bursts completed through a selecting pass
  uint64_t lines = 0;

  std::string Summary() const;

 private:
  std::FILE* mOut;
};

}  // namespace findsharp::parity
