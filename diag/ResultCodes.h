// SPDX-License-Identifier: Apache-2.0
// The results that the library's steps and entry points return, stated once.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

// The general failure code of internal steps.
inline constexpr int32_t kGeneralFailure = static_cast<int32_t>(0x80000000u);
// The result of a pass that chose no frame (and of a refused eye-open call).
inline constexpr int32_t kNoFrame = FINDSHARP_NO_FRAME;
// What a detector call gives when its symbol cannot be had: the general
// failure code, which every caller treats like a nonzero return code of the
// detector.
inline constexpr int32_t kDetectorFailure = kGeneralFailure;

}  // namespace findsharp
