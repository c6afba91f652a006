// SPDX-License-Identifier: Apache-2.0
// Camera frames made from scikit-image's astronaut photograph (NASA, public
// domain): the face framed and scaled as a camera would see it, optionally
// with the eyes painted shut and turned by a face roll, mosaicked to a colour
// filter array and packed as RAW bytes, and the library's own crops of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <opencv2/core.hpp>

namespace findsharp::test {

// The photograph, 512 x 512 BGR; throws std::runtime_error when it cannot be read.
cv::Mat LoadAstronaut(const std::string& path);

// The same photograph with both eyes shut: each eye's opening is filled from
// the skin around it (OpenCV's Telea inpainting over an ellipse a little
// larger than the opening) and a dark lash line is drawn along its middle.
cv::Mat PaintEyesShut(const cv::Mat& photo);

// A camera frame of width x height pixels (width a multiple of 4) showing
// the face with a square face box of `faceSide` pixels (even, at least 224)
// in its middle; (width - faceSide) / 2 and (height - faceSide) / 2 even.
struct SceneFraming {
  int32_t width = 336;
  int32_t height = 336;
  int32_t faceSide = 240;
};
cv::Mat FrameScene(const cv::Mat& photo, const SceneFraming& framing);
// The same framing around another point of the photograph (no face there
// for the non-face scene).
cv::Mat FrameSceneAt(const cv::Mat& photo, const SceneFraming& framing, float photoX, float photoY);
// The face box of a framed scene; for a square frame the same for every
// roll, as the box is centred.
FaceRect SceneFaceBox(const SceneFraming& framing);

// The scene as the sensor sees it with the phone turned so that the face has
// roll `faceRoll` (0 to 3): the library's crop for that roll is upright.
cv::Mat TurnForRoll(const cv::Mat& scene, int32_t faceRoll);

// Mosaics a BGR picture (sRGB codes) to the colour order of `bayerPattern`
// (0 to 3 Bayer, 5 to 8 quad-Bayer) with linear sensor codes of `rawBit` bits,
// and packs it.
std::vector<uint8_t> MosaicAndPack(const cv::Mat& bgr, int32_t rawBit, int32_t bayerPattern);

// A packed frame of one level everywhere, and one of uniform random codes.
std::vector<uint8_t> UniformRaw(int32_t width, int32_t height, int32_t rawBit, int32_t level);
std::vector<uint8_t> NoiseRaw(int32_t width, int32_t height, int32_t rawBit, uint32_t seed);

// The library's crop of one face box (through the handle's RAW-to-grey step),
// 224 x 224 grey; throws std::runtime_error when the library makes none.
cv::Mat LibraryCrop(const std::vector<uint8_t>& raw, int32_t width, int32_t height, int32_t rawBit,
                    int32_t bayerPattern, const FaceRect& box, int32_t faceRoll);

}  // namespace findsharp::test
