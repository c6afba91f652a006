// SelectFrame and its sort predicate: collecting one record per frame of a
// burst and choosing a frame with the burst's last one.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "diag/Log.h"
#include "handle/FrameSelectHandle.h"
#include "select/FrameInfo.h"

namespace findsharp {
namespace {

// Scores at or below this (2^-23) carry no usable motion and are never chosen.
constexpr float kScoreFloor = FLT_EPSILON;
constexpr float kMinimumStart = 999999.0f;
// Frames this sharp are eligible whatever the best score of the burst is.
constexpr float kSharpEnough = 3.0f;
constexpr uint64_t kLagDivisor = 1000000;

int64_t ShutterLag(uint64_t sensorTime, uint64_t captureTime) {
  // Both quotients are below 2^45, so the signed difference cannot overflow.
  return static_cast<int64_t>(sensorTime / kLagDivisor) -
         static_cast<int64_t>(captureTime / kLagDivisor);
}

bool Eligible(float avgm, float threshold) {
  return avgm > kScoreFloor && (avgm <= threshold || avgm < kSharpEnough);
}

}  // namespace

bool CompareFrameInfo(const FrameInfo& l, const FrameInfo& r) {
  if (l.faceEyeOpen != r.faceEyeOpen) {
    return l.faceEyeOpen > r.faceEyeOpen;
  }
  // Through double first: std::abs of INT64_MIN would overflow.
  const double leftLag = std::fabs(static_cast<double>(l.shutterlag));
  const double rightLag = std::fabs(static_cast<double>(r.shutterlag));
  if (leftLag != rightLag) {
    return leftLag < rightLag;
  }
  const float leftScore = l.priority.avgm;
  const float rightScore = r.priority.avgm;
  const bool leftNan = std::isnan(leftScore);
  const bool rightNan = std::isnan(rightScore);
  if (leftNan || rightNan) {
    // Not a number counts as smaller than every score, and ties with itself.
    return leftNan && !rightNan;
  }
  return leftScore < rightScore;
}

int32_t FrameSelectHandle::SelectFrame(int32_t framesNum, const ImageInfo* imageInfo) {
  FrameInfo info{};
  // framesNum is validated to 1..10 by the passes; never divide by zero.
  info.index = framesNum > 0 ? mFrame % framesNum : mFrame;
  info.frameNo = imageInfo->frameNo;
  info.mSensorTimesTamp = imageInfo->mSensorTimesTamp;
  info.mApkCaptureTime = imageInfo->mApkCaptureTime;
  info.faceEyeOpen = mFrameEyeOpenNum;
  info.shutterlag = ShutterLag(info.mSensorTimesTamp, info.mApkCaptureTime);
  info.priority.avgm = mMovementofframes;
  std::memcpy(info.reserved, imageInfo->reserved, sizeof(info.reserved));
  mInfoArr.push_back(info);

  FS_LOGI("mFrame=%d, mSensorTimesTamp = %lld,apkCaptureTime= %lld,mFrameEyeOpenNum=%d", mFrame,
          static_cast<long long>(info.mSensorTimesTamp),
          static_cast<long long>(info.mApkCaptureTime), mFrameEyeOpenNum);
  ++mFrame;
  FS_LOGI("mFrame = %d,  framesNum=%d", mFrame, framesNum);

  if (mFrame < framesNum) {
    return kNoFrame;
  }

  auto resetBurst = [this]() {
    mFrame = 0;
    mFrameEyeOpenNum = 0;
    mMovementofframes = 0.0f;
    mInfoArr.clear();
  };

  if (mFrame > framesNum) {
    FS_LOGE("mFrame=%d,  framesNum=%d, mFrame lager than framesNum", mFrame, framesNum);
    // Start afresh, or one mis-sized burst would disable the choice for the
    // life of the handle while the records pile up.
    resetBurst();
    return kNoFrame;
  }

  std::sort(mInfoArr.begin(), mInfoArr.end(), CompareFrameInfo);

  float minimum = kMinimumStart;
  for (size_t p = 0; p < mInfoArr.size(); ++p) {
    const FrameInfo& record = mInfoArr[p];
    const float avgm = record.priority.avgm;
    if (avgm > kScoreFloor && avgm < minimum) {
      minimum = avgm;
    }
    FS_LOGI(
        "mInfoArr[%d]:index=%d,frameNo=%d,mSensorTimesTamp=%lld,mApkCaptureTime=%lld,"
        "shutterlag=%lld, avgm=%f,faceEyeOpen=%d",
        static_cast<int>(p), record.index, record.frameNo,
        static_cast<long long>(record.mSensorTimesTamp),
        static_cast<long long>(record.mApkCaptureTime), static_cast<long long>(record.shutterlag),
        static_cast<double>(avgm), record.faceEyeOpen);
    // A sanity note only: its limits are not the ones the choice applies.
    if (std::fabs(avgm) < kScoreFloor ||
        static_cast<double>(avgm) - static_cast<double>(kMinimumStart) >
            static_cast<double>(kScoreFloor)) {
      FS_LOGW(
          " mInfoArr[i].priority.avgm is too small than 0.0000000001 or s is to large than "
          "10000 !!! index=%d,priority.avgm=%f",
          record.index, static_cast<double>(avgm));
    }
  }

  const float threshold = static_cast<float>(lamda * minimum);
  for (const FrameInfo& record : mInfoArr) {
    if (Eligible(record.priority.avgm, threshold)) {
      FS_LOGI(
          "this is  the flag of first xuanzhen final so-files result:best frame=%d,"
          "mMovementofframes=%f, mFrameEyeOpenNum=%d",
          record.frameNo, static_cast<double>(record.priority.avgm), record.faceEyeOpen);
      const int32_t chosen = record.frameNo;
      resetBurst();
      return chosen;
    }
  }
  resetBurst();
  return kNoFrame;
}

}  // namespace findsharp
