/*
 * Turns the ranked scores of a burst into one eligibility flag per frame, in two passes, since the
 * threshold needs the burst's best score first.
 */
#include "Eligibility.h"

namespace findsharp::tool {

std::vector<bool> EligibleFrames(const std::vector<RankedScore>& frames, float lamda) {
  float best = 999999.0f;
  for (const RankedScore& frame : frames) {
    if (frame.ranked && frame.scored && frame.motion > kScoreFloor && frame.motion < best) {
      best = frame.motion;
    }
  }
  // With lamda 1.5 and a best score of 4.0, frames up to 6.0 pass; if the best is 1.0, a frame at
  // 2.9 still passes because it is below kSharpEnough.
  const float threshold = static_cast<float>(lamda * best);
  std::vector<bool> eligible;
  for (const RankedScore& frame : frames) {
    eligible.push_back(frame.ranked && frame.scored && frame.motion > kScoreFloor &&
                       (frame.motion <= threshold || frame.motion < kSharpEnough));
  }
  return eligible;
}

}  // namespace findsharp::tool
