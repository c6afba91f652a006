// SPDX-License-Identifier: Apache-2.0
#include "FaceScenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "support/PackedFrame.h"

namespace findsharp::test {
namespace {

// Eye openings measured by eye on each photograph of faces/ (pixels of the
// file as committed): each ellipse covers the opening from corner to corner,
// at least 0.19 of the eyes' distance wide each side of its centre.
// The first fifteen are tuning faces (the reference detector's weights are
// fitted on them); the faces marked kHeldOut are measured apart.
const std::vector<FacePhoto> kFaces = {
    {"astronaut",
     "astronaut.jpg",
     FaceSet::kTuning,
     {{{88.0f, 96.0f}, {11.0f, 5.0f}, 0.0f}, {{132.0f, 98.0f}, {12.0f, 4.5f}, 4.0f}}},
    {"andersson",
     "andersson.jpg",
     FaceSet::kTuning,
     {{{143.0f, 155.0f}, {13.0f, 5.0f}, -8.0f}, {{213.0f, 146.0f}, {13.0f, 4.5f}, -8.0f}}},
    {"glasses",
     "glasses.jpg",
     FaceSet::kTuning,
     {{{110.0f, 98.0f}, {13.0f, 5.0f}, 0.0f}, {{172.0f, 100.0f}, {12.0f, 5.0f}, 0.0f}}},
    {"hopper",
     "hopper.jpg",
     FaceSet::kTuning,
     {{{158.0f, 159.0f}, {16.0f, 6.0f}, 0.0f}, {{243.0f, 157.0f}, {16.0f, 6.0f}, 0.0f}}},
    {"dahlgren",
     "dahlgren.jpg",
     FaceSet::kTuning,
     {{{142.0f, 155.0f}, {14.0f, 5.0f}, -7.0f}, {{217.0f, 145.0f}, {14.0f, 5.0f}, -7.0f}}},
    {"hat",
     "hat.jpg",
     FaceSet::kTuning,
     {{{93.0f, 136.0f}, {12.0f, 4.5f}, 0.0f}, {{155.0f, 133.0f}, {12.0f, 4.5f}, 0.0f}}},
    {"smile",
     "smile.jpg",
     FaceSet::kTuning,
     {{{84.0f, 135.0f}, {12.0f, 5.0f}, 0.0f}, {{146.0f, 135.0f}, {12.0f, 5.0f}, 0.0f}}},
    {"yawn",
     "yawn.jpg",
     FaceSet::kTuning,
     {{{215.0f, 132.0f}, {16.0f, 5.0f}, 5.0f}, {{322.0f, 137.0f}, {16.0f, 5.0f}, 5.0f}},
     true},
    {"bar",
     "bar.jpg",
     FaceSet::kTuning,
     {{{76.0f, 92.0f}, {10.5f, 4.0f}, -10.0f}, {{128.0f, 83.0f}, {10.5f, 4.0f}, -10.0f}}},
    {"flash",
     "flash.jpg",
     FaceSet::kTuning,
     {{{83.0f, 107.0f}, {11.0f, 4.0f}, -16.0f}, {{138.0f, 91.0f}, {11.0f, 4.0f}, -16.0f}}},
    {"wave",
     "wave.jpg",
     FaceSet::kTuning,
     {{{158.0f, 180.0f}, {21.0f, 8.0f}, 1.0f}, {{269.0f, 182.0f}, {21.0f, 8.0f}, 1.0f}}},
    {"portrait",
     "portrait.jpg",
     FaceSet::kTuning,
     {{{181.0f, 198.0f}, {22.0f, 8.5f}, 1.5f}, {{298.0f, 201.0f}, {22.0f, 8.5f}, 1.5f}}},
    {"flashglasses",
     "flashglasses.jpg",
     FaceSet::kTuning,
     {{{86.0f, 86.0f}, {10.5f, 4.0f}, 2.0f}, {{142.0f, 88.0f}, {10.5f, 4.0f}, 2.0f}}},
    {"pub",
     "pub.jpg",
     FaceSet::kTuning,
     {{{84.0f, 94.0f}, {11.5f, 4.5f}, 2.0f}, {{145.0f, 96.0f}, {11.5f, 4.5f}, 2.0f}}},
    {"pubglass",
     "pubglass.jpg",
     FaceSet::kTuning,
     {{{73.0f, 86.0f}, {10.5f, 4.0f}, -7.0f}, {{127.0f, 79.0f}, {10.5f, 4.0f}, -7.0f}}},
    // Added after the detector's method was settled, measured by hand on the
    // photographs before any detector was run on them: the committed weights
    // are not fitted on them. They have been measured on since (the frozen
    // detector once, a refit of the same method cross-validated) and their
    // crops looked at: held out from the weights, no longer unseen.
    {"tan",
     "tan.jpg",
     FaceSet::kHeldOut,
     {{{62.0f, 61.5f}, {15.0f, 4.5f}, 0.0f}, {{141.0f, 61.0f}, {15.0f, 4.5f}, 0.0f}}},
    {"gapiglasses",
     "gapiglasses.jpg",
     FaceSet::kHeldOut,
     {{{117.0f, 224.5f}, {28.0f, 7.0f}, 0.0f}, {{256.5f, 226.0f}, {28.0f, 7.0f}, 1.0f}}},
    {"goatee",
     "goatee.jpg",
     FaceSet::kHeldOut,
     {{{217.0f, 246.0f}, {28.0f, 8.0f}, -2.0f}, {{343.0f, 241.5f}, {28.0f, 8.0f}, -2.0f}}},
    {"grin",
     "grin.jpg",
     FaceSet::kHeldOut,
     {{{106.5f, 117.5f}, {15.0f, 5.0f}, 2.0f}, {{171.0f, 119.5f}, {15.0f, 5.0f}, 2.0f}}},
    {"downcast",
     "downcast.jpg",
     FaceSet::kHeldOut,
     {{{183.0f, 144.5f}, {24.0f, 7.0f}, -1.5f}, {{308.5f, 141.5f}, {24.0f, 7.0f}, -1.5f}}},
    {"still",
     "still.jpg",
     FaceSet::kHeldOut,
     {{{156.0f, 187.0f}, {25.0f, 5.0f}, 2.0f}, {{289.0f, 192.5f}, {25.0f, 5.0f}, 2.0f}}},
    {"gaze",
     "gaze.jpg",
     FaceSet::kHeldOut,
     {{{214.0f, 115.0f}, {38.0f, 12.0f}, 16.0f}, {{384.0f, 145.0f}, {39.0f, 12.0f}, -6.0f}}},
    {"selfie",
     "selfie.jpg",
     FaceSet::kHeldOut,
     {{{55.0f, 58.0f}, {13.0f, 5.0f}, -1.0f}, {{104.5f, 57.5f}, {13.0f, 5.0f}, -1.0f}}},
    {"beard",
     "beard.jpg",
     FaceSet::kHeldOut,
     {{{66.5f, 71.0f}, {10.0f, 3.5f}, 13.0f}, {{103.5f, 80.0f}, {10.0f, 3.5f}, 13.0f}}},
    {"grey",
     "grey.jpg",
     FaceSet::kHeldOut,
     {{{51.0f, 65.0f}, {11.0f, 4.0f}, 5.0f}, {{95.5f, 69.0f}, {11.0f, 4.0f}, 5.0f}}},
    {"laugh",
     "laugh.jpg",
     FaceSet::kHeldOut,
     {{{100.0f, 120.5f}, {15.0f, 4.0f}, 0.0f}, {{165.0f, 120.5f}, {15.0f, 4.0f}, 0.0f}}},
    {"team1",
     "team1.jpg",
     FaceSet::kHeldOut,
     {{{96.0f, 105.0f}, {13.0f, 5.0f}, 2.0f}, {{150.0f, 107.0f}, {13.0f, 5.0f}, 2.0f}}},
    {"team2",
     "team2.jpg",
     FaceSet::kHeldOut,
     {{{97.0f, 108.0f}, {17.0f, 6.0f}, -4.0f}, {{158.0f, 104.0f}, {17.0f, 6.0f}, -4.0f}}},
    {"team3",
     "team3.jpg",
     FaceSet::kHeldOut,
     {{{99.5f, 113.0f}, {13.0f, 4.5f}, 1.0f}, {{152.5f, 114.0f}, {13.0f, 4.5f}, 1.0f}}},
    {"team5",
     "team5.jpg",
     FaceSet::kHeldOut,
     {{{101.0f, 118.0f}, {16.0f, 4.0f}, -2.0f}, {{160.0f, 116.0f}, {16.0f, 4.0f}, -2.0f}},
     true},
    {"team6",
     "team6.jpg",
     FaceSet::kHeldOut,
     {{{86.0f, 95.0f}, {13.0f, 5.0f}, 15.0f}, {{135.0f, 108.0f}, {13.0f, 5.0f}, 15.0f}}},
    {"shore",
     "shore.jpg",
     FaceSet::kHeldOut,
     {{{82.0f, 121.5f}, {13.0f, 4.5f}, -8.0f}, {{146.0f, 111.0f}, {13.0f, 4.5f}, -8.0f}}},
    {"elder",
     "elder.jpg",
     FaceSet::kHeldOut,
     {{{126.0f, 145.0f}, {15.0f, 5.0f}, -2.0f}, {{194.0f, 143.0f}, {15.0f, 5.0f}, -2.0f}}},
};

// Faces whose eyes, to be shut, need more covered than the opening as
// measured: the ellipse each way of shutting covers instead (a zero size:
// the opening itself), and where the lid skin comes from (photograph pixels
// along the eye's up-down axis, positive below the ellipse; zero: as for
// every other face, the ellipse's height and 2 pixels below it). Every
// other face is shut over its openings.
struct ShutCover {
  const char* face;
  EyeOpening painted[2];
  EyeOpening lidSkin[2];
  float lidSkinFrom;
};
const ShutCover kShutCovers[] = {
    // The dark iris and the shadow of the upper lid reach 10 pixels above
    // the narrow openings: painted over from the openings alone, they stay
    // as a dark spot.
    {"still",
     {{{156.0f, 185.0f}, {25.0f, 8.0f}, 2.0f}, {{289.0f, 191.0f}, {25.0f, 8.0f}, 2.0f}},
     {},
     0.0f},
    // The irises (radius 14 to 16 pixels) reach above the openings: painted
    // over from the openings alone, the inpainting fills them from the
    // iris's own top and leaves a dark disc. The face's left eye has its
    // lashes and the shadow of its lid 10 pixels above that as well: it is
    // painted from the lid's skin above them.
    {"gaze",
     {{{214.0f, 115.0f}, {38.0f, 15.0f}, 16.0f}, {{384.0f, 142.0f}, {40.0f, 21.0f}, -6.0f}},
     {},
     0.0f},
    // The photo filter has smeared each eye into a dark almond of 44 by 26
    // pixels, wider and taller than the opening: covering the opening alone
    // leaves its rim above and below, and the skin taken from just below
    // the opening is the lower rim. The skin below the almond has the
    // smile's dark marks in it: the lid skin comes from above, between the
    // almond and the brow.
    {"team2",
     {{{97.0f, 106.0f}, {22.0f, 12.0f}, -4.0f}, {{159.0f, 103.0f}, {22.0f, 12.0f}, -4.0f}},
     {{{97.0f, 106.0f}, {22.0f, 12.0f}, -4.0f}, {{159.0f, 103.0f}, {22.0f, 12.0f}, -4.0f}},
     -29.0f},
};

const std::vector<FrameCondition> kConditions = [] {
  std::vector<FrameCondition> list;
  const auto add = [&list](const char* name) -> FrameCondition& {
    list.push_back(FrameCondition{});
    list.back().name = name;
    return list.back();
  };
  add("sharp");
  add("blur 2 px").blurPixels = 2.0f;
  add("blur 5 px").blurPixels = 5.0f;
  add("blur 10 px").blurPixels = 10.0f;
  add("blur 20 px").blurPixels = 20.0f;
  add("blur 10 px, 60 deg").blurPixels = 10.0f;
  list.back().blurDegrees = 60.0f;
  add("roll -30").rollDegrees = -30.0f;
  add("roll -15").rollDegrees = -15.0f;
  add("roll +15").rollDegrees = 15.0f;
  add("roll +30").rollDegrees = 30.0f;
  add("box 224").boxSide = 224;
  add("box 300").boxSide = 300;
  add("box 900").boxSide = 900;
  add("box 1500").boxSide = 1500;
  add("dark 1/4").exposure = 0.25f;
  add("dark 1/16").exposure = 1.0f / 16.0f;
  return list;
}();

const std::vector<FrameCondition> kTrainingConditions = [] {
  std::vector<FrameCondition> list;
  const auto add = [&list](const char* name) -> FrameCondition& {
    list.push_back(FrameCondition{});
    list.back().name = name;
    return list.back();
  };
  add("train roll -8").rollDegrees = -8.0f;
  add("train roll +8").rollDegrees = 8.0f;
  add("train roll -22").rollDegrees = -22.0f;
  add("train roll +22").rollDegrees = 22.0f;
  add("train blur 3 px, 90 deg").blurPixels = 3.0f;
  list.back().blurDegrees = 90.0f;
  add("train blur 7 px, 120 deg").blurPixels = 7.0f;
  list.back().blurDegrees = 120.0f;
  add("train blur 15 px, 30 deg").blurPixels = 15.0f;
  list.back().blurDegrees = 30.0f;
  add("train box 260").boxSide = 260;
  add("train box 500").boxSide = 500;
  add("train box 700").boxSide = 700;
  add("train dark 1/8").exposure = 0.125f;
  add("train dark 1/32").exposure = 1.0f / 32.0f;
  FrameCondition& mixed = add("train blur 5 px, roll +10, dark 1/4");
  mixed.blurPixels = 5.0f;
  mixed.rollDegrees = 10.0f;
  mixed.exposure = 0.25f;
  FrameCondition& small = add("train box 260, blur 5 px, 45 deg");
  small.boxSide = 260;
  small.blurPixels = 5.0f;
  small.blurDegrees = 45.0f;
  FrameCondition& turned = add("train roll -20, blur 10 px, 150 deg");
  turned.rollDegrees = -20.0f;
  turned.blurPixels = 10.0f;
  turned.blurDegrees = 150.0f;
  return list;
}();

cv::Mat EllipseMask(const cv::Size& size, const EyeOpening& eye, float grow) {
  cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
  const cv::Size2f axes(2.0f * (eye.halfAxes.width + grow), 2.0f * (eye.halfAxes.height + grow));
  cv::ellipse(mask, cv::RotatedRect(eye.centre, axes, eye.tiltDegrees), cv::Scalar(255),
              cv::FILLED);
  return mask;
}

// The ellipse a way of shutting covers over an eye: the face's cover where
// kShutCovers gives one, the opening otherwise.
const ShutCover* CoverOf(const FacePhoto& face) {
  for (const ShutCover& cover : kShutCovers) {
    if (std::strcmp(cover.face, face.name) == 0) return &cover;
  }
  return nullptr;
}
const EyeOpening& Covered(const FacePhoto& face, ShutMethod method, int eye) {
  if (const ShutCover* cover = CoverOf(face)) {
    const EyeOpening& e =
        method == ShutMethod::kPainted ? cover->painted[eye] : cover->lidSkin[eye];
    if (e.halfAxes.width > 0.0f) return e;
  }
  return face.eyes[eye];
}

cv::Mat PaintShut(const cv::Mat& photo, const FacePhoto& face) {
  cv::Mat mask = cv::Mat::zeros(photo.size(), CV_8UC1);
  for (int e = 0; e < 2; ++e) {
    cv::Mat one = EllipseMask(photo.size(), Covered(face, ShutMethod::kPainted, e), 3.0f);
    mask |= one;
  }
  cv::Mat shut;
  cv::inpaint(photo, mask, shut, 6.0, cv::INPAINT_TELEA);
  const cv::Scalar lash(28, 32, 45);
  for (const EyeOpening& eye : face.eyes) {
    const cv::Point centre(static_cast<int>(eye.centre.x), static_cast<int>(eye.centre.y + 1.0f));
    const cv::Size arc(static_cast<int>(eye.halfAxes.width), 3);
    cv::ellipse(shut, centre, arc, eye.tiltDegrees, 0.0, 180.0, lash, 2, cv::LINE_AA);
  }
  return shut;
}

cv::Mat LidSkinShut(const cv::Mat& photo, const FacePhoto& face) {
  cv::Mat shut = photo.clone();
  for (int e = 0; e < 2; ++e) {
    const EyeOpening& eye = Covered(face, ShutMethod::kLidSkin, e);
    // The lid: the skin just below the opening (the lower lid and the top of
    // the cheek), as high as the opening and a little wider, moved up over
    // it by the opening's height (as warpAffine takes the map: the picture
    // at p + down lands at p); for a face of kShutCovers from where it says.
    const ShutCover* faceCover = CoverOf(face);
    const float lift = faceCover != nullptr && faceCover->lidSkinFrom != 0.0f
                           ? faceCover->lidSkinFrom
                           : 2.0f * eye.halfAxes.height + 2.0f;
    const double radians = eye.tiltDegrees * CV_PI / 180.0;
    const cv::Point2f down(static_cast<float>(-std::sin(radians) * lift),
                           static_cast<float>(std::cos(radians) * lift));
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1.0, 0.0, -down.x, 0.0, 1.0, -down.y);
    cv::Mat lid;
    cv::warpAffine(photo, lid, shift, photo.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    // A soft-edged cover of the opening.
    cv::Mat cover = EllipseMask(photo.size(), eye, 2.5f);
    cv::Mat weight;
    cover.convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::GaussianBlur(weight, weight, cv::Size(0, 0), 1.5);
    // The lashes: along the lid's lower edge, the darkest of the opening's
    // own pixels (its lash line), one to two pixels high.
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    double darkest = 0.0;
    cv::Point darkestAt;
    cv::minMaxLoc(grey, &darkest, nullptr, &darkestAt, nullptr,
                  EllipseMask(photo.size(), eye, 0.0f));
    const cv::Vec3b lashColour = photo.at<cv::Vec3b>(darkestAt);
    cv::Mat lashMask = cv::Mat::zeros(photo.size(), CV_8UC1);
    const cv::Point2f lashCentre = eye.centre + cv::Point2f(0.0f, 0.5f * eye.halfAxes.height);
    cv::ellipse(lashMask, cv::Point(lashCentre), cv::Size(static_cast<int>(eye.halfAxes.width), 2),
                eye.tiltDegrees, 10.0, 170.0, cv::Scalar(255), 1, cv::LINE_8);
    cv::Mat lashWeight;
    lashMask.convertTo(lashWeight, CV_32F, 0.6 / 255.0);
    cv::GaussianBlur(lashWeight, lashWeight, cv::Size(0, 0), 0.7);
    for (int y = 0; y < shut.rows; ++y) {
      for (int x = 0; x < shut.cols; ++x) {
        const float w = weight.at<float>(y, x);
        const float l = lashWeight.at<float>(y, x);
        if (w <= 0.0f && l <= 0.0f) continue;
        cv::Vec3b& out = shut.at<cv::Vec3b>(y, x);
        const cv::Vec3b skin = lid.at<cv::Vec3b>(y, x);
        for (int c = 0; c < 3; ++c) {
          float v = (1.0f - w) * out[c] + w * skin[c];
          v = (1.0f - l) * v + l * lashColour[c];
          out[c] = cv::saturate_cast<uint8_t>(v);
        }
      }
    }
  }
  return shut;
}

}  // namespace

const std::vector<FacePhoto>& Faces() { return kFaces; }
const std::vector<FrameCondition>& Conditions() { return kConditions; }
const std::vector<FrameCondition>& TrainingConditions() { return kTrainingConditions; }

cv::Mat LoadFace(const FacePhoto& face) {
  const std::string path = std::string(FINDSHARP_FACE_PHOTOS) + "/" + face.file;
  cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
  if (photo.empty()) throw std::runtime_error("cannot read the face photograph " + path);
  return photo;
}

cv::Mat ShutEyes(const cv::Mat& photo, const FacePhoto& face, ShutMethod method) {
  return method == ShutMethod::kPainted ? PaintShut(photo, face) : LidSkinShut(photo, face);
}

cv::Rect2f PhotoFaceBox(const FacePhoto& face) {
  const cv::Point2f a = face.eyes[0].centre;
  const cv::Point2f b = face.eyes[1].centre;
  const float distance = static_cast<float>(cv::norm(b - a));
  const float side = distance / 0.34f;
  const cv::Point2f middle = 0.5f * (a + b);
  return cv::Rect2f(middle.x - 0.5f * side, middle.y - 0.4f * side, side, side);
}

cv::Point2f CropEyeCentre(const FacePhoto& face, const FrameCondition& condition, int eye) {
  const cv::Rect2f box = PhotoFaceBox(face);
  const cv::Point2f centre(box.x + 0.5f * box.width, box.y + 0.5f * box.height);
  const cv::Mat turn = cv::getRotationMatrix2D(centre, condition.rollDegrees, 224.0 / box.width);
  const cv::Point2f p = face.eyes[eye].centre;
  return cv::Point2f(static_cast<float>(turn.at<double>(0, 0) * p.x + turn.at<double>(0, 1) * p.y +
                                        turn.at<double>(0, 2) - centre.x + 112.0),
                     static_cast<float>(turn.at<double>(1, 0) * p.x + turn.at<double>(1, 1) * p.y +
                                        turn.at<double>(1, 2) - centre.y + 112.0));
}

FaceFrame MakeFaceFrame(const cv::Mat& photo, const FacePhoto& face,
                        const FrameCondition& condition) {
  const cv::Rect2f photoBox = PhotoFaceBox(face);
  const int32_t box = condition.boxSide;
  // The frame: the box with a margin of a quarter box each side, sides
  // multiples of 4 and the box's offsets even.
  const int32_t margin = std::max(16, (box / 4) & ~3);
  FaceFrame frame;
  frame.width = box + 2 * margin + (4 - (box + 2 * margin) % 4) % 4;
  frame.height = frame.width;
  const int32_t left = margin;
  const int32_t top = margin;
  frame.box = FaceRect{left, top, left + box - 1, top + box - 1};

  // Photograph to frame: scale, then turn by the roll about the box centre.
  const double scale = box / photoBox.width;
  const cv::Point2f photoCentre(photoBox.x + 0.5f * photoBox.width,
                                photoBox.y + 0.5f * photoBox.height);
  const cv::Point2f frameCentre(left + 0.5f * box, top + 0.5f * box);
  cv::Mat map = cv::getRotationMatrix2D(photoCentre, condition.rollDegrees, scale);
  map.at<double>(0, 2) += frameCentre.x - photoCentre.x;
  map.at<double>(1, 2) += frameCentre.y - photoCentre.y;
  cv::Mat scene;
  cv::warpAffine(photo, scene, map, cv::Size(frame.width, frame.height), cv::INTER_CUBIC,
                 cv::BORDER_REFLECT);

  // Linear light, smeared along a straight line, at the exposure.
  cv::Mat linear;
  scene.convertTo(linear, CV_32FC3, 1.0 / 255.0);
  cv::pow(linear, 2.2, linear);
  if (condition.blurPixels > 0.0f) {
    const int32_t length = static_cast<int32_t>(std::ceil(condition.blurPixels)) | 1;
    cv::Mat kernel = cv::Mat::zeros(length + 2, length + 2, CV_32F);
    const double radians = condition.blurDegrees * CV_PI / 180.0;
    const cv::Point2f centre(0.5f * (length + 1), 0.5f * (length + 1));
    const cv::Point2f half(static_cast<float>(std::cos(radians) * 0.5 * condition.blurPixels),
                           static_cast<float>(std::sin(radians) * 0.5 * condition.blurPixels));
    // The smear as a thin anti-aliased line, normalised to keep the light.
    cv::Mat line = cv::Mat::zeros(kernel.size() * 8, CV_8UC1);
    cv::line(line, (centre - half) * 8.0f, (centre + half) * 8.0f, cv::Scalar(255), 8, cv::LINE_AA,
             0);
    cv::resize(line, kernel, kernel.size(), 0, 0, cv::INTER_AREA);
    kernel.convertTo(kernel, CV_32F);
    kernel /= cv::sum(kernel)[0];
    cv::filter2D(linear, linear, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
  }
  const double maxCode = 1023.0;
  const double gain = maxCode * condition.exposure;
  // Bayer pattern 1: red, green / green, blue; OpenCV's BGR order.
  constexpr int kColours[2][2] = {{2, 1}, {1, 0}};
  const PackedFrame packed = Pack(frame.width, frame.height, 10, [&](int32_t x, int32_t y) {
    const float v = linear.at<cv::Vec3f>(y, x)[kColours[y & 1][x & 1]];
    return static_cast<int32_t>(std::clamp(std::lround(v * gain), 0L, 1023L));
  });
  frame.raw = packed.bytes;
  return frame;
}

}  // namespace findsharp::test
