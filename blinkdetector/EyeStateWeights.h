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

inline constexpr float kEyeScoreBias = -9.3174162f;
inline constexpr float kEyeScoreWeights[kEyeFeatureCount] = {
    5.0263543f,     // fill
    -4.5606375f,    // contrast
    -1.5913099f,    // reach across
    -1.1026684f,    // reach along
    2.2349997f,     // bounded
    -3.8403933f,    // dark ring
    9.1527824f,     // along edges
    -12.366701f,    // spread
    2.982105f,      // band thickness
    0.64127022f,    // band depth
    1.2576942f,     // white beside
    -2.7307882f,    // band length
    -4.63691f,      // radius
    -1.3822795f,    // grey 0
    0.23460664f,    // grey 1
    0.62717026f,    // grey 2
    -0.444354f,     // grey 3
    -0.77858651f,   // grey 4
    -1.0565861f,    // grey 5
    0.10018164f,    // grey 6
    -1.5778097f,    // grey 7
    -2.9682055f,    // grey 8
    -1.6728261f,    // grey 9
    -0.055275567f,  // grey 10
    0.14355506f,    // grey 11
    -1.0763029f,    // grey 12
    0.8374933f,     // grey 13
    -1.6238396f,    // grey 14
    -2.9548893f,    // grey 15
    0.45448935f,    // grey 16
    0.0048754672f,  // grey 17
    2.5921638f,     // grey 18
    2.5510559f,     // grey 19
    4.5071793f,     // grey 20
    1.2081097f,     // grey 21
    -0.35039103f,   // grey 22
    3.065284f,      // grey 23
    -10.117125f,    // gradient 0
    -4.6330085f,    // gradient 1
    -2.7023215f,    // gradient 2
    -16.056973f,    // gradient 3
    -13.284799f,    // gradient 4
    25.673431f,     // gradient 5
    -13.103748f,    // gradient 6
    -4.3911581f,    // gradient 7
    -20.191593f,    // gradient 8
    -6.9718971f,    // gradient 9
    -25.849621f,    // gradient 10
    -1.2138461f,    // gradient 11
    26.16939f,      // gradient 12
    -9.5655003f,    // gradient 13
    0.40086943f,    // gradient 14
    10.096111f,     // gradient 15
    33.934196f,     // gradient 16
    4.6674809f,     // gradient 17
    12.328569f,     // gradient 18
    3.6007288f,     // gradient 19
    21.260386f,     // gradient 20
    -7.5349464f,    // gradient 21
    12.883002f,     // gradient 22
    0.99614316f,    // gradient 23
};
inline constexpr float kWeakerEyeLeast = -0.0099999998f;
inline constexpr float kStrongerEyeLeast = -0.0099999998f;

}  // namespace findsharp::blink
