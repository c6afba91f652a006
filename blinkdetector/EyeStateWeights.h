// SPDX-License-Identifier: Apache-2.0
// The open-eye score's weights and the face's thresholds, fitted by
// scripts/train-eye-state (both rule) on the description of every eye the
// classifier finds in the crops of the tuning faces of
// tests/blinkdetector/faces (public-domain and GPL-2+ photographs from
// Debian's packages; see its README): eyes open, painted shut, shut with
// the lid's own skin and shut in the photograph, under the evaluation's
// and the training conditions, each crop also mirrored. Made by the
// commands in the script's help; written by it, not by hand.
#pragma once

#include "EyeStateClassifier.h"

namespace findsharp::blink {

inline constexpr float kEyeScoreBias = -10.795278f;
inline constexpr float kEyeScoreWeights[kEyeFeatureCount] = {
    4.8865356f,     // fill
    -5.323864f,     // contrast
    -0.98583925f,   // reach across
    -0.29148468f,   // reach along
    2.1828859f,     // bounded
    -4.9889097f,    // dark ring
    15.879666f,     // along edges
    -16.513582f,    // spread
    4.1628208f,     // band thickness
    0.15498123f,    // band depth
    1.7381217f,     // white beside
    -2.6053586f,    // band length
    -7.5248051f,    // radius
    -2.022058f,     // grey 0
    1.5857029f,     // grey 1
    -1.3795029f,    // grey 2
    -1.1707098f,    // grey 3
    1.7240962f,     // grey 4
    -2.0298102f,    // grey 5
    0.068682328f,   // grey 6
    0.1046439f,     // grey 7
    -3.2405305f,    // grey 8
    -2.8747463f,    // grey 9
    0.45373404f,    // grey 10
    -0.22888854f,   // grey 11
    -1.6344491f,    // grey 12
    -0.28943926f,   // grey 13
    -2.630441f,     // grey 14
    -1.8968204f,    // grey 15
    -0.073386326f,  // grey 16
    -0.95888609f,   // grey 17
    2.5074902f,     // grey 18
    2.8833766f,     // grey 19
    3.4346192f,     // grey 20
    2.9096165f,     // grey 21
    1.3043712f,     // grey 22
    2.6167388f,     // grey 23
    -23.222977f,    // gradient 0
    -1.4993922f,    // gradient 1
    -3.0704973f,    // gradient 2
    -13.850557f,    // gradient 3
    -25.021658f,    // gradient 4
    26.183182f,     // gradient 5
    -8.5096703f,    // gradient 6
    -7.6125693f,    // gradient 7
    -25.803869f,    // gradient 8
    -3.7507191f,    // gradient 9
    -24.826878f,    // gradient 10
    -4.7636685f,    // gradient 11
    6.7118435f,     // gradient 12
    -10.489768f,    // gradient 13
    -4.1598744f,    // gradient 14
    8.32897f,       // gradient 15
    49.845516f,     // gradient 16
    9.8408604f,     // gradient 17
    9.183917f,      // gradient 18
    7.4363089f,     // gradient 19
    8.960166f,      // gradient 20
    -6.9508638f,    // gradient 21
    9.1221447f,     // gradient 22
    -1.4407175f,    // gradient 23
};
inline constexpr float kWeakerEyeLeast = 1.13f;
inline constexpr float kStrongerEyeLeast = 1.13f;

}  // namespace findsharp::blink
