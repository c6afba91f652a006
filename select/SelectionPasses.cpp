// The first and second passes: validation, tuning file, motion score, and for
// the first pass the ranking of the burst.
#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"
#include "motion/PortableNan.h"

namespace findsharp {

// Scores one frame per call from its gyro and OIS samples. Both passes take the same path: check
// the input, load the tuning file, publish the calibration block, then score. The first pass hands
// its score to SelectFrame, which ranks the burst and supplies the return value. The second writes
// the score to the caller's output instead. Rejected input returns kNoFrame in both, while a
// loading failure returns the loader's own code.
int32_t FrameSelectHandle::Findsharpframe(const char* xmlPath, const ImageInfo* imageInfo,
                                          GyroInfo* gyroInfo, OisInfo* oisInfo, int32_t framesNum,
                                          FindSharpAlgoInfo* pFindSharpAlgoInfo) {
  if (CheckDataPraError(imageInfo, gyroInfo, oisInfo, framesNum) != 0) {
    FS_LOGE("imageInfo para check failed");
    return kNoFrame;
  }
  const int32_t loaded = LoadCfgFromXml(xmlPath, imageInfo, gyroInfo);
  if (loaded != 0) {
    return loaded;
  }
  // The block is optional: with null the frame is still scored and ranked. Once filled, it keeps
  // its values even if scoring fails below.
  if (pFindSharpAlgoInfo != nullptr) {
    *pFindSharpAlgoInfo = CalibrationBlock();
    // Written before scoring, so "cal ret" is always 0.
    FS_LOGI(
        "mGainX =%f, mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, focalLength=%f, offsetH = "
        "%d,oisflag = %d, cal ret = %d",
        static_cast<double>(pFindSharpAlgoInfo->mGainX),
        static_cast<double>(pFindSharpAlgoInfo->mGainY),
        static_cast<double>(pFindSharpAlgoInfo->oisOffsetUs),
        static_cast<double>(pFindSharpAlgoInfo->gyroOffsetUs),
        static_cast<double>(pFindSharpAlgoInfo->focalLength), pFindSharpAlgoInfo->offsetH,
        pFindSharpAlgoInfo->oisflag, 0);
  }
  double score = 0.0;
  if (CalFrameSharpness(imageInfo, gyroInfo, oisInfo, &score) != 0) {
    // The frame is neither recorded nor counted in the burst.
    FS_LOGE("CalFrameSharpness is faild");
    return kNoFrame;
  }
  // SelectFrame has no score parameter, so the score travels through this member and must be set
  // before the call. It is narrowed to float, the type the records are ranked in.
  mMovementofframes = static_cast<float>(score);
  const int32_t result = SelectFrame(framesNum, imageInfo);
  mMovementofframes = 0.0f;
  return result;
}

int32_t FrameSelectHandle::FindsharpframeCal(FindSharpProcessParam* pProcessParam) {
  // pProcessParam, its processInput and its processOutput must not be null: they are dereferenced
  // directly, and CheckDataPraError receives only the pointers held inside the input.
  const FindSharpProcessInput* input = pProcessParam->processInput;
  const char* xmlPath = input->xmlPath;
  ImageInfo* imageInfo = input->imageInfo;
  GyroInfo* gyroInfo = input->gyroInfo;
  OisInfo* oisInfo = input->oisInfo;

  // A single frame: the burst state is neither read nor changed.
  if (CheckDataPraError(imageInfo, gyroInfo, oisInfo, 1) != 0) {
    FS_LOGE("imageInfo para check failed");
    return kNoFrame;
  }
  const int32_t loaded = LoadCfgFromXml(xmlPath, imageInfo, gyroInfo);
  if (loaded != 0) {
    return loaded;
  }
  // The output is first touched here, so both early returns above leave the caller's values as
  // they were.
  FindSharpProcessOutput* output = pProcessParam->processOutput;
  output->algoInfo = CalibrationBlock();
  double score = 0.0;
  const int32_t ret = CalFrameSharpness(imageInfo, gyroInfo, oisInfo, &score);
  const FindSharpAlgoInfo& block = output->algoInfo;
  FS_LOGI(
      "sencond xuanzhen imageInfo:deviceType= %f ,frontFlag=%f ,cameraID=%f,mGainX =%f, "
      "mGainY=%f, oisOffsetUs=%f, gyroOffsetUs =%f, focalLength=%f, offsetH = %d,oisflag = "
      "%d, Cal ret = %d",
      static_cast<double>(imageInfo->deviceType), static_cast<double>(imageInfo->frontFlag),
      static_cast<double>(imageInfo->cameraID), static_cast<double>(block.mGainX),
      static_cast<double>(block.mGainY), static_cast<double>(block.oisOffsetUs),
      static_cast<double>(block.gyroOffsetUs), static_cast<double>(block.focalLength),
      block.offsetH, block.oisflag, ret);
  // A failed scoring leaves the score at 0; only "Cal ret" above tells.
  output->angularVelocity = PortableNan(static_cast<float>(score));
  FS_LOGI(
      "this is  the flag of sencond xuanzhen final so-files result :mFram=%d,"
      "pProcessParam->processOutput->angularVelocity=%f",
      imageInfo->frameNo, static_cast<double>(output->angularVelocity));
  // 0 means the output was filled, not that scoring worked; the first pass returns kNoFrame in
  // that case.
  return 0;
}

}  // namespace findsharp
