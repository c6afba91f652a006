// The blink detector of the parity run. It finds eyes open in a crop whose
// bytes hash to an odd value, so the choice of the eye-open pass depends on
// every byte of every crop, and it keeps a digest of the crops it was given
// for the parity run to report.
#include <cstdint>
#include <cstring>

#include "eyeopen/BlinkDetector.h"

#define PARITY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Seen {
  uint64_t digest = 0xCBF29CE484222325ull;
  int64_t crops = 0;
  int64_t openEyes = 0;
};

Seen gSeen;
int gInstance;  // its address is the instance handed out

// FNV-1a over whole little-endian words; the sizes here are multiples of 8.
uint64_t Fnv(uint64_t hash, const uint8_t* bytes, int64_t size) {
  for (int64_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof(word));
    hash = (hash ^ word) * 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

PARITY_EXPORT int32_t FaceAttributeBlinkInit(void** instanceSlot, findsharp::BlinkInitParam*,
                                             int32_t) {
  *instanceSlot = &gInstance;
  return 0;
}

PARITY_EXPORT int32_t FaceAttributeBlinkProcess(void*, findsharp::BlinkProcessParam* param,
                                                int32_t) {
  const findsharp::BlinkImage& image = *param->image;
  const int64_t count = param->cropCount < findsharp::kBlinkMaxResults
                            ? param->cropCount
                            : findsharp::kBlinkMaxResults;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* crop = image.crops + i * findsharp::kBlinkCropBytes;
    const uint64_t hash = Fnv(0xCBF29CE484222325ull, crop, findsharp::kBlinkCropBytes);
    const bool open = (hash & 1u) != 0;
    param->results[i].eyeState = open ? findsharp::kBlinkEyesOpen : 0;
    gSeen.digest = Fnv(gSeen.digest, reinterpret_cast<const uint8_t*>(&hash), sizeof(hash));
    ++gSeen.crops;
    gSeen.openEyes += open ? 1 : 0;
  }
  return 0;
}

PARITY_EXPORT int32_t FaceAttributeBlinkDeInit(void** instanceSlot) {
  *instanceSlot = nullptr;
  return 0;
}

// What the detector saw since the last call: digest, crops, open eyes.
PARITY_EXPORT void ParityDetectorTake(uint64_t* digest, int64_t* crops, int64_t* openEyes) {
  *digest = gSeen.digest;
  *crops = gSeen.crops;
  *openEyes = gSeen.openEyes;
  gSeen = Seen{};
}
