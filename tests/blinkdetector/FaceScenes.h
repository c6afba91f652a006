// SPDX-License-Identifier: Apache-2.0
// Camera frames of real faces for the blink detector: the photographs of
// faces/ (see faces/README.md), each with its eyes measured by hand, framed
// as a camera would see them under a condition (face box size, residual
// roll, motion blur, exposure), the eyes open or made shut in one of two
// ways, mosaicked and packed as RAW, and the library's own crop of the face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <opencv2/core.hpp>

namespace findsharp::test {

// Which part of the faces a figure is measured on: the detector was tuned
// on kTuning only; kHeldOut was not looked at while tuning.
enum class FaceSet { kTuning, kHeldOut };

struct EyeOpening {
  cv::Point2f centre;  // photograph pixels
  cv::Size2f halfAxes;
  float tiltDegrees;
};

struct FacePhoto {
  const char* name;
  const char* file;  // in faces/
  FaceSet set;
  EyeOpening eyes[2];     // the face's right eye (left in the picture) first
  bool eyesShut = false;  // the photograph itself shows the eyes shut
};

// Every face of faces/, tuning faces first.
const std::vector<FacePhoto>& Faces();

// The photograph, BGR; throws std::runtime_error when it cannot be read.
cv::Mat LoadFace(const FacePhoto& face);

// How the open eyes of a photograph are made shut.
enum class ShutMethod {
  // Each opening filled by OpenCV's Telea inpainting from the skin around
  // it, and a dark lash line drawn across it.
  kPainted,
  // Each opening covered by the face's own skin: the band just below the
  // opening (the lower lid and the top of the cheek; for a few faces the
  // band above it, see kShutCovers in FaceScenes.cpp), moved over the
  // opening and blended in with a soft edge; the lashes are the opening's
  // own darkest colour, kept thin along the lid's lower edge. No
  // inpainting, no drawn colour of its own.
  kLidSkin,
};
cv::Mat ShutEyes(const cv::Mat& photo, const FacePhoto& face, ShutMethod method);

// The conditions of one frame.
struct FrameCondition {
  const char* name;
  int32_t boxSide = 400;     // face box in frame pixels
  float rollDegrees = 0.0f;  // residual roll of the face in the frame
  float blurPixels = 0.0f;   // length of a straight motion smear, frame pixels
  float blurDegrees = 0.0f;  // its direction
  float exposure = 1.0f;     // fraction of the normal exposure
};
// sharp, blur 2/5/10/20, roll -30..30, box 224..1500, dark 1/4 and 1/16.
const std::vector<FrameCondition>& Conditions();
// Other conditions, for fitting a detector only (never in the tables): rolls,
// smears, box sizes and exposures between and beside those above, and a few
// of them together.
const std::vector<FrameCondition>& TrainingConditions();

// A packed 10-bit Bayer frame (pattern 1) of the face and its face box.
struct FaceFrame {
  int32_t width = 0;
  int32_t height = 0;
  FaceRect box{};
  std::vector<uint8_t> raw;
};
FaceFrame MakeFaceFrame(const cv::Mat& photo, const FacePhoto& face,
                        const FrameCondition& condition);

// Where an eye's centre lands in the library's 224 x 224 crop of the frame.
cv::Point2f CropEyeCentre(const FacePhoto& face, const FrameCondition& condition, int eye);

// The face box a face detector would give in the photograph: a square whose
// side is the eyes' distance / 0.34, with the eyes on the line 0.4 of the
// side from its top, centred between them.
cv::Rect2f PhotoFaceBox(const FacePhoto& face);

}  // namespace findsharp::test
