// SPDX-License-Identifier: Apache-2.0
#include "BlinkModule.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace findsharp::test {
namespace {

// Shared by every CountingAllocator in the process and never reset here, so a test has to compare
// readings taken before and after. Atomic because the calls may come from several threads.
std::atomic<int> gAllocatorCalls{0};

void* CountedMalloc(size_t) {
  // Counts the request but hands out no memory, so a caller of this entry gets null.
  ++gAllocatorCalls;
  return nullptr;
}
void CountedReserved() { ++gAllocatorCalls; }
void CountedFree(void*) { ++gAllocatorCalls; }
void CountedGetIbuf() { ++gAllocatorCalls; }

}  // namespace

BlinkModule::BlinkModule() {
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call. After a failed open
  // the three function pointers stay null.
  library = dlopen(FINDSHARP_BLINK_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    ADD_FAILURE() << "cannot open " << FINDSHARP_BLINK_MODULE << ": " << dlerror();
    return;
  }
  init = reinterpret_cast<BlinkInitFunction>(dlsym(library, kBlinkInitSymbol));
  process = reinterpret_cast<BlinkProcessFunction>(dlsym(library, kBlinkProcessSymbol));
  deinit = reinterpret_cast<BlinkDeInitFunction>(dlsym(library, kBlinkDeInitSymbol));
  EXPECT_NE(init, nullptr);
  EXPECT_NE(process, nullptr);
  EXPECT_NE(deinit, nullptr);
}

BlinkModule::~BlinkModule() {
  // Unloading can leave the resolved pointers dangling, so detector instances must be released
  // through deinit first.
  if (library != nullptr) dlclose(library);
}

std::vector<uint8_t> FixtureCrop(const std::string& name) {
  const std::string path = std::string(FINDSHARP_BLINK_FIXTURES) + "/" + name + ".png";
  const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
  EXPECT_TRUE(!image.empty() && image.type() == CV_8UC1 && image.cols == kBlinkCropSide &&
              image.rows == kBlinkCropSide)
      << path << " is not a 224 x 224 grey image";
  if (image.empty() || image.total() != static_cast<size_t>(kBlinkCropBytes)) {
    // The failure is already recorded above; a black crop of the full size lets the caller carry
    // on without reading out of bounds.
    return std::vector<uint8_t>(kBlinkCropBytes, 0);
  }
  return std::vector<uint8_t>(image.data, image.data + kBlinkCropBytes);
}

ProcessCall::ProcessCall(const std::vector<uint8_t>& cropBytes) : crops(cropBytes) {
  for (BlinkResult& result : results) std::memset(&result, 0x5a, sizeof(result));
  std::memset(workBlock, 0, sizeof(workBlock));
  // Whole crops only: 100352 bytes at 50176 each give a count of 2.
  const int32_t count = static_cast<int32_t>(crops.size() / kBlinkCropBytes);
  // Points at the member copy, not the argument, so the caller's vector may go away. The records
  // point into this object, which must stay in place.
  image.crops = crops.data();
  image.cropBytes = static_cast<int64_t>(crops.size());
  image.width = kBlinkCropSide;
  image.height = kBlinkCropSide;
  image.strideWidth = kBlinkCropSide;
  image.strideHeight = kBlinkCropSide;
  image.channels = kBlinkImageChannels;
  image.format = kBlinkImageFormat;
  param.results = results;
  param.workBlock = workBlock;
  param.image = &image;
  param.cropCount = count;
  param.frameNo = 7;
}

int32_t ProcessCall::Run(const BlinkModule& module, void* instance) {
  // The results are not refilled between runs, so entries written by an earlier run still count as
  // touched.
  return module.process(instance, &param, static_cast<int32_t>(sizeof(BlinkProcessParam)));
}

bool ProcessCall::UntouchedFrom(int32_t first) const {
  // The bound is inclusive to cover the guard entry: with first = 2, entries 2 to 12 are checked.
  for (int32_t i = first; i <= kBlinkMaxResults; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&results[i]);
    for (size_t b = 0; b < sizeof(BlinkResult); ++b) {
      if (bytes[b] != 0x5a) return false;
    }
  }
  return true;
}

CountingAllocator::CountingAllocator() {
  table.malloc = &CountedMalloc;
  table.reservedFn = &CountedReserved;
  table.free = &CountedFree;
  table.get_ibuf = &CountedGetIbuf;
}

int CountedAllocatorCalls() { return gAllocatorCalls.load(); }

}  // namespace findsharp::test
