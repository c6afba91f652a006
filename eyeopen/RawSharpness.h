// SPDX-License-Identifier: Apache-2.0
// The image sharpness of a packed RAW frame, from its green sites: how much
// gradient energy the frame keeps, which a blur of any shape and direction
// takes away. The ranking of rankMode 2 compares it between the frames of a
// burst (one scene, one exposure).
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

namespace findsharp {

// What the measure was made of.
struct GreenGradient {
  uint64_t energy = 0;       // sum of the squared differences
  uint64_t differences = 0;  // how many differences were summed
  uint64_t within = 0;       // sum of the squared differences of a cell's two green sites
  uint64_t cells = 0;        // over how many cells (those the differences read)
  uint64_t noise = 0;        // within per cell in 1/256 (code^2)
  int32_t regions = 0;       // face boxes measured, or 1 for the centre region
  int32_t rowStep = 0;       // the colour-cell rows between two sampled row pairs
};

// The sampled row pairs of a region are at most about this many; a taller
// region is sampled every rowStep-th cell row.
inline constexpr int32_t kGreenGradientRowPairs = 192;

// Faces at least this many pixels wide and high (after the box is aligned
// to the colour cells and clipped to the frame, as for a crop) are measured
// instead of the centre region.
inline constexpr int32_t kGreenGradientFaceSide = 224;

// The green gradient energy of a Bayer frame (bayerPattern 0 to 3, rawBit
// 10 or 12, the packed layout of eyeopen/PackedRaw.h, imageW a multiple of
// 4): per 2 x 2 colour cell the sum g of its two green sites; over the
// region, for every rowStep-th cell row r, the squared differences of g
// between neighbouring cells of row r and between each cell of row r and
// the one below it in row r + 1. The region is the union of the faces of at
// least kGreenGradientFaceSide pixels each way among the first faceNum
// boxes (faceRect may be null when faceNum is 0), or, without such a face,
// the middle half of the frame's rows and columns. Column bounds are taken
// to whole groups of four pixels.
//
// *measure is the energy per difference in units of 1/256 (code^2): larger
// is sharper; it compares frames of one scene and exposure. detail->noise
// is the noise level beside it: per cell read, the squared difference of
// its two green sites, in 1/256 (the two sites see nearly the same light,
// so it is twice the noise variance of a site, plus the finest detail; a
// difference of two cell sums carries twice that much noise). Only integer
// arithmetic; no allocation. Returns 0, or the general failure code when the
// frame cannot be measured (no buffer, a quad-Bayer or unknown pattern, a
// bit depth other than 10 and 12, a width not a multiple of 4, a region
// without two cell rows and four cells across); *measure is then left
// alone. detail, when given, receives the parts.
int32_t MeasureGreenGradient(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                             int32_t bayerPattern, const FaceRect* faceRect, int32_t faceNum,
                             uint64_t* measure, GreenGradient* detail = nullptr);

}  // namespace findsharp
