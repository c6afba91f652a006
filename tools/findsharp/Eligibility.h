// Which frames the library's choice could take: those within lamda of the
// best score of the ranked frames, or sharp enough on their own. This
// restates the ranking only to show it; the chosen frame is always the
// library's answer.
#pragma once

#include <vector>

namespace findsharp::tool {

// The ranking's limits: scores at or below the floor never count, scores
// below the sharpness limit are always eligible.
inline constexpr float kScoreFloor = 1.1920929e-07f;
inline constexpr float kSharpEnough = 3.0f;

struct RankedScore {
  bool ranked = false;  // the library recorded the frame for the choice
  bool scored = false;  // its second pass succeeded
  float motion = 0.0f;
};

// One flag per frame, in the order given.
std::vector<bool> EligibleFrames(const std::vector<RankedScore>& frames, float lamda);

}  // namespace findsharp::tool
