// SPDX-License-Identifier: Apache-2.0
// The reference blink detector as the library reaches it: the module opened
// with dlopen and its three calls resolved by name, and the records of one
// process call built around a set of crops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eyeopen/BlinkDetector.h"

namespace findsharp::test {

struct BlinkModule {
  BlinkModule();  // opens FINDSHARP_BLINK_MODULE; fails the test when it cannot
  ~BlinkModule();
  BlinkModule(const BlinkModule&) = delete;
  BlinkModule& operator=(const BlinkModule&) = delete;

  void* library = nullptr;
  BlinkInitFunction init = nullptr;
  BlinkProcessFunction process = nullptr;
  BlinkDeInitFunction deinit = nullptr;
};

// A fixture crop of tests/blinkdetector/fixtures by name (without .png),
// 224 x 224 bytes.
std::vector<uint8_t> FixtureCrop(const std::string& name);

// The records of one FaceAttributeBlinkProcess call, filled as the library
// fills them, with one result entry more than the interface's 12 as a guard:
// every entry the call must not write starts as kUntouched.
inline constexpr int32_t kUntouched = 0x5a5a5a5a;
struct ProcessCall {
  explicit ProcessCall(const std::vector<uint8_t>& crops);  // whole 224 x 224 crops

  BlinkResult results[kBlinkMaxResults + 1];
  uint8_t workBlock[kBlinkWorkBlockBytes];
  BlinkImage image{};
  BlinkProcessParam param{};
  std::vector<uint8_t> crops;

  int32_t Run(const BlinkModule& module, void* instance);
  // Entries from `first` on still hold their guard bytes.
  bool UntouchedFrom(int32_t first) const;
};

// The allocator table handed to the detector; every entry counts its calls.
struct CountingAllocator {
  CountingAllocator();
  FindSharpAllocator table{};
};
int CountedAllocatorCalls();

}  // namespace findsharp::test
