// SPDX-License-Identifier: Apache-2.0
// FindsharpframeProcessWithEyeOpen: one frame of a burst with faces and RAW
// data. The messages keep the names and lines they have always printed
// (FS_LOG_AT).
#include <android/log.h>

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "api/CallBoundary.h"
#include "api/FramePasses.h"
#include "diag/DebugSwitches.h"
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

constexpr EntrySite kEyeOpenPass = {"FindsharpframeProcessWithEyeOpen",
                                    "FindsharpframeWithEyeOpen",
                                    115,
                                    117,
                                    "frame select fail",
                                    121,
                                    123};

// Shown for a null path: %s must never be handed a null pointer.
constexpr char kNullText[] = "(null)";

struct EyeOpenArguments {
  void* handle;
  const char* xmlPath;
  const ImageInfo* imageInfo;
  const GyroInfo* gyroInfo;
  const OisInfo* oisInfo;
  int32_t framesNum;
  int32_t faceNum;
  const FaceRect* faceRect;
  const FaceAngle* faceAngle;
  const uint8_t* buffer;
  int32_t rawBit;
  int32_t bayerPattern;
  const FindSharpAlgoInfoWithEyeOpen* out;
};

// Pointers first, then the out record's inner pointer, then the values; the
// first failing group ends the check.
bool CheckProcessParam(const EyeOpenArguments& args) {
  if (args.handle == nullptr || args.xmlPath == nullptr || args.imageInfo == nullptr ||
      args.gyroInfo == nullptr || args.oisInfo == nullptr || args.faceRect == nullptr ||
      args.faceAngle == nullptr || args.buffer == nullptr || args.out == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CheckProcessParam", 41,
              "param nullptr: handle[%p], imageInfo[%p] , gyroInfo[%p], pOisInfo[%p], xmlPath[%s], "
              "faceRect[%p], faceAngle[%p], buffer[%p], pFindSharpAlgoInfoWithEyeOpen[%p],",
              args.handle, static_cast<const void*>(args.imageInfo),
              static_cast<const void*>(args.gyroInfo), static_cast<const void*>(args.oisInfo),
              args.xmlPath != nullptr ? args.xmlPath : kNullText,
              static_cast<const void*>(args.faceRect), static_cast<const void*>(args.faceAngle),
              static_cast<const void*>(args.buffer), static_cast<const void*>(args.out));
    return false;
  }
  if (args.out->pFindSharpAlgoInfo == nullptr) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CheckProcessParam", 52,
              "param nullptr: pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo[%p]",
              static_cast<const void*>(args.out->pFindSharpAlgoInfo));
    return false;
  }
  // faceAngle holds faceNum entries: without a face there is no roll to read
  // (the count fails the check anyway), and the message shows 0.
  const int32_t faceRoll = args.faceNum >= 1 ? args.faceAngle[0].faceRoll : 0;
  // bayerPattern is compared signed (negative codes pass here and are refused
  // by the crop dispatch); faceRoll unsigned, so a negative roll fails.
  const bool valuesMatch = args.faceNum >= 1 && args.faceNum <= 5 && args.bayerPattern <= 8 &&
                           args.bayerPattern != 4 && args.framesNum >= 2 &&
                           (args.rawBit == 10 || args.rawBit == 12) &&
                           static_cast<uint32_t>(faceRoll) <= 3u;
  if (!valuesMatch) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "CheckProcessParam", 66,
              "param not match:faceNum =%d, rawbit =%d, framesNum = %d, bayerPattern = %d, "
              "faceRoll[0] = %d",
              args.faceNum, args.rawBit, args.framesNum, args.bayerPattern, faceRoll);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace findsharp

extern "C" int FindsharpframeProcessWithEyeOpen(
    void* handle, const char* xmlPath, ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
    int framesNum, int faceNum, FaceRect* faceRect, FaceAngle* faceAngle, int reserved,
    uint8_t* buffer, int rawBit, int bayerPattern,
    FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen) {
  if (findsharp::GetDebugSwitches().bypass) {
    FS_LOG_AT(ANDROID_LOG_WARN, "FindsharpframeProcessWithEyeOpen", 84,
              "has set property: bypass!");
    return 1;
  }
  const findsharp::EyeOpenArguments args{handle,
                                         xmlPath,
                                         imageInfo,
                                         gyroInfo,
                                         oisInfo,
                                         framesNum,
                                         faceNum,
                                         faceRect,
                                         faceAngle,
                                         buffer,
                                         rawBit,
                                         bayerPattern,
                                         pFindSharpAlgoInfoWithEyeOpen};
  if (!findsharp::CheckProcessParam(args)) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "FindsharpframeProcessWithEyeOpen", 101, "param not correct");
    return findsharp::kNoFrame;
  }

  auto* frameSelect = static_cast<findsharp::FrameSelectHandle*>(handle);
  return findsharp::GuardedCall(findsharp::kEyeOpenPass, findsharp::kNoFrame, [&]() {
    return findsharp::FindsharpframeWithEyeOpen(
        *frameSelect, xmlPath, imageInfo, gyroInfo, oisInfo, framesNum, faceNum, faceRect,
        faceAngle, reserved, buffer, rawBit, bayerPattern, pFindSharpAlgoInfoWithEyeOpen);
  });
}
