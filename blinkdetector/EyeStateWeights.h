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

inline constexpr float kEyeScoreBias = -8.6986504f;
inline constexpr float kEyeScoreWeights[kEyeFeatureCount] = {
    4.2437854f,     // fill
    -4.6092529f,    // contrast
    -1.1454068f,    // reach across
    -0.15942466f,   // reach along
    2.0475662f,     // bounded
    -2.7791548f,    // dark ring
    8.6026678f,     // along edges
    -25.334002f,    // spread
    4.7709613f,     // band thickness
    0.092952192f,   // band depth
    1.0516773f,     // white beside
    -2.2229648f,    // band length
    -7.3792481f,    // radius
    -2.4177353f,    // grey 0
    1.7210685f,     // grey 1
    -0.44354928f,   // grey 2
    -0.33578509f,   // grey 3
    1.9981366f,     // grey 4
    -2.5948813f,    // grey 5
    0.65295911f,    // grey 6
    -0.27316299f,   // grey 7
    -3.3318298f,    // grey 8
    -3.5884931f,    // grey 9
    0.40169042f,    // grey 10
    0.32250443f,    // grey 11
    -1.7728567f,    // grey 12
    -0.010660344f,  // grey 13
    -3.8490233f,    // grey 14
    -3.1261024f,    // grey 15
    0.55554646f,    // grey 16
    -1.1626691f,    // grey 17
    2.3514988f,     // grey 18
    3.2489719f,     // grey 19
    3.5132027f,     // grey 20
    3.0574958f,     // grey 21
    1.5315552f,     // grey 22
    2.5751839f,     // grey 23
    -22.36244f,     // gradient 0
    -1.509889f,     // gradient 1
    1.3854666f,     // gradient 2
    -14.919727f,    // gradient 3
    -8.0235033f,    // gradient 4
    34.963497f,     // gradient 5
    -13.38831f,     // gradient 6
    -10.774962f,    // gradient 7
    -25.577705f,    // gradient 8
    -2.4699402f,    // gradient 9
    -24.148119f,    // gradient 10
    -0.55394715f,   // gradient 11
    12.350102f,     // gradient 12
    -14.061991f,    // gradient 13
    1.8465279f,     // gradient 14
    23.372494f,     // gradient 15
    66.788139f,     // gradient 16
    1.5959779f,     // gradient 17
    9.317915f,      // gradient 18
    8.1347513f,     // gradient 19
    10.184484f,     // gradient 20
    -10.792463f,    // gradient 21
    23.153461f,     // gradient 22
    3.597739f,      // gradient 23
};
inline constexpr float kWeakerEyeLeast = 0.68000001f;
inline constexpr float kStrongerEyeLeast = 0.68000001f;

}  // namespace findsharp::blink
