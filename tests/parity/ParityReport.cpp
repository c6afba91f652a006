// SPDX-License-Identifier: Apache-2.0
#include "parity/ParityReport.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

namespace findsharp::parity {
namespace {

// Turns numbers and records into text and hashes that can be compared between builds. A Digest
// keeps one 64-bit state and changes it by xor and multiply, so the order and grouping of the
// calls are part of the result. The text functions print the bits as hex digits, and Line writes
// finished text out and counts it for Summary.
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
constexpr uint32_t kCanonicalFloatNan = 0x7FC00000u;
constexpr uint64_t kCanonicalDoubleNan = 0x7FF8000000000000ull;

// The bits are copied, not compared by value, so 0.0 gives 00000000 and -0.0 gives 80000000, two
// different results.
uint32_t FloatBits(float value) {
  if (std::isnan(value)) return kCanonicalFloatNan;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

uint64_t DoubleBits(double value) {
  if (std::isnan(value)) return kCanonicalDoubleNan;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

}  // namespace

// Eight bytes at a time (both targets are little-endian), then the rest one
// by one.
void Digest::Bytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t i = 0;
  // One word is one xor-and-multiply step: 12 bytes take five steps, one for the first eight and
  // four for the rest. Feeding the same bytes as 4 and then 8 gives another hash, so callers must
  // split alike.
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof(word));
    U64(word);
  }
  for (; i < size; ++i) {
    mHash = (mHash ^ bytes[i]) * kFnvPrime;
  }
}

void Digest::Float(float value) { U64(FloatBits(value)); }

void Digest::RawFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  U64(bits);
}

void Digest::Double(double value) { U64(DoubleBits(value)); }

// Whole words at a time: the grids hand over many of them.
void Digest::U64(uint64_t value) { mHash = (mHash ^ value) * kFnvPrime; }

std::string FloatText(float value) {
  if (std::isnan(value)) return "nan";
  char text[16];
  std::snprintf(text, sizeof(text), "%08" PRIx32, FloatBits(value));
  return text;
}

std::string RawFloatText(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  char text[16];
  std::snprintf(text, sizeof(text), "%08" PRIx32, bits);
  return text;
}

std::string DoubleText(double value) {
  if (std::isnan(value)) return "nan";
  char text[24];
  std::snprintf(text, sizeof(text), "%016" PRIx64, DoubleBits(value));
  return text;
}

std::string HexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%016" PRIx64, value);
  return text;
}

std::string BlockText(const FindSharpAlgoInfo& block) {
  // Three colons and three numbers of at most 11 characters, such as -2147483648, need 36
  // characters and the closing null, so 48 are enough.
  char ints[48];
  std::snprintf(ints, sizeof(ints), ":%" PRId32 ":%" PRId32 ":%" PRId32, block.offsetH,
                block.offsetW, block.oisflag);
  return FloatText(block.mGainX) + ":" + FloatText(block.mGainY) + ":" +
         FloatText(block.oisOffsetUs) + ":" + FloatText(block.gyroOffsetUs) + ":" +
         FloatText(block.focalLength) + ints;
}

uint64_t SamplesDigest(const SensorSample* samples, int32_t count) {
  Digest digest;
  // A null pointer or a count of zero or less skips the loop and gives the digest's starting
  // value.
  for (int32_t i = 0; samples != nullptr && i < count; ++i) {
    digest.U64(samples[i].timestampUs);
    digest.RawFloat(samples[i].x);
    digest.RawFloat(samples[i].y);
    digest.RawFloat(samples[i].z);
  }
  return digest.Value();
}

void ParityReport::Line(const std::string& text) {
  std::fputs(text.c_str(), mOut);
  std::fputc('\n', mOut);
  ++lines;
}

std::string ParityReport::Summary() const {
  char text[256];
  std::snprintf(text, sizeof(text),
                "%" PRIu64 " frames, %" PRIu64 " grey crops from %" PRIu64
                " crop conversions, %" PRIu64 " calibration blocks, %" PRIu64 " bursts, %" PRIu64
                " result lines",
                frames, crops, cropCalls, calibrations, bursts, lines);
  return text;
}

}  // namespace findsharp::parity
