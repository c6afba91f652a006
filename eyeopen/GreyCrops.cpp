// SPDX-License-Identifier: Apache-2.0
#include "eyeopen/GreyCrops.h"

#include <cstring>
#include <new>

#include "eyeopen/FaceCrop.h"

namespace findsharp {

uint8_t* GreyCrops::Prepare(int32_t faceNum) {
  // Zero or negative counts still get one slot, so null means only a failed allocation.
  const size_t slots = faceNum > 1 ? static_cast<size_t>(faceNum) : 1u;
  const size_t bytes = slots * static_cast<size_t>(kCropBytes);
  if (slots > mSlots) {
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
    if (grown == nullptr) return nullptr;
    // Replaced only after success, keeping mSlots true to mBytes; old contents need no copying,
    // being cleared below.
    mBytes = std::move(grown);
    mSlots = slots;
  }
  std::memset(mBytes.get(), 0, bytes);
  return mBytes.get();
}

}  // namespace findsharp
