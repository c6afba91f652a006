// The detector's three calls, as the library's eye-open pass makes them
// (eyeopen/BlinkDetector.h pins the records). Everything the detector keeps
// lives in the instance that Init hands out: any number of instances may be
// used at once, each by one thread at a time.
//
// Every record is checked before it is used: a null pointer, a size that is
// not the record's, a crop count outside 1 to 12, a byte count that does not
// match the count or an image that is not 224 x 224 grey is refused with
// kBlinkFailure and nothing written. The allocator table that Init receives
// is never called: the table's entries have no signatures the interface
// fixes, and the detector's memory comes from the ordinary heap.
#include <cstring>
#include <new>

#include "EyeStateClassifier.h"
#include "eyeopen/BlinkDetector.h"

#ifndef FINDSHARP_BLINK_CASCADE
#define FINDSHARP_BLINK_CASCADE \
  "/usr/share/opencv4/haarcascades/haarcascade_eye_tree_eyeglasses.xml"
#endif

#define FINDSHARP_BLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace findsharp::blink {
namespace {

// Result of a refused or failed call; 0 is success.
constexpr int32_t kBlinkFailure = 1;
// Result state of a crop whose eyes are not seen open.
constexpr int32_t kBlinkEyesNotOpen = 0;
constexpr int32_t kInitParamSize = static_cast<int32_t>(sizeof(BlinkInitParam));
constexpr int32_t kProcessParamSize = static_cast<int32_t>(sizeof(BlinkProcessParam));
// Marks a live instance, so that a pointer that is no instance of this
// detector (a stale or foreign handle) is refused where it can be told.
constexpr uint64_t kInstanceTag = 0x6b6e696c62667366ull;  // "fsfblink"

struct DetectorInstance {
  explicit DetectorInstance(const char* cascadePath) : classifier(cascadePath) {}
  uint64_t tag = kInstanceTag;
  EyeStateClassifier classifier;
};

// The 24 bytes of a result entry after its state: what the cascade saw.
struct ResultDetail {
  int32_t eyesFound;
  int16_t eyeBoxes[2][4];  // x, y, width, height in the crop; zero when not found
  int32_t reserved;        // zero
};
static_assert(sizeof(ResultDetail) == sizeof(BlinkResult::detail), "result detail layout");

DetectorInstance* AsInstance(void* instance) {
  auto* detector = static_cast<DetectorInstance*>(instance);
  if (detector == nullptr || detector->tag != kInstanceTag) return nullptr;
  return detector;
}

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
  detail.eyesFound = findings.eyesFound;
  for (int i = 0; i < 2; ++i) {
    const cv::Rect& eye = findings.eyes[i];
    detail.eyeBoxes[i][0] = static_cast<int16_t>(eye.x);
    detail.eyeBoxes[i][1] = static_cast<int16_t>(eye.y);
    detail.eyeBoxes[i][2] = static_cast<int16_t>(eye.width);
    detail.eyeBoxes[i][3] = static_cast<int16_t>(eye.height);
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
  try {
    auto* detector = new (std::nothrow) DetectorInstance(FINDSHARP_BLINK_CASCADE);
    if (detector == nullptr) return kBlinkFailure;
    if (!detector->classifier.loaded()) {
      delete detector;
      return kBlinkFailure;
    }
    *instanceSlot = detector;
    return 0;
  } catch (...) {
    return kBlinkFailure;
  }
}

FINDSHARP_BLINK_EXPORT int32_t FaceAttributeBlinkProcess(void* instance, BlinkProcessParam* param,
                                                         int32_t paramSize) {
  DetectorInstance* detector = AsInstance(instance);
  if (detector == nullptr || !WellFormed(param, paramSize)) return kBlinkFailure;
  try {
    // All crops are classified before any entry is written, so that a failure
    // leaves the caller's results as they were.
    BlinkResult results[findsharp::kBlinkMaxResults];
    const uint8_t* crops = param->image->crops;
    for (int32_t i = 0; i < param->cropCount; ++i) {
      results[i] =
          ResultOf(detector->classifier.Classify(crops + static_cast<size_t>(i) * kBlinkCropBytes));
    }
    std::memcpy(param->results, results,
                sizeof(BlinkResult) * static_cast<size_t>(param->cropCount));
    return 0;
  } catch (...) {
    return kBlinkFailure;
  }
}

FINDSHARP_BLINK_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  if (instanceSlot == nullptr) return kBlinkFailure;
  DetectorInstance* detector = AsInstance(*instanceSlot);
  if (detector == nullptr) return kBlinkFailure;
  detector->tag = 0;
  delete detector;
  *instanceSlot = nullptr;
  return 0;
}
