// The eye-open pass: the first pass's motion score plus the number of faces
// whose eyes the blink detector finds open, handed to the selection together.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "boundscheck/BoundsChecked.h"
#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "diag/Log.h"
#include "diag/Timing.h"
#include "diag/Trace.h"
#include "eyeopen/BlinkDetector.h"
#include "eyeopen/LibWrapper.h"
#include "handle/FrameSelectHandle.h"

namespace findsharp {
namespace {

constexpr size_t kGreySlotBytes = static_cast<size_t>(kBlinkCropBytes);
constexpr size_t kFaceRectCopyBytes = 10 * sizeof(FaceRect);  // 160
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

int32_t FrameSelectHandle::FindsharpframeWithEyeOpen(
    const char* xmlPath, const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
    int32_t framesNum, int32_t faceNum, const FaceRect* faceRect, const FaceAngle* faceAngle,
    int32_t /*reserved*/, const uint8_t* buffer, int32_t rawBit, int32_t bayerPattern,
    FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen) {
  ScopedTrace trace("__FindsharpframeWithEyeOpen__");
  Stopwatch stopwatch;

  if (CheckDataPraError(imageInfo, gyroInfo, oisInfo, framesNum) != 0) {
    FS_LOGE("imageInfo para check failed");
    return kNoFrame;
  }
  if (pFindSharpAlgoInfoWithEyeOpen == nullptr) {
    FS_LOGE("pFindSharpAlgoInfoWithEyeOpen[%p] is  null",
            static_cast<void*>(pFindSharpAlgoInfoWithEyeOpen));
    return kNoFrame;
  }
  const int32_t configResult = LoadCfgFromXml(xmlPath, imageInfo, gyroInfo);
  if (configResult != 0) {
    return configResult;
  }
  double score = 0.0;
  const int32_t scoreResult = CalFrameSharpness(imageInfo, gyroInfo, oisInfo, &score);
  if (scoreResult != 0) {
    return scoreResult;
  }
  mMovementofframes = static_cast<float>(score);

  // Only these fields of the caller's record are ours to write.
  if (pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo != nullptr) {
    *pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo = CalibrationBlock();
  }
  pFindSharpAlgoInfoWithEyeOpen->rawBit = rawBit;
  pFindSharpAlgoInfoWithEyeOpen->bayerPattern = bayerPattern;
  if (memcpy_s(pFindSharpAlgoInfoWithEyeOpen->faceRect, kFaceRectCopyBytes, faceRect,
               kFaceRectCopyBytes) != kEok) {
    FS_LOGW("memcpy_s pFindSharpAlgoInfoWithEyeOpen->faceRect fail!");
  }

  if (mFaceAttrReady) {
    const int32_t eyeOpenNum =
        CalcFrameEyeOpen(imageInfo, faceNum, faceRect, faceAngle, buffer, rawBit, bayerPattern);
    if (eyeOpenNum < 0 || eyeOpenNum == kNoFrame) {
      FS_LOGE("DoEyeOpenDetect is faild, eyeOpenNum = %d", eyeOpenNum);
      return kNoFrame;
    }
    mFrameEyeOpenNum = eyeOpenNum;
  }

  const int32_t result = SelectFrame(framesNum, imageInfo);
  FS_LOG_ALGOTIME("__FindsharpframeWithEyeOpen__", stopwatch.ElapsedMs());
  return result;
}

int32_t FrameSelectHandle::CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum,
                                            const FaceRect* faceRect, const FaceAngle* faceAngle,
                                            const uint8_t* buffer, int32_t rawBit,
                                            int32_t bayerPattern) {
  const DebugSwitches& switches = GetDebugSwitches();
  if (switches.debuglogEnable) {
    FS_LOGI(
        "imageInfo->imageW = %d, imageInfo->imageH=%d, rawBit = %d, bayerPattern = %d, "
        "faceNum = %d, mFrame=%d,mGainX =%f, mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, "
        "focalLength=%f, offsetH = %d,oisflag = %d",
        imageInfo->imageW, imageInfo->imageH, rawBit, bayerPattern, faceNum, mFrame,
        static_cast<double>(mGainX), static_cast<double>(mGainY), static_cast<double>(oisOffsetUs),
        static_cast<double>(gyroOffsetUs), static_cast<double>(focalLength), offsetH, oisflag);
    for (int32_t i = 0; i < faceNum; ++i) {
      FS_LOGI(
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
      DumpToFile("inputRaw", mFrame, ".raw", buffer, static_cast<int32_t>(rawBytes));
    } else {
      FS_LOGW("inputRaw dump skipped, size = %lld is too large", static_cast<long long>(rawBytes));
    }
  }

  const size_t greyBytes = static_cast<size_t>(faceNum > 0 ? faceNum : 0) * kGreySlotBytes;
  std::unique_ptr<uint8_t[]> grey(new (std::nothrow) uint8_t[greyBytes]());
  if (grey == nullptr) {
    // Without a crop buffer the frame is judged on its motion alone.
    FS_LOGE("grey buffer malloc failed, size = %zu", greyBytes);
    return 0;
  }

  const int32_t cropCount =
      RawDataPreProcess(buffer, imageInfo->imageW, imageInfo->imageH, rawBit, bayerPattern, faceNum,
                        faceRect, faceAngle, grey.get());
  int32_t eyeOpenNum = 0;
  if (cropCount >= 1) {
    Stopwatch detectWatch;
    eyeOpenNum =
        DoEyeOpenDetect(grey.get(), kBlinkCropSide, kBlinkCropSide, cropCount, imageInfo->frameNo);
    FS_LOG_ALGOTIME("__DoEyeOpenDetect__", detectWatch.ElapsedMs());
  }

  if (switches.dumpfileEnable) {
    // Written also without a crop: the all-zero file shows the faces were refused.
    DumpToFile("faceRectCrop_", mFrame, ".gray", grey.get(), static_cast<int32_t>(greyBytes));
  }
  return eyeOpenNum;
}

int32_t FrameSelectHandle::DoEyeOpenDetect(uint8_t* grey, int32_t width, int32_t height,
                                           int32_t cropCount, int32_t frameNo) {
  FS_LOGD("start process of open eye detect So");

  // Everything the detector may look at starts zeroed, so that nothing of the
  // stack leaks to it and no result slot it leaves alone counts as open.
  BlinkResult results[kBlinkMaxResults] = {};
  uint8_t workBlock[kBlinkWorkBlockBytes] = {};
  BlinkImage image = {};
  image.crops = grey;
  image.cropBytes = static_cast<int64_t>(width) * height * cropCount;
  image.width = width;
  image.height = height;
  image.strideWidth = width;
  image.strideHeight = height;
  image.channels = kBlinkImageChannels;
  image.format = kBlinkImageFormat;
  BlinkProcessParam process = {};
  process.results = results;
  process.workBlock = workBlock;
  process.image = &image;
  process.cropCount = cropCount;
  process.frameNo = frameNo;

  const int32_t rc = mLibWrapper == nullptr
                         ? LibWrapper::kMissingSymbolResult
                         : mLibWrapper->invoke<int32_t, void*, BlinkProcessParam*, int32_t>(
                               kBlinkProcessSymbol, faceAttrHandle, &process,
                               static_cast<int32_t>(sizeof(process)));
  if (rc != 0) {
    FS_LOGE("FaceAttributeProcess Fail");
    return 0;
  }

  // Never more entries than the array holds, whatever the crop count says.
  const int32_t readable = cropCount < kBlinkMaxResults ? cropCount : kBlinkMaxResults;
  int32_t eyeOpenNum = 0;
  for (int32_t i = 0; i < readable; ++i) {
    if (results[i].eyeState == kBlinkEyesOpen) {
      ++eyeOpenNum;
    }
  }
  FS_LOGD("end DoEyeOpenDetect and success, faceNum = %d, EyeOpenNum = %d", cropCount, eyeOpenNum);
  return eyeOpenNum;
}

}  // namespace findsharp
