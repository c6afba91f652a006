// SPDX-License-Identifier: Apache-2.0
// The eye-open step: crops, detection and the dumps of a frame. Its messages
// report under CalcFrameEyeOpen.
#include "eyeopen/EyeOpenPass.h"

#include <android/log.h>

#include <cstddef>
#include <cstdint>

#include "boundscheck/BoundsChecked.h"
#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/BlinkDetector.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/RawToGrey.h"

namespace findsharp {
namespace {

constexpr size_t kGreySlotBytes = static_cast<size_t>(kCropBytes);
constexpr size_t kDumpPathSize = 512;

// A dump path is the dump directory, a stem, the frame counter and a suffix.
bool FormatDumpPath(char (&path)[kDumpPathSize], const char* stem, int32_t frame,
                    const char* suffix) {
  return sprintf_s(path, sizeof(path), "%s%s%d%s", kDumpDirectory, stem, frame, suffix) > 0;
}

void DumpToFile(const char* stem, int32_t frame, const char* suffix, const void* data,
                int32_t size) {
  char path[kDumpPathSize];
  if (FormatDumpPath(path, stem, frame, suffix)) {
    (void)WriteFile(path, data, size);
  }
}

}  // namespace

int32_t CalcFrameEyeOpen(DetectorSession& detector, const FaceLimits& limits, GreyCrops& crops,
                         const EyeOpenFrame& frame) {
  const ImageInfo* imageInfo = frame.imageInfo;
  const int32_t faceNum = frame.faceNum;
  const FaceRect* faceRect = frame.faceRect;
  const int32_t rawBit = frame.rawBit;
  const int32_t bayerPattern = frame.bayerPattern;
  const int32_t mFrame = frame.frameCounter;
  const CalibrationValues& block = *frame.calibration;
  const DebugSwitches& switches = GetDebugSwitches();
  if (switches.debuglogEnable) {
    FS_LOG_AT(ANDROID_LOG_INFO, "CalcFrameEyeOpen", 101,
              "imageInfo->imageW = %d, imageInfo->imageH=%d, rawBit = %d, bayerPattern = %d, "
              "faceNum = %d, mFrame=%d,mGainX =%f, mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, "
              "focalLength=%f, offsetH = %d,oisflag = %d",
              imageInfo->imageW, imageInfo->imageH, rawBit, bayerPattern, faceNum, mFrame,
              static_cast<double>(block.mGainX), static_cast<double>(block.mGainY),
              static_cast<double>(block.oisOffsetUs), static_cast<double>(block.gyroOffsetUs),
              static_cast<double>(block.focalLength), block.offsetH, block.oisflag);
    for (int32_t i = 0; i < faceNum; ++i) {
      FS_LOG_AT(ANDROID_LOG_INFO, "CalcFrameEyeOpen", 109,
                "face %d, faceRect.left = %d, faceRect.right = %d, faceRect.top = %d, "
                "faceRect.bottom = %d",
                i, faceRect[i].left, faceRect[i].right, faceRect[i].top, faceRect[i].bottom);
    }
  }

  if (switches.dumpfileEnable) {
    // The caller's buffer: imageH rows of imageW x rawBit / 8 bytes. Counting
    // the whole frame's bits first would reach past it when a row's bits are
    // not whole bytes. In 64 bits: a large sensor's size overflows 32.
    const int64_t rowBytes = static_cast<int64_t>(imageInfo->imageW) * rawBit / 8;
    const int64_t rawBytes = rowBytes * static_cast<int64_t>(imageInfo->imageH);
    if (rawBytes <= INT32_MAX) {
      DumpToFile("inputRaw", mFrame, ".raw", frame.buffer, static_cast<int32_t>(rawBytes));
    } else {
      FS_LOG_AT(ANDROID_LOG_WARN, "CalcFrameEyeOpen", 125,
                "inputRaw dump skipped, size = %lld is too large",
                static_cast<long long>(rawBytes));
    }
  }

  const size_t greyBytes = static_cast<size_t>(faceNum > 0 ? faceNum : 0) * kGreySlotBytes;
  uint8_t* const grey = crops.Prepare(faceNum);
  if (grey == nullptr) {
    // Without a crop buffer the detection cannot run: the frame fails like
    // any other frame the pass cannot judge, rather than counting as one
    // without open eyes.
    FS_LOG_AT(ANDROID_LOG_ERROR, "CalcFrameEyeOpen", 133, "grey buffer malloc failed, size = %zu",
              greyBytes);
    return kNoFrame;
  }

  const int32_t cropCount =
      RawDataPreProcess(limits, frame.buffer, imageInfo->imageW, imageInfo->imageH, rawBit,
                        bayerPattern, faceNum, faceRect, frame.faceAngle, grey);
  int32_t eyeOpenNum = 0;
  if (cropCount >= 1) {
    Stopwatch detectWatch;
    eyeOpenNum =
        detector.DoEyeOpenDetect(grey, kCropSide, kCropSide, cropCount, imageInfo->frameNo);
    FS_LOG_ALGOTIME_AT("CalcFrameEyeOpen", 145, "__DoEyeOpenDetect__", detectWatch.ElapsedMs());
  }

  if (switches.dumpfileEnable) {
    // Written also without a crop: the all-zero file shows the faces were refused.
    DumpToFile("faceRectCrop_", mFrame, ".gray", grey, static_cast<int32_t>(greyBytes));
  }
  return eyeOpenNum;
}

}  // namespace findsharp
