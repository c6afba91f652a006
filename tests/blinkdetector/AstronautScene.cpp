// SPDX-License-Identifier: Apache-2.0
#include "AstronautScene.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "support/Cores.h"
#include "support/PackedFrame.h"

namespace findsharp::test {
namespace {

// Where things are in the 512 x 512 photograph (measured on it by eye, in
// pixels): the eye openings as ellipses, and the square that a face detector
// would box: the face from the hairline to the chin, ear to ear.
struct EyeOpening {
  cv::Point2f centre;
  cv::Size2f halfAxes;
  float tiltDegrees;
};
const EyeOpening kEyes[] = {
    {{203.0f, 101.0f}, {11.0f, 5.0f}, 0.0f},  // her right eye, on the left of the picture
    {{247.0f, 103.0f}, {12.0f, 4.5f}, 4.0f},
};
constexpr float kFaceCentreX = 225.0f;
constexpr float kFaceCentreY = 115.0f;
constexpr float kFaceSide = 150.0f;

// Colour of each site of the 2 x 2 cell per pattern (pattern mod 5), in the
// order upper left, upper right, lower left, lower right; 0 blue, 1 green,
// 2 red as in OpenCV's BGR. The order matches the library's luma weights.
constexpr int kCellColours[4][4] = {
    {1, 2, 0, 1},  // GRBG
    {2, 1, 1, 0},  // RGGB
    {0, 1, 1, 2},  // BGGR
    {1, 0, 2, 1},  // GBRG
};

}  // namespace

cv::Mat LoadAstronaut(const std::string& path) {
  cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
  if (photo.empty() || photo.cols != 512 || photo.rows != 512) {
    throw std::runtime_error("cannot read the 512 x 512 astronaut photograph " + path);
  }
  return photo;
}

cv::Mat PaintEyesShut(const cv::Mat& photo) {
  cv::Mat mask = cv::Mat::zeros(photo.size(), CV_8UC1);
  for (const EyeOpening& eye : kEyes) {
    const cv::Size grown(static_cast<int>(eye.halfAxes.width + 3.0f),
                         static_cast<int>(eye.halfAxes.height + 3.0f));
    cv::ellipse(mask, cv::Point(eye.centre), grown, eye.tiltDegrees, 0.0, 360.0, cv::Scalar(255),
                cv::FILLED);
  }
  cv::Mat shut;
  cv::inpaint(photo, mask, shut, 6.0, cv::INPAINT_TELEA);
  // The closed lid: a gently drooping line of lashes across the opening.
  const cv::Scalar lash(28, 32, 45);
  for (const EyeOpening& eye : kEyes) {
    const cv::Point centre(static_cast<int>(eye.centre.x), static_cast<int>(eye.centre.y + 1.0f));
    const cv::Size arc(static_cast<int>(eye.halfAxes.width), 3);
    cv::ellipse(shut, centre, arc, eye.tiltDegrees, 0.0, 180.0, lash, 2, cv::LINE_AA);
  }
  return shut;
}

cv::Mat FrameScene(const cv::Mat& photo, const SceneFraming& framing) {
  return FrameSceneAt(photo, framing, kFaceCentreX, kFaceCentreY);
}

cv::Mat FrameSceneAt(const cv::Mat& photo, const SceneFraming& framing, float photoX,
                     float photoY) {
  const double scale = framing.faceSide / kFaceSide;
  // Photograph point (photoX, photoY) lands on the frame's centre.
  cv::Mat map = (cv::Mat_<double>(2, 3) << scale, 0.0, 0.5 * framing.width - scale * photoX, 0.0,
                 scale, 0.5 * framing.height - scale * photoY);
  cv::Mat scene;
  cv::warpAffine(photo, scene, map, cv::Size(framing.width, framing.height), cv::INTER_CUBIC,
                 cv::BORDER_REFLECT);
  return scene;
}

FaceRect SceneFaceBox(const SceneFraming& framing) {
  const int32_t left = (framing.width - framing.faceSide) / 2;
  const int32_t top = (framing.height - framing.faceSide) / 2;
  return FaceRect{left, top, left + framing.faceSide - 1, top + framing.faceSide - 1};
}

cv::Mat TurnForRoll(const cv::Mat& scene, int32_t faceRoll) {
  // The library turns the crop of roll 1 a quarter clockwise, so the sensor
  // must see the face a quarter counter-clockwise; likewise for the others.
  cv::Mat turned;
  switch (faceRoll) {
    case 1:
      cv::rotate(scene, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
      break;
    case 2:
      cv::rotate(scene, turned, cv::ROTATE_180);
      break;
    case 3:
      cv::rotate(scene, turned, cv::ROTATE_90_CLOCKWISE);
      break;
    default:
      turned = scene.clone();
      break;
  }
  return turned;
}

std::vector<uint8_t> MosaicAndPack(const cv::Mat& bgr, int32_t rawBit, int32_t bayerPattern) {
  const bool quad = bayerPattern >= 5;
  const int(&colours)[4] = kCellColours[bayerPattern % 5];
  const double maxCode = std::ldexp(1.0, rawBit) - 1.0;
  // sRGB codes to linear light, as the sensor measured it.
  std::vector<int32_t> linear(256);
  for (int v = 0; v < 256; ++v) {
    linear[static_cast<size_t>(v)] =
        static_cast<int32_t>(std::lround(std::pow(v / 255.0, 2.2) * maxCode));
  }
  const PackedFrame frame = Pack(bgr.cols, bgr.rows, rawBit, [&](int32_t x, int32_t y) {
    const int32_t cx = quad ? (x >> 1) & 1 : x & 1;
    const int32_t cy = quad ? (y >> 1) & 1 : y & 1;
    const int colour = colours[cy * 2 + cx];
    return linear[bgr.at<cv::Vec3b>(y, x)[colour]];
  });
  return frame.bytes;
}

std::vector<uint8_t> UniformRaw(int32_t width, int32_t height, int32_t rawBit, int32_t level) {
  return Uniform(width, height, rawBit, level).bytes;
}

std::vector<uint8_t> NoiseRaw(int32_t width, int32_t height, int32_t rawBit, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> code(0, (1 << rawBit) - 1);
  std::vector<int32_t> codes(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t& c : codes) c = code(random);
  return Pack(width, height, rawBit,
              [&](int32_t x, int32_t y) {
                return codes[static_cast<size_t>(y) * static_cast<size_t>(width) +
                             static_cast<size_t>(x)];
              })
      .bytes;
}

cv::Mat LibraryCrop(const std::vector<uint8_t>& raw, int32_t width, int32_t height, int32_t rawBit,
                    int32_t bayerPattern, const FaceRect& box, int32_t faceRoll) {
  test::Cores cores;
  const FaceAngle angle{faceRoll, 0.0f, 0.0f};
  cv::Mat crop = cv::Mat::zeros(224, 224, CV_8UC1);
  const int32_t made = cores.RawDataPreProcess(raw.data(), width, height, rawBit, bayerPattern, 1,
                                               &box, &angle, crop.data);
  if (made != 1) throw std::runtime_error("the library made no crop of the face box");
  return crop;
}

}  // namespace findsharp::test
