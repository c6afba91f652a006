// SPDX-License-Identifier: Apache-2.0
// The grey crop buffer of one handle: one kCropBytes slot per face of the
// frame, kept from frame to frame so that a burst's frames allocate nothing
// once the buffer holds as many slots as a frame has faces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace findsharp {

class GreyCrops {
 public:
  // The buffer for faceNum slots (at least one), every byte of them 0, as a
  // crop pass expects it: slots that no crop fills stay 0, in the detector's
  // view and in the dump. Allocates (without throwing) only when faceNum is
  // more than the buffer holds; returns null when that allocation fails, the
  // buffer then unchanged.
  uint8_t* Prepare(int32_t faceNum);

  // Slots held.
  size_t Slots() const { return mSlots; }

 private:
  std::unique_ptr<uint8_t[]> mBytes;
  size_t mSlots = 0;
};

}  // namespace findsharp
