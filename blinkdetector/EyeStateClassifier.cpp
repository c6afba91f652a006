#include "EyeStateClassifier.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace findsharp::blink {
namespace {

// A face box puts the eyes a little above its middle (on the fixtures' face,
// 0.41 of the box height from its top); the band allows for loose and tight
// boxes and for faces nodding within the library's pitch limit.
constexpr int32_t kBandTop = 28;
constexpr int32_t kBandBottom = 156;
// The band is searched at half size: the cascade's 20-pixel window then
// covers eyes of 40 to 80 crop pixels (the box of an eye with its lids and
// brow, 18 to 36 % of a face box's width), at a quarter of the cost of the
// full size. The library's crops of boxes under about 900 pixels hold less
// detail than 224 pixels anyway: it samples every fourth RAW row.
constexpr int32_t kHalf = 2;
constexpr int32_t kMinEye = 20;
constexpr int32_t kMaxEye = 40;
constexpr double kScaleStep = 1.1;
constexpr int32_t kMinNeighbours = 3;
// The face's two sides, in columns of the half-size band, overlapping so
// that either eye lies wholly in its side. The right side is searched only
// when the left shows no open eye: one is enough for the answer.
constexpr int32_t kSideWidth = 72;
constexpr int32_t kRightSideLeft = kCropSide / kHalf - kSideWidth;

}  // namespace

EyeStateClassifier::EyeStateClassifier(const std::string& cascadePath) {
  try {
    mCascade.load(cascadePath);
  } catch (const cv::Exception&) {
    // An unreadable or malformed file leaves the cascade empty: not loaded.
  }
}

EyeFindings EyeStateClassifier::Classify(const uint8_t* crop) const {
  // The caller's bytes are only read: the header does not copy them.
  const cv::Mat image(kCropSide, kCropSide, CV_8UC1, const_cast<uint8_t*>(crop));
  cv::Mat small;
  cv::resize(image.rowRange(kBandTop, kBandBottom), small, cv::Size(), 1.0 / kHalf, 1.0 / kHalf,
             cv::INTER_AREA);
  cv::Mat band;
  cv::equalizeHist(small, band);

  std::vector<cv::Rect> found;
  for (const int32_t sideLeft : {0, kRightSideLeft}) {
    std::vector<cv::Rect> side;
    mCascade.detectMultiScale(band.colRange(sideLeft, sideLeft + kSideWidth), side, kScaleStep,
                              kMinNeighbours, 0, cv::Size(kMinEye, kMinEye),
                              cv::Size(kMaxEye, kMaxEye));
    for (const cv::Rect& eye : side) found.push_back(eye + cv::Point(sideLeft, 0));
    if (!found.empty()) break;
  }
  std::sort(found.begin(), found.end(),
            [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });

  EyeFindings findings;
  findings.eyesFound = static_cast<int32_t>(found.size());
  for (size_t i = 0; i < found.size() && i < 2; ++i) {
    const cv::Rect& eye = found[i];
    findings.eyes[i] =
        cv::Rect(eye.x * kHalf, eye.y * kHalf + kBandTop, eye.width * kHalf, eye.height * kHalf);
  }
  return findings;
}

}  // namespace findsharp::blink
