// SPDX-License-Identifier: Apache-2.0
// The records of a burst, their order and the choice of a frame.
#include <android/log.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "diag/Log.h"
#include "diag/ResultCodes.h"
#include "numeric/FloatLimits.h"
#include "select/BurstRanking.h"
#include "select/FrameInfo.h"
#include "select/RankingLimits.h"

namespace findsharp {
namespace {

constexpr float kMinimumStart = kNoBestScore;
constexpr uint64_t kLagDivisor = 1000000;

int64_t ShutterLag(uint64_t sensorTime, uint64_t captureTime) {
  // Both quotients are below 2^45, so the signed difference cannot overflow.
  return static_cast<int64_t>(sensorTime / kLagDivisor) -
         static_cast<int64_t>(captureTime / kLagDivisor);
}

}  // namespace

bool CountsAsMotion(float score) { return score > kScoreFloor; }

float ToleranceThreshold(float bestScore, float lamda) {
  return static_cast<float>(lamda * bestScore);
}

bool Eligible(float avgm, float threshold) {
  return CountsAsMotion(avgm) && (avgm <= threshold || avgm < kSharpEnough);
}

namespace {

// A sorted copy of the records being ranked. A burst has at most 10 frames:
// their copy stays off the heap. Only a direct caller can pass more, which
// are ranked in a heap copy.
class RankedFrames {
 public:
  template <typename Less>
  RankedFrames(const std::vector<FrameInfo>& records, Less less) : mCount(records.size()) {
    if (mCount <= mOnStack.size()) {
      std::copy(records.begin(), records.end(), mOnStack.begin());
      mFirst = mOnStack.data();
    } else {
      mOnHeap.assign(records.begin(), records.end());
      mFirst = mOnHeap.data();
    }
    std::sort(mFirst, mFirst + mCount, less);
  }
  RankedFrames(const RankedFrames&) = delete;
  RankedFrames& operator=(const RankedFrames&) = delete;

  const FrameInfo* begin() const { return mFirst; }
  const FrameInfo* end() const { return mFirst + mCount; }
  size_t size() const { return mCount; }
  const FrameInfo& operator[](size_t p) const { return mFirst[p]; }

 private:
  static constexpr size_t kFramesOffHeap = 10;
  std::array<FrameInfo, kFramesOffHeap> mOnStack;
  std::vector<FrameInfo> mOnHeap;
  FrameInfo* mFirst = nullptr;
  size_t mCount;
};

// A record's image measure; a record without one (only a direct caller of
// RankBurstByImageMeasure can pass it) counts as measuring nothing.
ImageMeasure MeasureOf(const FrameInfo& record) {
  return record.image.value_or(ImageMeasure{0, 0});
}

// The keys both rankings lead with: more open eyes first, then the smaller
// absolute shutter lag. Negative when l comes first, positive when r does,
// 0 when they tie on both.
int CompareEyesAndLag(const FrameInfo& l, const FrameInfo& r) {
  if (l.faceEyeOpen != r.faceEyeOpen) {
    return l.faceEyeOpen > r.faceEyeOpen ? -1 : 1;
  }
  // Through double first: std::abs of INT64_MIN would overflow.
  const double leftLag = std::fabs(static_cast<double>(l.shutterlag));
  const double rightLag = std::fabs(static_cast<double>(r.shutterlag));
  if (leftLag != rightLag) {
    return leftLag < rightLag ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool CompareFrameInfo(const FrameInfo& l, const FrameInfo& r) {
  if (const int order = CompareEyesAndLag(l, r)) {
    return order < 0;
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

FrameInfo MakeFrameRecord(const ImageInfo& image, int32_t index, int32_t faceEyeOpen, float score) {
  FrameInfo info{};
  info.index = index;
  info.frameNo = image.frameNo;
  info.mSensorTimesTamp = image.mSensorTimesTamp;
  info.mApkCaptureTime = image.mApkCaptureTime;
  info.faceEyeOpen = faceEyeOpen;
  info.shutterlag = ShutterLag(info.mSensorTimesTamp, info.mApkCaptureTime);
  info.priority.avgm = score;
  std::memcpy(info.reserved, image.reserved, sizeof(info.reserved));
  return info;
}

// The messages report under SelectFrame, the handle's step that ranks.
int32_t RankBurst(const std::vector<FrameInfo>& records, float lamda) {
  const RankedFrames ranked(records, CompareFrameInfo);

  float minimum = kMinimumStart;
  for (size_t p = 0; p < ranked.size(); ++p) {
    const FrameInfo& record = ranked[p];
    const float avgm = record.priority.avgm;
    if (CountsAsMotion(avgm) && avgm < minimum) {
      minimum = avgm;
    }
    FS_LOG_AT(ANDROID_LOG_INFO, "SelectFrame", 102,
              "mInfoArr[%d]:index=%d,frameNo=%d,mSensorTimesTamp=%lld,mApkCaptureTime=%lld,"
              "shutterlag=%lld, avgm=%f,faceEyeOpen=%d",
              static_cast<int>(p), record.index, record.frameNo,
              static_cast<long long>(record.mSensorTimesTamp),
              static_cast<long long>(record.mApkCaptureTime),
              static_cast<long long>(record.shutterlag), static_cast<double>(avgm),
              record.faceEyeOpen);
    // A sanity note only: its limits are not the ones the choice applies.
    if (std::fabs(avgm) < kScoreFloor ||
        static_cast<double>(avgm) - static_cast<double>(kMinimumStart) >
            static_cast<double>(kScoreFloor)) {
      FS_LOG_AT(ANDROID_LOG_WARN, "SelectFrame", 113,
                " mInfoArr[i].priority.avgm is too small than 0.0000000001 or s is to large than "
                "10000 !!! index=%d,priority.avgm=%f",
                record.index, static_cast<double>(avgm));
    }
  }

  const float threshold = ToleranceThreshold(minimum, lamda);
  for (const FrameInfo& record : ranked) {
    if (Eligible(record.priority.avgm, threshold)) {
      FS_LOG_AT(ANDROID_LOG_INFO, "SelectFrame", 123,
                "this is  the flag of first xuanzhen final so-files result:best frame=%d,"
                "mMovementofframes=%f, mFrameEyeOpenNum=%d",
                record.frameNo, static_cast<double>(record.priority.avgm), record.faceEyeOpen);
      return record.frameNo;
    }
  }
  return kNoFrame;
}

bool CompareByImageMeasure(const FrameInfo& l, const FrameInfo& r) {
  if (const int order = CompareEyesAndLag(l, r)) {
    return order < 0;
  }
  return MeasureOf(l).energy > MeasureOf(r).energy;
}

uint64_t DetailEnergy(const FrameInfo& record, uint64_t noise) {
  // A difference of two cell sums carries twice the noise of the within-cell
  // term.
  const uint64_t share = kImageNoiseShare * noise;
  const uint64_t energy = MeasureOf(record).energy;
  return energy > share ? energy - share : 0;
}

int32_t RankBurstByImageMeasure(const std::vector<FrameInfo>& records, float lamda) {
  const RankedFrames ranked(records, CompareByImageMeasure);

  if (ranked.size() == 0) {
    return kNoFrame;
  }
  // The frames of a burst share the scene and the exposure, so their noise
  // is the same; the least noise level of the burst holds the least detail
  // of the finest scale, which blur takes out too.
  uint64_t noise = MeasureOf(ranked[0]).noise;
  for (const FrameInfo& record : ranked) {
    noise = std::min(noise, MeasureOf(record).noise);
  }
  uint64_t best = 0;
  for (size_t p = 0; p < ranked.size(); ++p) {
    const FrameInfo& record = ranked[p];
    best = std::max(best, DetailEnergy(record, noise));
    FS_LOG_AS(ANDROID_LOG_INFO, "SelectFrame",
              "rankMode 2: mInfoArr[%d]: frameNo=%d, shutterlag=%lld, imageMeasure=%llu, "
              "noise=%llu, detail=%llu, spread=%f, faceEyeOpen=%d",
              static_cast<int>(p), record.frameNo, static_cast<long long>(record.shutterlag),
              static_cast<unsigned long long>(MeasureOf(record).energy),
              static_cast<unsigned long long>(MeasureOf(record).noise),
              static_cast<unsigned long long>(DetailEnergy(record, noise)),
              static_cast<double>(record.priority.avgm), record.faceEyeOpen);
  }
  if (best == 0) {
    // No frame shows detail above the noise (a featureless or a very dark
    // scene): the image cannot tell the frames apart, the gyro still can.
    FS_LOG_AS(ANDROID_LOG_INFO, "SelectFrame",
              "rankMode 2: no frame has detail above the noise (noise=%llu); the burst is "
              "ranked by its blur spread",
              static_cast<unsigned long long>(noise));
    return RankBurst(records, lamda);
  }
  // Measures are below 2^53: their doubles are exact, and one product of
  // two doubles rounds the same on every IEEE machine.
  const double factor = static_cast<double>(lamda);
  for (const FrameInfo& record : ranked) {
    const uint64_t detail = DetailEnergy(record, noise);
    if (detail == best || static_cast<double>(detail) * factor >= static_cast<double>(best)) {
      FS_LOG_AS(ANDROID_LOG_INFO, "SelectFrame",
                "rankMode 2: best frame=%d, detail=%llu, largest detail=%llu, "
                "mFrameEyeOpenNum=%d",
                record.frameNo, static_cast<unsigned long long>(detail),
                static_cast<unsigned long long>(best), record.faceEyeOpen);
      return record.frameNo;
    }
  }
  return kNoFrame;
}

}  // namespace findsharp
