// SPDX-License-Identifier: Apache-2.0
#include "select/BurstState.h"

#include <android/log.h>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "select/BurstRanking.h"

namespace findsharp {
bool BurstState::DropOtherRequest(const ImageInfo& image) {
  if (mRecords.empty() || mRecords.front().mApkCaptureTime == image.mApkCaptureTime) {
    return false;
  }
  FS_LOG_AS(ANDROID_LOG_WARN, "SelectFrame",
            "unfinished burst of %d frames dropped: frameNo %d is of capture request %llu, the "
            "burst of request %llu",
            mFrame, image.frameNo, static_cast<unsigned long long>(image.mApkCaptureTime),
            static_cast<unsigned long long>(mRecords.front().mApkCaptureTime));
  Reset();
  return true;
}

int32_t BurstState::SelectFrame(const ImageInfo& image, int32_t framesNum, float score,
                                std::optional<int32_t> eyeOpenNum, float lamda, bool byImage,
                                std::optional<ImageMeasure> imageMeasure) {
  DropOtherRequest(image);
  const int32_t frame = mFrame;
  const int32_t eyes = eyeOpenNum.value_or(mEyeOpenNum);
  // framesNum is validated to 1..10 by the passes; never divide by zero.
  const int32_t index = framesNum > 0 ? frame % framesNum : frame;
  FrameInfo info = MakeFrameRecord(image, index, eyes, score);
  if (byImage) info.image = imageMeasure;
  mRecords.push_back(info);
  ++mFrame;
  mEyeOpenNum = eyes;

  FS_LOG_AT(ANDROID_LOG_INFO, "SelectFrame", 68,
            "mFrame=%d, mSensorTimesTamp = %lld,apkCaptureTime= %lld,mFrameEyeOpenNum=%d", frame,
            static_cast<long long>(info.mSensorTimesTamp),
            static_cast<long long>(info.mApkCaptureTime), eyes);
  FS_LOG_AT(ANDROID_LOG_INFO, "SelectFrame", 72, "mFrame = %d,  framesNum=%d", mFrame, framesNum);

  if (mFrame < framesNum) {
    return kNoFrame;
  }
  if (mFrame > framesNum) {
    FS_LOG_AT(ANDROID_LOG_ERROR, "SelectFrame", 86,
              "mFrame=%d,  framesNum=%d, mFrame lager than framesNum", mFrame, framesNum);
    // Start afresh, or one mis-sized burst would disable the choice for the
    // life of the handle while the records pile up.
    Reset();
    return kNoFrame;
  }
  int32_t chosen = kNoFrame;
  if (byImage) {
    size_t unmeasured = 0;
    for (const FrameInfo& record : mRecords) {
      if (!record.image) ++unmeasured;
    }
    if (unmeasured == 0) {
      chosen = RankBurstByImageMeasure(mRecords, lamda);
    } else {
      // A burst of which no frame was measured is the first pass's (it has
      // no RAW frames), and each unmeasured frame of the eye-open pass has
      // warned already: only a burst of both kinds is worth a warning.
      const int priority = unmeasured == mRecords.size() ? ANDROID_LOG_INFO : ANDROID_LOG_WARN;
      FS_LOG_AS(priority, "SelectFrame",
                "rankMode 2: %d of %d frames have no image measure; the burst is ranked by its "
                "blur spread",
                static_cast<int>(unmeasured), static_cast<int>(mRecords.size()));
      chosen = RankBurst(mRecords, lamda);
    }
  } else {
    chosen = RankBurst(mRecords, lamda);
  }
  Reset();
  return chosen;
}

void BurstState::Reset() {
  mFrame = 0;
  mEyeOpenNum = 0;
  mRecords.clear();
}

}  // namespace findsharp
