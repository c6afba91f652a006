// SPDX-License-Identifier: Apache-2.0
// The ranking measure a tuning file chooses: the element rankMode of
// QP_XML_BestFrame_PARAMS.
#pragma once

#include <cstdint>

#include "config/XmlConfig.h"

namespace findsharp {

// The frames are ranked by their motion score, the box diagonal of the band
// tracks; the value when the file gives no rankMode or an unusable one.
inline constexpr int32_t kRankByMotionScore = 0;
// The frames are ranked by their blur spread (motion/BlurSpread.h).
inline constexpr int32_t kRankByBlurSpread = 1;
// The frames of the eye-open pass are ranked by the green gradient energy of
// their RAW frames (eyeopen/RawSharpness.h); a burst with a frame that has
// none is ranked by the blur spread.
inline constexpr int32_t kRankByImageMeasure = 2;

// What the rankMode element holds.
enum class RankModeText {
  kAbsent,      // no element: the motion score ranks
  kValid,       // 0, 1 or 2
  kMalformed,   // no text, or text that is not a whole decimal number
  kOutOfRange,  // a whole number other than 0, 1 and 2
};

struct RankModeReading {
  RankModeText text = RankModeText::kAbsent;
  int32_t rankMode = kRankByMotionScore;  // what the passes use: 0 unless the text is valid
  int64_t number = 0;                     // the whole number read (kValid, kOutOfRange)
};

// Reads "/Config/QP_XML_BestFrame_PARAMS/rankMode": its text, white space
// around it allowed, must be a whole decimal number with an optional sign;
// only 0, 1 and 2 are used, anything else leaves the motion score ranking.
// Logs nothing; check-tuning names an unusable value.
RankModeReading ReadRankMode(const XmlConfig& document);

// ReadRankMode's rankMode.
int32_t LookUpRankMode(const XmlConfig& document);

}  // namespace findsharp
