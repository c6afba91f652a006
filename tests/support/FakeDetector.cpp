// SPDX-License-Identifier: Apache-2.0
// One source for every test detector; the variant is chosen at build time:
//   FAKE_INIT_RESULT=<n>     FaceAttributeBlinkInit returns n (no instance unless 0)
//   FAKE_PROCESS_RESULT=<n>  FaceAttributeBlinkProcess returns n until the test sets another
//   FAKE_WITHOUT_PROCESS     no FaceAttributeBlinkProcess
//   FAKE_WITHOUT_CALLS       none of the three calls
//   FAKE_DEINIT_KEEPS_SLOT   FaceAttributeBlinkDeInit leaves the caller's slot set
//   FAKE_ANSWER=<EyeAnswer>  the answer it starts with (kFixed: every eye open)
//   FAKE_LONG_RUN            starts without recording
//   FAKE_FUZZ                starts failing marked frames and aborting on broken records
//   FAKE_SHARED              records nothing, not even the last call or the counts
//                            seen: handles on several threads can share it
// A test changes any of it at run time through FakeDetectorState().
#include "support/FakeDetector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#ifndef FAKE_INIT_RESULT
#define FAKE_INIT_RESULT 0
#endif
#ifndef FAKE_PROCESS_RESULT
#define FAKE_PROCESS_RESULT 0
#endif
#ifndef FAKE_ANSWER
#define FAKE_ANSWER kFixed
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using findsharp::BlinkDeInitFunction;
using findsharp::BlinkImage;
using findsharp::BlinkInitFunction;
using findsharp::BlinkInitParam;
using findsharp::BlinkProcessFunction;
using findsharp::BlinkProcessParam;
using findsharp::BlinkResult;
using findsharp::kBlinkCropBytes;
using findsharp::kBlinkEyesOpen;
using findsharp::kBlinkMaxResults;
using findsharp::kBlinkWorkBlockBytes;
using findsharp::test::DetectorState;

// Unused in the variants without the calls.
[[maybe_unused]] constexpr int32_t kInitParamSize = static_cast<int32_t>(sizeof(BlinkInitParam));
[[maybe_unused]] constexpr int32_t kProcessParamSize =
    static_cast<int32_t>(sizeof(BlinkProcessParam));

DetectorState InitialState() {
  DetectorState state;
  state.processResult = FAKE_PROCESS_RESULT;
  std::fill(std::begin(state.eyeStates), std::end(state.eyeStates), kBlinkEyesOpen);
  state.answer = findsharp::test::EyeAnswer::FAKE_ANSWER;
#if defined(FAKE_LONG_RUN) || defined(FAKE_SHARED)
  state.record = false;
#endif
#ifdef FAKE_FUZZ
  state.failMarkedFrames = true;
  state.abortOnBrokenRecords = true;
#endif
  return state;
}

// FNV-1a over whole little-endian words; the sizes here are multiples of 8.
uint64_t Fnv(uint64_t hash, const uint8_t* bytes, int64_t size) {
  for (int64_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof(word));
    hash = (hash ^ word) * 0x100000001B3ull;
  }
  return hash;
}

DetectorState gState = InitialState();

// A record that breaks the interface: the call fails with code, or the
// process stops when the state says so.
[[maybe_unused]] int32_t Broken(const char* what, int32_t code) {
  if (gState.abortOnBrokenRecords) {
    std::fprintf(stderr, "fake detector: broken %s\n", what);
    std::abort();
  }
  return code;
}

// Whether a crop has open eyes by the content answers; reads every byte of
// the crop.
[[maybe_unused]] bool EyesOpen(const uint8_t* crop) {
  switch (gState.answer) {
    case findsharp::test::EyeAnswer::kFixed:
      return false;  // answered from eyeStates
    case findsharp::test::EyeAnswer::kHashIsOdd: {
      const uint64_t hash = Fnv(0xCBF29CE484222325ull, crop, kBlinkCropBytes);
      gState.seen.digest =
          Fnv(gState.seen.digest, reinterpret_cast<const uint8_t*>(&hash), sizeof(hash));
      return (hash & 1u) != 0;
    }
    case findsharp::test::EyeAnswer::kSumIsOdd: {
      uint32_t sum = 0;
      for (int32_t k = 0; k < kBlinkCropBytes; ++k) sum += crop[k];
      return (sum & 1u) != 0;
    }
  }
  return false;
}

int32_t CountedTarget() { return 0; }

}  // namespace

FAKE_EXPORT DetectorState* FakeDetectorState() { return &gState; }

FAKE_EXPORT void FakeDetectorReset() { gState = InitialState(); }

extern "C" {
// Runs at every dlsym of FakeDetectorCountedSymbol. External (but hidden):
// clang resolves an ifunc only to a function of that kind.
__attribute__((visibility("hidden"))) int32_t (*ResolveCountedSymbol())() {
  ++gState.countedSymbolResolutions;
  return &CountedTarget;
}
__attribute__((visibility("default"))) int32_t FakeDetectorCountedSymbol()
    __attribute__((ifunc("ResolveCountedSymbol")));
}

#ifndef FAKE_WITHOUT_CALLS

namespace {
int gInstance;  // its address is the instance handed out
}  // namespace

FAKE_EXPORT int32_t FaceAttributeBlinkInit(void** instanceSlot, BlinkInitParam* param,
                                           int32_t paramSize) {
  if (gState.record) {
    gState.calls.push_back("Init");
    findsharp::test::RecordedInit& init = gState.inits.emplace_back();
    init.instanceSlot = instanceSlot;
    init.paramSize = paramSize;
    if (param != nullptr) {
      const size_t readable =
          std::min(sizeof(init.paramBytes), static_cast<size_t>(std::max(paramSize, 0)));
      std::memcpy(init.paramBytes, param, readable);
    }
  }
  if ((gState.throwIn & findsharp::test::kThrowInInit) != 0) {
    throw std::runtime_error("the fake detector's Init throws");
  }
  if (FAKE_INIT_RESULT != 0) return FAKE_INIT_RESULT;
  if (instanceSlot == nullptr || param == nullptr || paramSize != kInitParamSize) {
    return Broken("init record", 2);
  }
  *instanceSlot = &gInstance;
  return 0;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkInit), BlinkInitFunction>);

#ifndef FAKE_WITHOUT_PROCESS
FAKE_EXPORT int32_t FaceAttributeBlinkProcess(void* instance, BlinkProcessParam* param,
                                              int32_t paramSize) {
  findsharp::test::RecordedProcess* process = nullptr;
  if (gState.record) {
    gState.calls.push_back("Process");
    process = &gState.processes.emplace_back();
    process->instance = instance;
    process->paramSize = paramSize;
  }
  if ((gState.throwIn & findsharp::test::kThrowInProcess) != 0) {
    throw std::runtime_error("the fake detector's Process throws");
  }
  if (param == nullptr || paramSize != kProcessParamSize ||
      (gState.abortOnBrokenRecords && instance != &gInstance)) {
    return Broken("process record", 2);
  }
  const BlinkImage* image = param->image;
  if (gState.abortOnBrokenRecords &&
      (image == nullptr || image->crops == nullptr || param->cropCount < 1 ||
       param->cropCount > kBlinkMaxResults ||
       image->cropBytes != static_cast<int64_t>(param->cropCount) * kBlinkCropBytes ||
       image->width != findsharp::kBlinkCropSide || image->height != findsharp::kBlinkCropSide)) {
    return Broken("image record", 2);
  }
  const int32_t crops = std::clamp(param->cropCount, 0, kBlinkMaxResults);
  const uint8_t* bytes = image != nullptr ? image->crops : nullptr;
  if (process != nullptr) {
    std::memcpy(&process->param, param, sizeof(BlinkProcessParam));
    if (image != nullptr) {
      process->hasImage = true;
      std::memcpy(&process->image, image, sizeof(BlinkImage));
      if (bytes != nullptr) {
        process->crops.assign(bytes, bytes + static_cast<size_t>(crops) * kBlinkCropBytes);
      }
    }
  }
  // A real detector may use its whole work block and every result entry:
  // the entries past the crops answer eyeStates, so that a caller reading
  // them is caught.
  if (param->workBlock != nullptr) std::memset(param->workBlock, 0x5a, kBlinkWorkBlockBytes);
  int32_t openEyes = 0;
  if (param->results != nullptr) {
    for (int32_t i = 0; i < kBlinkMaxResults; ++i) {
      int32_t state = gState.eyeStates[i];
      if (i < crops && bytes != nullptr && gState.answer != findsharp::test::EyeAnswer::kFixed) {
        state = EyesOpen(bytes + static_cast<ptrdiff_t>(i) * kBlinkCropBytes) ? kBlinkEyesOpen : 0;
      }
      if (i < crops && state == kBlinkEyesOpen) ++openEyes;
      BlinkResult& result = param->results[i];
      result.eyeState = state;
      std::memset(result.detail, 0xa5, sizeof(result.detail));
    }
  }
  int32_t rc = gState.processResult;
  if (gState.failMarkedFrames && bytes != nullptr && crops >= 1 && bytes[0] == 0x5A) rc = 1;
#ifndef FAKE_SHARED
  gState.seen.crops += crops;
  gState.seen.openEyes += openEyes;
  findsharp::test::LastProcess& last = gState.last;
  ++last.processCalls;
  last.cropCount = param->cropCount;
  last.cropBytes = image != nullptr ? image->cropBytes : 0;
  last.frameNo = param->frameNo;
  last.openEyes = openEyes;
  last.result = rc;
#endif
  return rc;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkProcess), BlinkProcessFunction>);
#endif

FAKE_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  findsharp::test::RecordedDeInit* deinit = nullptr;
  if (gState.record) {
    gState.calls.push_back("DeInit");
    deinit = &gState.deinits.emplace_back();
    deinit->instanceSlot = instanceSlot;
  }
  if (instanceSlot == nullptr) return Broken("deinit slot", 2);
  if (deinit != nullptr) deinit->instance = *instanceSlot;
  if ((gState.throwIn & findsharp::test::kThrowInDeInit) != 0) {
    throw std::runtime_error("the fake detector's DeInit throws");
  }
#ifndef FAKE_DEINIT_KEEPS_SLOT
  *instanceSlot = nullptr;
#endif
  return 0;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkDeInit), BlinkDeInitFunction>);

#endif  // FAKE_WITHOUT_CALLS
