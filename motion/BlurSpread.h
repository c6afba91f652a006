// SPDX-License-Identifier: Apache-2.0
// The blur spread of one frame: how much hand shake spreads an image point
// over the exposure, judged by how the point-spread function that each
// band's track draws keeps the image's gradients, rather than by the box the
// track covers.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/RowGrid.h"

namespace findsharp {

// Per band, what the spread was made of.
struct BandSpread {
  // Collision sums of the band's point-spread function on 1-pixel bins: the
  // chance that two instants of the exposure put the point on the same
  // pixel (1 for a point that stays put), over the image plane and along
  // each image axis (the mean of the x and y sums).
  double planeCollision = 1.0;
  double axisCollision = 1.0;
  int32_t segments = 0;  // covered cells, the track's segments
};

// Most track segments a band may have: a grid with more slices (cols + 1)
// is not measured.
inline constexpr int32_t kMaxSpreadSegments = 512;

// The frame's blur spread, in pixels, from a grid already sampled for rows
// x cols (the grid the score just used). Each band's point is moved through
// its cells by the same maps as the score's; the track, drawn at uniform
// speed over equal slices of time, is deposited on 1-pixel bins (coarser
// for tracks wider than 60 pixels) as the band's point-spread function.
// Gradient energy that a blur keeps goes with the collision sum of its
// point-spread function: over the plane for fine texture, and along x and
// along y for the edges of a scene, which run mostly along the image axes.
// The frame's spread is
//   kSpreadScale x (A^(1/4) x P^(3/4) - 1),  A = 1 / mean axis collision,
//                                             P = 1 / mean plane collision,
// means over bands 0 .. rows, scaled so that a straight smear of L pixels at
// uniform speed along an image axis spreads about L pixels, as its box
// diagonal does (0 for a still point); along a diagonal, where it blurs the
// edges of both axes, about 1.7 L. The scale is the one that keeps the
// ranking's absolute limit (3 pixels) from admitting more blur than it
// does with the box diagonal. A track that dwells in one place and makes a
// short excursion keeps most of the gradients and spreads less than its box.
// Cells without gyro coverage, or rejected for OIS, neither move the point
// nor weigh in; a band without a covered cell counts as a still point.
//
// Reads the grid only; no allocation. Returns 0 with *spread written, or
// the general failure code when the spread cannot be measured (rows or
// cols negative, more than kMaxSpreadSegments slices, a grid not holding
// rows x cols, a cell's map that cannot be built, a track that is not a
// finite number); *spread is then left alone. bands, when given, receives
// rows + 1 entries.
int32_t MeasureBlurSpread(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* spread,
                          BandSpread* bands = nullptr);

// The scale of the spread (see MeasureBlurSpread).
inline constexpr double kSpreadScale = 4.6;

}  // namespace findsharp
