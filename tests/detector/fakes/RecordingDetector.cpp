// One source for every test detector; the variant is chosen at build time:
//   FAKE_INIT_RESULT=<n>     FaceAttributeBlinkInit returns n (no instance unless 0)
//   FAKE_PROCESS_RESULT=<n>  FaceAttributeBlinkProcess returns n until the test sets another
//   FAKE_WITHOUT_PROCESS     no FaceAttributeBlinkProcess
//   FAKE_WITHOUT_CALLS       none of the three calls
//   FAKE_DEINIT_KEEPS_SLOT   FaceAttributeBlinkDeInit leaves the caller's slot set
//   FAKE_WITHOUT_RECORDING   the calls record nothing and only read the state, so
//                            that handles on several threads can share the detector
#include "fakes/RecordingDetector.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#ifndef FAKE_INIT_RESULT
#define FAKE_INIT_RESULT 0
#endif
#ifndef FAKE_PROCESS_RESULT
#define FAKE_PROCESS_RESULT 0
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_WITHOUT_RECORDING
[[maybe_unused]] constexpr bool kRecords = false;
#else
[[maybe_unused]] constexpr bool kRecords = true;
#endif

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
  return state;
}

DetectorState gState = InitialState();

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
  if constexpr (kRecords) {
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
  if (FAKE_INIT_RESULT != 0) return FAKE_INIT_RESULT;
  if (instanceSlot == nullptr || param == nullptr || paramSize != kInitParamSize) return 2;
  *instanceSlot = &gInstance;
  return 0;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkInit), BlinkInitFunction>);

#ifndef FAKE_WITHOUT_PROCESS
FAKE_EXPORT int32_t FaceAttributeBlinkProcess(void* instance, BlinkProcessParam* param,
                                              int32_t paramSize) {
  findsharp::test::RecordedProcess unrecorded;
  findsharp::test::RecordedProcess& process =
      kRecords ? gState.processes.emplace_back() : unrecorded;
  if constexpr (kRecords) gState.calls.push_back("Process");
  process.instance = instance;
  process.paramSize = paramSize;
  if (param == nullptr || paramSize != kProcessParamSize) return 2;
  std::memcpy(&process.param, param, sizeof(BlinkProcessParam));
  if (kRecords && param->image != nullptr) {
    process.hasImage = true;
    std::memcpy(&process.image, param->image, sizeof(BlinkImage));
    const int32_t crops = std::clamp(param->cropCount, 0, kBlinkMaxResults);
    if (param->image->crops != nullptr) {
      const uint8_t* bytes = param->image->crops;
      process.crops.assign(bytes, bytes + static_cast<size_t>(crops) * kBlinkCropBytes);
    }
  }
  // A real detector may use its whole work block and every result entry.
  if (param->workBlock != nullptr) std::memset(param->workBlock, 0x5a, kBlinkWorkBlockBytes);
  if (param->results != nullptr) {
    for (int32_t i = 0; i < kBlinkMaxResults; ++i) {
      BlinkResult& result = param->results[i];
      result.eyeState = gState.eyeStates[i];
      std::memset(result.detail, 0xa5, sizeof(result.detail));
    }
  }
  return gState.processResult;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkProcess), BlinkProcessFunction>);
#endif

FAKE_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  findsharp::test::RecordedDeInit unrecorded;
  findsharp::test::RecordedDeInit& deinit = kRecords ? gState.deinits.emplace_back() : unrecorded;
  if constexpr (kRecords) gState.calls.push_back("DeInit");
  deinit.instanceSlot = instanceSlot;
  if (instanceSlot == nullptr) return 2;
  deinit.instance = *instanceSlot;
#ifndef FAKE_DEINIT_KEEPS_SLOT
  *instanceSlot = nullptr;
#endif
  return 0;
}
static_assert(std::is_same_v<decltype(&FaceAttributeBlinkDeInit), BlinkDeInitFunction>);

#endif  // FAKE_WITHOUT_CALLS
