// Open or shut, for one upright 224 x 224 grey face crop: OpenCV's eye
// cascade looks for eyes in the band of the crop where a face box puts them.
// An eye that the cascade finds is an open eye: the cascade was trained on
// open eyes, and a shut eye shows it no pupil, iris or white.
#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

namespace findsharp::blink {

inline constexpr int32_t kCropSide = 224;

// What the cascade saw in one crop.
struct EyeFindings {
  int32_t eyesFound = 0;  // eye boxes found before the answer was certain
  cv::Rect eyes[2];       // the two largest, crop coordinates; empty when fewer found
  bool open() const { return eyesFound >= 1; }
};

class EyeStateClassifier {
 public:
  // Loads the cascade file; loaded() tells whether that worked.
  explicit EyeStateClassifier(const std::string& cascadePath);
  bool loaded() const { return !mCascade.empty(); }

  // The crop: kCropSide rows of kCropSide bytes. Any bytes are allowed. Throws
  // only what OpenCV throws (cv::Exception, std::bad_alloc).
  EyeFindings Classify(const uint8_t* crop) const;

 private:
  // detectMultiScale is not const in OpenCV's interface; it changes no state
  // of the classifier that one call leaves for the next.
  mutable cv::CascadeClassifier mCascade;
};

}  // namespace findsharp::blink
