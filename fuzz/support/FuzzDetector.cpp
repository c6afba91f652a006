// A blink detector for the fuzz targets. It honours the detector's calls and
// records, reads every byte of every crop it is handed (so that a crop buffer
// shorter than the count it is told is caught), and answers from the crops'
// content: a crop whose bytes sum to an odd number has open eyes, and a frame
// whose first crop byte is 0x5A fails.
#include "support/FuzzDetector.h"

#include <cstdlib>
#include <cstring>

#include "eyeopen/BlinkDetector.h"

#define FUZZ_DETECTOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using findsharp::BlinkImage;
using findsharp::BlinkInitParam;
using findsharp::BlinkProcessParam;
using findsharp::fuzz::DetectorObservation;

int gInstance;
DetectorObservation gObservation;

[[noreturn]] void Broken(const char* what) {
  __builtin_printf("fuzz detector: %s\n", what);
  std::abort();
}

}  // namespace

FUZZ_DETECTOR_EXPORT const DetectorObservation* FuzzDetectorObservation() { return &gObservation; }

FUZZ_DETECTOR_EXPORT int32_t FaceAttributeBlinkInit(void** instanceSlot, BlinkInitParam* param,
                                                    int32_t paramSize) {
  if (instanceSlot == nullptr || param == nullptr || paramSize != sizeof(BlinkInitParam)) {
    Broken("init record");
  }
  *instanceSlot = &gInstance;
  return 0;
}

FUZZ_DETECTOR_EXPORT int32_t FaceAttributeBlinkProcess(void* instance, BlinkProcessParam* param,
                                                       int32_t paramSize) {
  if (instance != &gInstance || param == nullptr || paramSize != sizeof(BlinkProcessParam)) {
    Broken("process record");
  }
  BlinkProcessParam record;
  std::memcpy(&record, param, sizeof(record));
  BlinkImage image;
  std::memcpy(&image, record.image, sizeof(image));
  if (record.cropCount < 1 || record.cropCount > findsharp::kBlinkMaxResults ||
      image.cropBytes != static_cast<int64_t>(record.cropCount) * findsharp::kBlinkCropBytes ||
      image.width != findsharp::kBlinkCropSide || image.height != findsharp::kBlinkCropSide) {
    Broken("image record");
  }
  ++gObservation.processCalls;
  gObservation.cropCount = record.cropCount;
  gObservation.cropBytes = image.cropBytes;
  gObservation.frameNo = record.frameNo;
  gObservation.openEyes = 0;
  for (int32_t i = 0; i < record.cropCount; ++i) {
    const uint8_t* crop = image.crops + static_cast<ptrdiff_t>(i) * findsharp::kBlinkCropBytes;
    uint32_t sum = 0;
    for (int32_t k = 0; k < findsharp::kBlinkCropBytes; ++k) {
      sum += crop[k];
    }
    const int32_t open = (sum & 1u) != 0 ? findsharp::kBlinkEyesOpen : 0;
    std::memcpy(&record.results[i].eyeState, &open, sizeof(open));
    gObservation.openEyes += open;
  }
  gObservation.result = image.crops[0] == 0x5A ? 1 : 0;
  return gObservation.result;
}

FUZZ_DETECTOR_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  if (instanceSlot == nullptr) {
    Broken("deinit slot");
  }
  *instanceSlot = nullptr;
  return 0;
}
