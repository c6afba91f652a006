// Open or shut, for one upright 224 x 224 grey face crop, from the eye
// regions themselves. The face box puts each eye in a known window of the
// crop (left and right of the middle, a little above half height); in each
// window the classifier looks for the iris: a compact dark blob with
// brighter surroundings on its left, its right and below (the white of the
// eye, the lower lid). A shut eye shows skin there, crossed at most by the
// thin line of the lashes, which is dark along its whole length and so has
// no bright side; brows, hair and the rims of glasses are long dark bands
// of the same kind. The measure is a ratio of grey levels, so that it does
// not change with the exposure (the crop's grey is a power of the light).
//
// All the memory it works in is part of the object: Classify allocates
// nothing and throws nothing.
#pragma once

#include <array>
#include <cstdint>

namespace findsharp::blink {

inline constexpr int32_t kCropSide = 224;

// One eye as the classifier saw it.
struct EyeFinding {
  bool found = false;  // a dark blob with at least one bright side was seen
  bool open = false;   // and it is an iris: bright on both sides and below
  int32_t x = 0, y = 0, side = 0;  // the blob's square, crop pixels
  float openness = 0.0f;           // the contrast measure, 0 to 1
  int32_t centreX = 0, centreY = 0;  // half-size pixels
};

struct EyeFindings {
  EyeFinding eyes[2];  // the face's right eye (left in the crop) first
  int32_t eyesFound() const { return (eyes[0].found ? 1 : 0) + (eyes[1].found ? 1 : 0); }
  // The face's eyes are open when both eyes are.
  bool open() const { return eyes[0].open && eyes[1].open; }
};

class EyeStateClassifier {
 public:
  // The crop: kCropSide rows of kCropSide bytes; any bytes are allowed.
  EyeFindings Classify(const uint8_t* crop);

  // The crop at half size and its summed-area table, reused for every crop.
  static constexpr int32_t kHalfSide = kCropSide / 2;
  static constexpr int32_t kSumSide = kHalfSide + 1;

 private:
  // The best iris candidate of each cell of a window, 4 x 4 half-size
  // pixels, so that the pair search sees every part of the window.
  static constexpr int32_t kCell = 4;
  static constexpr int32_t kCellsAcross = 9;
  static constexpr int32_t kCellsDown = 8;
  using Candidates = std::array<EyeFinding, kCellsAcross * kCellsDown>;

  int64_t BoxSum(int32_t left, int32_t top, int32_t width, int32_t height) const;
  // Fills candidates and returns the strongest one-sided contrast seen.
  float FindCandidates(int32_t windowLeft, Candidates& candidates) const;

  std::array<uint16_t, kHalfSide * kHalfSide> mHalf{};
  std::array<int32_t, kSumSide * kSumSide> mSum{};
  Candidates mCandidates[2];
};

}  // namespace findsharp::blink
