// SPDX-License-Identifier: Apache-2.0
// The detector's three calls, as the library's eye-open pass makes them
// (eyeopen/BlinkDetector.h pins the records). Everything the detector keeps
// lives in the instance that Init hands out: any number of instances may be
// used at once, each by one thread at a time.
//
// Every record is checked before it is used: a null pointer, a size that is
// not the record's, a crop count outside 1 to 12, a byte count that does not
// match the count or an image that is not 224 x 224 grey is refused with
// kBlinkFailure and nothing written. An instance is recognised by its
// address in the registry of live instances, never by reading through the
// caller's pointer. The allocator table that Init receives is never called:
// the table's entries have no signatures the interface fixes, and the
// detector's memory comes from the ordinary heap, all of it at Init.
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "EyeStateClassifier.h"
#include "eyeopen/BlinkDetector.h"

#define FINDSHARP_BLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace findsharp::blink {
namespace {

// Result of a refused or failed call; 0 is success.
constexpr int32_t kBlinkFailure = 1;
// Result state of a crop whose eyes are not seen open.
constexpr int32_t kBlinkEyesNotOpen = 0;
constexpr int32_t kInitParamSize = static_cast<int32_t>(sizeof(BlinkInitParam));
constexpr int32_t kProcessParamSize = static_cast<int32_t>(sizeof(BlinkProcessParam));

struct DetectorInstance {
  EyeStateClassifier classifier;
};

// The live instances. Process and DeInit look the caller's pointer up here
// before they use it, so that a released or foreign pointer is refused
// without being read. The lock is held for the look-up only: each instance
// is used by one thread at a time, and only its owner releases it.
class Registry {
 public:
  // False when the entry could not be made (no memory).
  bool Add(DetectorInstance* instance) {
    try {
      const std::lock_guard<std::mutex> lock(mMutex);
      return mLive.insert(instance).second;
    } catch (...) {
      return false;
    }
  }
  bool Contains(const void* pointer) const {
    try {
      const std::lock_guard<std::mutex> lock(mMutex);
      return mLive.count(pointer) != 0;
    } catch (...) {
      return false;
    }
  }
  bool Remove(const void* pointer) {
    try {
      const std::lock_guard<std::mutex> lock(mMutex);
      return mLive.erase(pointer) != 0;
    } catch (...) {
      return false;
    }
  }

 private:
  mutable std::mutex mMutex;
  std::set<const void*> mLive;
};

Registry& LiveInstances() {
  // Built in place without the heap, and never destroyed: a host may
  // release its last instance while the process exits.
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* const registry = new (storage) Registry();
  return *registry;
}

// The 24 bytes of a result entry after its state: what the classifier saw.
struct ResultDetail {
  int32_t eyesFound;       // eyes seen, open or shut (0 to 2)
  int16_t eyeBoxes[2][4];  // x, y, width, height of each iris disc's square; zero when not seen
  int16_t fill[2];         // the share of each disc the iris fills, per mille
};
static_assert(sizeof(ResultDetail) == sizeof(BlinkResult::detail), "result detail layout");

bool WellFormed(const BlinkProcessParam* param, int32_t paramSize) {
  if (param == nullptr || paramSize != kProcessParamSize) return false;
  if (param->results == nullptr || param->image == nullptr) return false;
  if (param->cropCount < 1 || param->cropCount > kBlinkMaxResults) return false;
  const BlinkImage& image = *param->image;
  return image.crops != nullptr &&
         image.cropBytes == static_cast<int64_t>(kBlinkCropBytes) * param->cropCount &&
         image.width == kBlinkCropSide && image.height == kBlinkCropSide &&
         image.strideWidth == kBlinkCropSide && image.strideHeight == kBlinkCropSide &&
         image.channels == kBlinkImageChannels && image.format == kBlinkImageFormat;
}

BlinkResult ResultOf(const EyeFindings& findings) {
  BlinkResult result{};
  result.eyeState = findings.open() ? kBlinkEyesOpen : kBlinkEyesNotOpen;
  ResultDetail detail{};
  detail.eyesFound = findings.eyesFound();
  for (int i = 0; i < 2; ++i) {
    const EyeFinding& eye = findings.eyes[i];
    if (!eye.found) continue;
    detail.eyeBoxes[i][0] = static_cast<int16_t>(eye.x - eye.radius);
    detail.eyeBoxes[i][1] = static_cast<int16_t>(eye.y - eye.radius);
    detail.eyeBoxes[i][2] = static_cast<int16_t>(2 * eye.radius + 1);
    detail.eyeBoxes[i][3] = static_cast<int16_t>(2 * eye.radius + 1);
    detail.fill[i] = static_cast<int16_t>(eye.fill * 1000.0f + 0.5f);
  }
  std::memcpy(result.detail, &detail, sizeof(detail));
  return result;
}

}  // namespace
}  // namespace findsharp::blink

using findsharp::BlinkInitParam;
using findsharp::BlinkProcessParam;
using findsharp::BlinkResult;
using findsharp::kBlinkCropBytes;
using namespace findsharp::blink;

FINDSHARP_BLINK_EXPORT int32_t FaceAttributeBlinkInit(void** instanceSlot, BlinkInitParam* param,
                                                      int32_t paramSize) {
  // A set slot may hold a live instance: it is not overwritten.
  if (instanceSlot == nullptr || *instanceSlot != nullptr) return kBlinkFailure;
  if (param == nullptr || paramSize != kInitParamSize || param->pAllocator == nullptr) {
    return kBlinkFailure;
  }
  auto* detector = new (std::nothrow) DetectorInstance();
  if (detector == nullptr) return kBlinkFailure;
  if (!LiveInstances().Add(detector)) {
    delete detector;
    return kBlinkFailure;
  }
  *instanceSlot = detector;
  return 0;
}

FINDSHARP_BLINK_EXPORT int32_t FaceAttributeBlinkProcess(void* instance, BlinkProcessParam* param,
                                                         int32_t paramSize) {
  if (instance == nullptr || !LiveInstances().Contains(instance)) return kBlinkFailure;
  if (!WellFormed(param, paramSize)) return kBlinkFailure;
  auto* detector = static_cast<DetectorInstance*>(instance);
  // All crops are classified before any entry is written. The classifier
  // works in its own buffers only: it neither allocates nor throws.
  BlinkResult results[findsharp::kBlinkMaxResults];
  const uint8_t* crops = param->image->crops;
  for (int32_t i = 0; i < param->cropCount; ++i) {
    results[i] =
        ResultOf(detector->classifier.Classify(crops + static_cast<size_t>(i) * kBlinkCropBytes));
  }
  std::memcpy(param->results, results, sizeof(BlinkResult) * static_cast<size_t>(param->cropCount));
  return 0;
}

FINDSHARP_BLINK_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  if (instanceSlot == nullptr) return kBlinkFailure;
  if (*instanceSlot == nullptr || !LiveInstances().Remove(*instanceSlot)) return kBlinkFailure;
  delete static_cast<DetectorInstance*>(*instanceSlot);
  *instanceSlot = nullptr;
  return 0;
}
