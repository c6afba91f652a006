// The blur spread of one frame: how widely hand shake spreads an image point
// over the exposure, as the width of the point-spread function that each
// band's track draws, rather than the box it covers.
#pragma once

#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "motion/RowGrid.h"

namespace findsharp {

// Per band, what the spread was made of.
struct BandSpread {
  double varianceX = 0.0;  // time-weighted variance of the track's x, pixels^2
  double varianceY = 0.0;
  int32_t segments = 0;  // covered cells that moved the point
};

// The frame's blur spread from a grid already sampled for rows x cols (the
// grid the score just used): each band's point is moved through its cells
// by the same maps as the score's, and the track, taken as drawn at uniform
// speed over equal slices of the exposure, is a point-spread function whose
// time-weighted variance the band contributes. The frame's spread is
// sqrt(12 x the mean band variance over bands 0 .. rows): a straight smear
// of length L at uniform speed has the variance L^2 / 12, so for it the
// spread is L, as the score's box diagonal is. A track that dwells in one
// place and makes a short excursion, or winds about a point, spreads less
// than its box. Cells without gyro coverage, or rejected for OIS, neither
// move the point nor weigh in; a band without a covered cell contributes 0.
//
// Reads the grid only; no allocation. Returns 0 with *spread written, or
// the general failure code when the spread cannot be measured (rows or
// cols negative, a grid not holding rows x cols, a cell's map that cannot
// be built, or a track or result that is not a finite number); *spread is
// then left alone. bands, when given, receives rows + 1 entries.
int32_t MeasureBlurSpread(const ImageInfo& image, const RowGrid& grid, int32_t rows, int32_t cols,
                          int32_t oisMode, double focal, double* spread,
                          BandSpread* bands = nullptr);

}  // namespace findsharp
