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

// Sort predicate of rankMode 2: more open eyes first, then the smaller
// absolute shutter lag (as CompareFrameInfo), then the larger image measure.
bool CompareByImageMeasure(const FrameInfo& l, const FrameInfo& r);

// How many times the burst's least noise level is taken from a frame's
// gradient energy.
inline constexpr uint64_t kImageNoiseShare = 2;

// A frame's gradient energy less kImageNoiseShare times noise (the burst's
// least imageNoise), clamped at 0: the energy of the scene's detail.
uint64_t DetailEnergy(const FrameInfo& record, uint64_t noise);

// The choice of rankMode 2, for records that all have an image measure: the
// records are ranked by CompareByImageMeasure; the first, in that order,
// whose detail energy (DetailEnergy with the burst's least noise level)
// times lamda is at least the burst's largest (the frame with the largest is
// always eligible) is chosen. So lamda keeps its meaning as a factor on the
// best frame: a frame is eligible when the best one keeps at most lamda
// times its detail. When no frame has any detail above the noise, the burst
// is ranked by RankBurst instead (on the scores, which rankMode 2 passes as
// blur spreads). The motion score's floor and 3-pixel limit do not apply
// otherwise: the measure has no pixels. Reads the records only; logs every
// ranked record and the choice under SelectFrame.
int32_t RankBurstByImageMeasure(const std::vector<FrameInfo>& records, float lamda);

}  // namespace findsharp
