// SPDX-License-Identifier: Apache-2.0
// Choosing the frame of a complete burst.
#pragma once

#include <cstdint>
#include <vector>

#include "select/FrameInfo.h"

namespace findsharp {

// The best score a burst starts from, above any real one.
inline constexpr float kNoBestScore = 999999.0f;

// Whether a score carries usable motion: above 2^-23 (not a number does not).
bool CountsAsMotion(float score);

// The tolerance of a burst: lamda times its best score that counts as motion
// (kNoBestScore when none does).
float ToleranceThreshold(float bestScore, float lamda);

// Whether a frame with this score may be chosen: it counts as motion and is
// within the tolerance or below 3 pixels.
bool Eligible(float score, float threshold);

// The frameNo of the chosen frame, or 255 when no frame qualifies. The
// records are ranked by CompareFrameInfo; the first, in that order, whose
// score is above 2^-23 and either at most lamda times the burst's best score
// or below 3 pixels is chosen. Reads the records only (ranks a copy); logs
// every ranked record and the choice under SelectFrame.
int32_t RankBurst(const std::vector<FrameInfo>& records, float lamda);

}  // namespace findsharp
