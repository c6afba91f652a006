// Choosing the frame of a complete burst.
#pragma once

#include <cstdint>
#include <vector>

#include "select/FrameInfo.h"

namespace findsharp {

// The frameNo of the chosen frame, or 255 when no frame qualifies. The
// records are ranked by CompareFrameInfo; the first, in that order, whose
// score is above 2^-23 and either at most lamda times the burst's best score
// or below 3 pixels is chosen. Reads the records only (ranks a copy); logs
// every ranked record and the choice under SelectFrame.
int32_t RankBurst(const std::vector<FrameInfo>& records, float lamda);

}  // namespace findsharp
