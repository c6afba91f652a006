// SPDX-License-Identifier: Apache-2.0
// Open or shut, for one upright 224 x 224 grey face crop, from the eye
// regions themselves.
//
// 1. What: on a grid of points over the two regions where a face box puts
//    the eyes, on the crop lightly smoothed, a disc of an iris's radius and
//    the square ring around it to twice that radius. The ring's mean grey
//    level stands for the skin and the white of the eye, the disc's 10th
//    percentile for the iris; the "fill" is the share of the disc darker
//    than halfway between the two.
//    An open eye's iris fills its disc; a shut eye shows skin there, or the
//    line of the lashes, which crosses the disc in a band and fills a third
//    of it at most, whatever its direction (the face may still lean) and
//    however dark it is. The contrast between the two levels is a ratio of
//    grey levels, so it does not change with the exposure (the crop's grey
//    is a power of the light).
// 2. Where: a face box puts the eyes at a known height above its centre and
//    a known distance apart, turned about the centre by the residual roll
//    (within 32 degrees: the library turns the crop by quarters). Of every
//    such geometry tried, the eight whose weaker eye has the strongest
//    discs near its places (fill times contrast), each pair of discs once,
//    are the candidates.
// 3. Open or shut: each candidate eye is described (EyeFeature: the disc's
//    measures, how far its dark spot reaches, the lids above and below,
//    profiles across and along the eye line, and a patch of the eye in the
//    eye line's frame as grey cells and gradient directions), all of it
//    ratios of grey levels and lengths in shares of the eyes' distance, and
//    scored by a weighted sum fitted on the tuning faces
//    (EyeStateWeights.h, made by scripts/train-eye-state). The candidate
//    whose weaker eye scores highest stands for the face; its eyes are open
//    when both are seen and the weaker score reaches the fitted threshold.
//
// All the memory it works in is part of the object: Classify allocates
// nothing and throws nothing.
#pragma once

#include <array>
#include <cstdint>

namespace findsharp::blink {

inline constexpr int32_t kCropSide = 224;

// What describes an eye for the open-or-shut decision: ratios of grey levels
// (the exposure scales them all alike) and lengths in shares of half the
// eyes' distance (the box's size does not change them).
enum EyeFeature : int32_t {
  kFill,           // the share of the iris disc darker than halfway to the ring
  kContrast,       // the disc's dark level against the ring
  kReachAcross,    // the dark spot's run across the eye line
  kReachAlong,     // and along it
  kBounded,        // lids brighter than the iris above and below (the weaker side)
  kDarkRing,       // the share of the ring as dark as the spot
  kAlongEdges,     // gradient energy across the eye line's direction over all
  kSpread,         // the eye patch's mean deviation over its mean
  kBandThickness,  // the dark band of the profile across the eye line
  kBandDepth,      // how much darker it is than its ends
  kWhiteBeside,    // the brightest beside the iris along the eye line, weaker side
  kBandLength,     // the dark run of the profile along the eye line
  kRadius,         // the disc's radius
  // The eye patch (along the eye line and across it, sized by the eyes'
  // distance) in cells: each cell's mean grey over the patch's, less 1;
  // then the share of the patch's gradient in each cell and direction.
  kPatchGrey,
  kPatchGradients = kPatchGrey + 24,
  kEyeFeatureCount = kPatchGradients + 24,
};
// The patch: kPatchColumns x kPatchRows samples, in 6 x 4 cells for the
// grey and 3 x 2 for the gradients (in 4 directions).
inline constexpr int32_t kPatchColumns = 36;
inline constexpr int32_t kPatchRows = 24;
inline constexpr int32_t kGreyCell = kPatchColumns / 6;
inline constexpr int32_t kGradientCell = kPatchColumns / 3;
static_assert(kPatchRows == 4 * kGreyCell && kPatchRows == 2 * kGradientCell, "square cells");

// One eye as the classifier saw it.
struct EyeFinding {
  bool found = false;                  // a dark blob with a clear contrast was seen
  bool open = false;                   // and it fills its disc as an iris does
  int32_t x = 0, y = 0, radius = 0;    // the disc, crop pixels
  float fill = 0.0f;                   // 0 to 1
  float contrast = 0.0f;               // 0 to 1
  float ringLevel = 0.0f;              // mean grey of the ring
  int32_t darkLevel = 0;               // the disc's 10th percentile grey
  int32_t darkestX = 0, darkestY = 0;  // the disc's darkest pixel (chosen eyes only)
  // How far the dark spot reaches across the eye line and along it, in
  // 32nds of the eyes' half distance (measured for the chosen eyes only).
  int32_t height = 0;
  int32_t width = 0;
  // How much brighter than the iris it is above and below the disc (the
  // weaker side), in shares of the step from the iris to the ring (chosen
  // eyes only).
  float bounded = 0.0f;
  // The open-eye score made of the eye's description (EyeFindings holds
  // it): above 0 leans open.
  float score = 0.0f;
  float Strength() const { return fill * contrast; }
  // The grey below which a pixel belongs to the dark spot.
  float DarkThreshold() const;
};

struct EyeFindings {
  EyeFinding eyes[2];  // the face's right eye (left in the crop) first
  // Each eye's description; zeros for an eye not seen.
  float features[2][kEyeFeatureCount] = {};
  int32_t eyesFound() const { return (eyes[0].found ? 1 : 0) + (eyes[1].found ? 1 : 0); }
  // The face's eyes are open.
  bool faceOpen = false;
  bool open() const { return faceOpen; }
  // The face geometry the eyes were found in: the residual roll in degrees
  // and half the eyes' distance in crop pixels.
  float rollDegrees = 0.0f;
  float halfSpacing = 0.0f;
};

class EyeStateClassifier {
 public:
  EyeStateClassifier();

  // The crop: kCropSide rows of kCropSide bytes; any bytes are allowed.
  EyeFindings Classify(const uint8_t* crop);

  // The grid of disc centres measured for each eye, crop pixels.
  static constexpr int32_t kGridStep = 2;
  static constexpr int32_t kGridLeft[2] = {50, 122};  // first column, each side
  static constexpr int32_t kGridTop = 56;
  static constexpr int32_t kGridAcross = 27;
  static constexpr int32_t kGridDown = 34;
  // Face geometries tried: residual rolls, half the eyes' distance, the eye
  // line's height above the box centre.
  static constexpr int32_t kRolls = 17;
  static constexpr int32_t kHalfSpacings = 4;
  static constexpr int32_t kEyeLines = 5;
  // The strongest geometries (distinct pairs of eyes) that are described
  // and scored; the best scored stands for the face.
  static constexpr int32_t kCandidates = 8;

  // The candidates of the last Classify, strongest first (at least one).
  int32_t CandidateCount() const { return mCandidateCount; }
  const EyeFindings& Candidate(int32_t i) const { return mCandidates[i]; }

 private:
  static constexpr int32_t kSumSide = kCropSide + 1;

  void Prepare(const uint8_t* crop);
  int64_t BoxSum(int32_t left, int32_t top, int32_t width, int32_t height) const;
  EyeFinding MeasureAt(int32_t x, int32_t y, int32_t radius) const;
  // Where the darkest pixel of a measured disc is (the first in rows).
  void LocateDarkest(EyeFinding& eye) const;
  // The share of a measured disc's ring darker than its threshold.
  float DarkRingShare(const EyeFinding& eye) const;
  // The run of pixels darker than the disc's threshold from its darkest
  // pixel in direction (dx, dy) and back, in pixels.
  int32_t DarkRun(const EyeFinding& eye, float dx, float dy, int32_t limit) const;
  // The brightest grey from just outside a measured disc out to reach
  // pixels from its centre in direction (dx, dy), as a share of the step
  // from its dark level to its ring.
  float Bound(const EyeFinding& eye, float dx, float dy, float reach) const;
  // The description of a measured eye into f, along the eye line (c, s), at half the eyes'
  // distance `half`.
  void Describe(const EyeFinding& eye, float c, float s, float half, float* f) const;
  // The eyes of one geometry measured, described and scored.
  void Finish(EyeFindings& findings, int32_t roll, float half) const;
  static float WeakerScore(const EyeFindings& findings);
  int32_t At(float x, float y) const;
  // The strongest measured disc within the tolerance of (x, y) on one side.
  const EyeFinding* StrongestNear(int32_t side, float x, float y) const;

  float mCos[kRolls];
  float mSin[kRolls];
  std::array<uint8_t, kCropSide * kCropSide> mSmooth{};  // 3 x 3 mean of the crop
  std::array<uint16_t, kCropSide * kCropSide> mRowSums{};
  std::array<int32_t, kSumSide * kSumSide> mSum{};  // summed-area table of mSmooth
  std::array<EyeFinding, kGridAcross * kGridDown> mGrid[2];
  EyeFindings mCandidates[kCandidates];
  int32_t mCandidateCount = 0;
};

}  // namespace findsharp::blink
