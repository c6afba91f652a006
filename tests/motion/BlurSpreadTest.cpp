// SPDX-License-Identifier: Apache-2.0
// The blur spread against hand-built tracks: each track is laid into a grid
// as the gyro angles (and OIS shifts) at its slice boundaries, and rendered
// here on its own as a point-spread function over a texture, whose
// Tenengrad says which frame is sharper.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/ResultCodes.h"
#include "motion/BlurSpread.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"

namespace findsharp {
namespace {

constexpr int32_t kImageW = 640;
constexpr int32_t kImageH = 480;
constexpr double kFocal = 1000.0;

struct Point {
  double x, y;
};

// A track: the image positions of the band point at the slice boundaries
// (slices of equal time, the point moving at uniform speed within each),
// and the part of each position that the OIS lens takes out.
struct Track {
  std::string name;
  std::vector<Point> gyro;  // where the rotation alone would put the point, from (0, 0)
  std::vector<Point> ois;   // the lens shift at each boundary (empty: no OIS)

  Point At(size_t k) const {
    Point p = gyro[k];
    if (!ois.empty()) {
      p.x += ois[k].x;
      p.y += ois[k].y;
    }
    return p;
  }
};

std::vector<Point> Line(double length, double angle, int slices) {
  std::vector<Point> points;
  for (int k = 0; k <= slices; ++k) {
    const double s = length * k / slices;
    points.push_back({s * std::cos(angle), s * std::sin(angle)});
  }
  return points;
}

// Still for most of the exposure, then out to `reach` and back in the last
// `outSlices` slices.
std::vector<Point> DwellAndExcursion(double reach, int slices, int outSlices) {
  std::vector<Point> points(slices + 1 - outSlices, Point{0.0, 0.0});
  const int half = outSlices / 2;
  for (int k = 1; k <= half; ++k) points.push_back({reach * k / half, 0.0});
  for (int k = half - 1; k >= 0 && static_cast<int>(points.size()) <= slices; --k)
    points.push_back({reach * k / half, 0.0});
  while (static_cast<int>(points.size()) <= slices) points.push_back({0.0, 0.0});
  return points;
}

std::vector<Point> Circle(double radius, int slices) {
  std::vector<Point> points;
  for (int k = 0; k <= slices; ++k) {
    const double phi = 2.0 * M_PI * k / slices;
    points.push_back({radius * (1.0 - std::cos(phi)), radius * std::sin(phi)});
  }
  return points;
}

// The grid of a frame of kImageW x kImageH whose every band follows the
// track: slice j takes the point from boundary j to boundary j + 1. The
// rotation about X moves a point on the centre column by -f tan(angle), the
// rotation about Y by +f tan(angle); a small constant keeps every cell
// apart from the cleared 0.
struct TrackGrid {
  RowGrid grid;
  int32_t rows = 0, cols = 0;
  int32_t oisMode = 0;
};

void LayIntoGrid(const Track& track, TrackGrid* out) {
  const int32_t slices = static_cast<int32_t>(track.gyro.size()) - 1;
  out->cols = slices - 1;
  out->rows = 2;
  out->oisMode = track.ois.empty() ? 0 : 2;
  ASSERT_EQ(out->grid.Prepare(out->rows, out->cols), 0);
  const double lift = 0.25;
  size_t cell = 0;
  for (int32_t i = 0; i <= out->rows; ++i) {
    for (int32_t j = 0; j <= out->cols; ++j, ++cell) {
      const Point from = track.gyro[j];
      const Point to = track.gyro[j + 1];
      out->grid.Plane(kGyroStartX)[cell] = lift - std::atan(from.x / kFocal);
      out->grid.Plane(kGyroEndX)[cell] = lift - std::atan(to.x / kFocal);
      out->grid.Plane(kGyroStartY)[cell] = lift + std::atan(from.y / kFocal);
      out->grid.Plane(kGyroEndY)[cell] = lift + std::atan(to.y / kFocal);
      out->grid.Plane(kGyroStartZ)[cell] = lift;
      out->grid.Plane(kGyroEndZ)[cell] = lift;
      if (out->oisMode == 2) {
        out->grid.Plane(kOisStartX)[cell] = 0.5 + track.ois[j].x;
        out->grid.Plane(kOisStartY)[cell] = 0.5 + track.ois[j].y;
        out->grid.Plane(kOisEndX)[cell] = 0.5 + track.ois[j + 1].x;
        out->grid.Plane(kOisEndY)[cell] = 0.5 + track.ois[j + 1].y;
      }
    }
  }
}

ImageInfo Frame() {
  ImageInfo image{};
  image.imageW = kImageW;
  image.imageH = kImageH;
  return image;
}

struct Measures {
  double spread = 0.0;
  double box = 0.0;
};

Measures Measure(const Track& track) {
  TrackGrid laid;
  LayIntoGrid(track, &laid);
  const ImageInfo image = Frame();
  Measures m;
  EXPECT_EQ(
      MeasureBlurSpread(image, laid.grid, laid.rows, laid.cols, laid.oisMode, kFocal, &m.spread),
      0);
  EXPECT_EQ(AverageBandMotion(image, laid.grid, laid.rows, laid.cols, laid.oisMode, kFocal, &m.box),
            0);
  return m;
}

// ---- The rendering: the track as a point-spread function over a texture ----

constexpr int kTexture = 128;
constexpr int kInner = 64;  // the window whose sharpness counts, centred

std::vector<double> Texture() {
  // Random values, smoothed once so that the finest detail spans a few pixels.
  std::vector<double> noise(kTexture * kTexture);
  uint32_t state = 12345u;
  for (double& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<double>(state >> 8) / 16777216.0;
  }
  std::vector<double> smooth(noise.size());
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      double sum = 0.0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          sum += noise[((y + dy) % kTexture) * kTexture + (x + dx) % kTexture];
      smooth[y * kTexture + x] = sum / 4.0;
    }
  }
  return smooth;
}

double Bilinear(const std::vector<double>& image, double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  const double ax = x - fx;
  const double ay = y - fy;
  const auto at = [&](int px, int py) {
    px = ((px % kTexture) + kTexture) % kTexture;
    py = ((py % kTexture) + kTexture) % kTexture;
    return image[py * kTexture + px];
  };
  return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x0 + 1, y0)) +
         ay * ((1 - ax) * at(x0, y0 + 1) + ax * at(x0 + 1, y0 + 1));
}

// Mean squared Sobel gradient of the texture seen through the track.
double RenderedSharpness(const Track& track) {
  static const std::vector<double> texture = Texture();
  const int slices = static_cast<int>(track.gyro.size()) - 1;
  constexpr int kPerSlice = 40;
  std::vector<double> blurred(kTexture * kTexture, 0.0);
  for (int k = 0; k < slices; ++k) {
    const Point a = track.At(k);
    const Point b = track.At(k + 1);
    for (int s = 0; s < kPerSlice; ++s) {
      const double t = (s + 0.5) / kPerSlice;
      const double dx = a.x + t * (b.x - a.x);
      const double dy = a.y + t * (b.y - a.y);
      for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x)
          blurred[y * kTexture + x] += Bilinear(texture, x - dx, y - dy);
    }
  }
  double energy = 0.0;
  const int first = (kTexture - kInner) / 2;
  for (int y = first; y < first + kInner; ++y) {
    for (int x = first; x < first + kInner; ++x) {
      const auto v = [&](int px, int py) { return blurred[py * kTexture + px]; };
      const double gx = (v(x + 1, y - 1) + 2 * v(x + 1, y) + v(x + 1, y + 1)) -
                        (v(x - 1, y - 1) + 2 * v(x - 1, y) + v(x - 1, y + 1));
      const double gy = (v(x - 1, y + 1) + 2 * v(x, y + 1) + v(x + 1, y + 1)) -
                        (v(x - 1, y - 1) + 2 * v(x, y - 1) + v(x + 1, y - 1));
      energy += gx * gx + gy * gy;
    }
  }
  const double norm = static_cast<double>(slices) * kPerSlice;
  return energy / (norm * norm);
}

// Two frames of one burst: which one the rendering finds sharper, and
// whether the box diagonal gets the pair the wrong way round.
struct TrackPair {
  Track first;
  Track second;
  bool boxMisorders;
};

std::vector<Point> Halved(const std::vector<Point>& points) {
  std::vector<Point> lens;
  for (const Point& p : points) lens.push_back({-0.5 * p.x, -0.5 * p.y});
  return lens;
}

TEST(BlurSpreadTest, OrdersHandBuiltTracksAsTheirRenderedSharpness) {
  constexpr int kSlices = 24;
  const std::vector<TrackPair> pairs = {
      // A long dwell with a brief excursion has a large box and little blur.
      {{"dwell, 9 px excursion", DwellAndExcursion(9.0, kSlices, 4), {}},
       {"straight smear 6 px", Line(6.0, 0.0, kSlices), {}},
       true},
      // A circle covers a smaller box than a line of 3 radii, and spreads more.
      {{"circle of radius 3 px", Circle(3.0, kSlices), {}},
       {"straight smear 9 px", Line(9.0, 0.7, kSlices), {}},
       true},
      // Dwelling at both ends of a smear blurs more than crossing it evenly.
      {{"straight smear 8 px", Line(8.0, 1.2, kSlices), {}},
       {"dwell, 7 px excursion", DwellAndExcursion(7.0, kSlices, 2), {}},
       false},
      // The OIS lens taking out half of a 12 px smear leaves 6 px.
      {{"12 px smear, OIS takes half", Line(12.0, 0.3, kSlices), Halved(Line(12.0, 0.3, kSlices))},
       {"straight smear 8 px", Line(8.0, 0.3, kSlices), {}},
       false},
  };
  for (const TrackPair& pair : pairs) {
    SCOPED_TRACE(pair.first.name + " against " + pair.second.name);
    const Measures a = Measure(pair.first);
    const Measures b = Measure(pair.second);
    const double sharpA = RenderedSharpness(pair.first);
    const double sharpB = RenderedSharpness(pair.second);
    ASSERT_NE(sharpA, sharpB);
    const bool firstSharper = sharpA > sharpB;
    EXPECT_EQ(a.spread < b.spread, firstSharper) << "spread " << a.spread << " and " << b.spread
                                                 << ", sharpness " << sharpA << " and " << sharpB;
    if (pair.boxMisorders) {
      EXPECT_NE(a.box < b.box, firstSharper) << "box " << a.box << " and " << b.box;
    }
  }
}

TEST(BlurSpreadTest, SmearAlongAnAxisSpreadsAboutItsLength) {
  // For a straight smear at uniform speed along an image axis the spread is
  // about the smear's length, as the box diagonal is; along a diagonal it
  // blurs the edges of both axes and spreads more; a still track spreads
  // nothing.
  const struct {
    double length;
    int slices;
  } cases[] = {{6.0, 24}, {20.0, 16}, {40.0, 24}, {150.0, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const Measures along = Measure({"along x", Line(c.length, 0.0, c.slices), {}});
    const Measures down = Measure({"along y", Line(c.length, M_PI / 2, c.slices), {}});
    const Measures diagonal = Measure({"diagonal", Line(c.length, M_PI / 4, c.slices), {}});
    EXPECT_NEAR(along.spread, c.length, 0.25 * c.length);
    EXPECT_NEAR(down.spread, along.spread, 0.1 * c.length);
    EXPECT_NEAR(along.box, c.length, 0.05 * c.length);
    EXPECT_NEAR(diagonal.box, c.length, 0.05 * c.length);
    EXPECT_GT(diagonal.spread, 1.3 * along.spread);
  }
  EXPECT_EQ(Measure({"still", std::vector<Point>(9, Point{0.0, 0.0}), {}}).spread, 0.0);
}

TEST(BlurSpreadTest, UncoveredCellsNeitherMoveNorWeigh) {
  // Half the slices of every band without gyro samples: the covered half
  // is a 10 px smear, and the spread is that of 10 px laid in 4 slices.
  Track track{"line", Line(20.0, M_PI / 4, 8), {}};
  TrackGrid laid;
  LayIntoGrid(track, &laid);
  for (int32_t i = 0; i <= laid.rows; ++i) {
    for (int32_t j = 4; j <= laid.cols; ++j) {
      const size_t cell = static_cast<size_t>(i) * (laid.cols + 1) + j;
      laid.grid.Plane(kGyroStartX)[cell] = 0.0;
    }
  }
  double spread = -1.0;
  ASSERT_EQ(MeasureBlurSpread(Frame(), laid.grid, laid.rows, laid.cols, 0, kFocal, &spread), 0);
  const Measures half = Measure({"half", Line(10.0, M_PI / 4, 4), {}});
  EXPECT_NEAR(spread, half.spread, 1e-9);

  // No cell covered at all: nothing spreads, which ranks like a score of 0.
  for (size_t cell = 0; cell < laid.grid.PlaneCells(); ++cell)
    laid.grid.Plane(kGyroEndX)[cell] = 0.0;
  ASSERT_EQ(MeasureBlurSpread(Frame(), laid.grid, laid.rows, laid.cols, 0, kFocal, &spread), 0);
  EXPECT_EQ(spread, 0.0);
}

TEST(BlurSpreadTest, RefusesWhatItCannotMeasure) {
  Track track{"line", Line(4.0, 0.0, 4), {}};
  TrackGrid laid;
  LayIntoGrid(track, &laid);
  const ImageInfo image = Frame();
  const double untouched = 42.0;
  double spread = untouched;
  // A band count the grid does not hold, or negative counts.
  EXPECT_EQ(MeasureBlurSpread(image, laid.grid, laid.rows + 1, laid.cols, 0, kFocal, &spread),
            kGeneralFailure);
  EXPECT_EQ(MeasureBlurSpread(image, laid.grid, -1, laid.cols, 0, kFocal, &spread),
            kGeneralFailure);
  EXPECT_EQ(MeasureBlurSpread(image, laid.grid, laid.rows, -1, 0, kFocal, &spread),
            kGeneralFailure);
  // An OIS shift that throws the point to infinity.
  for (size_t cell = 0; cell < laid.grid.PlaneCells(); ++cell) {
    laid.grid.Plane(kOisStartX)[cell] = 1.0;
    laid.grid.Plane(kOisStartY)[cell] = 1.0;
    laid.grid.Plane(kOisEndX)[cell] = std::numeric_limits<double>::max();
    laid.grid.Plane(kOisEndY)[cell] = 1.0;
  }
  EXPECT_EQ(MeasureBlurSpread(image, laid.grid, laid.rows, laid.cols, 2, kFocal, &spread),
            kGeneralFailure);
  EXPECT_EQ(spread, untouched);
  // OIS mode 1 rejects every cell, as the score does: nothing spreads.
  EXPECT_EQ(MeasureBlurSpread(image, laid.grid, laid.rows, laid.cols, 1, kFocal, &spread), 0);
  EXPECT_EQ(spread, 0.0);
}

TEST(BlurSpreadTest, BandsGetTheirCollisionSums) {
  // A 12 px smear along x: along y the point never leaves its row of bins
  // (a still point's collision, 1), along x about one twelfth of it lands on
  // any one pixel, against the 3/8 that a still point keeps on its pixel
  // once the pixel's own blur has spread it.
  Track track{"line", Line(12.0, 0.0, 12), {}};
  TrackGrid laid;
  LayIntoGrid(track, &laid);
  std::vector<BandSpread> bands(laid.rows + 1);
  double spread = 0.0;
  ASSERT_EQ(
      MeasureBlurSpread(Frame(), laid.grid, laid.rows, laid.cols, 0, kFocal, &spread, bands.data()),
      0);
  for (const BandSpread& band : bands) {
    EXPECT_EQ(band.segments, 12);
    EXPECT_NEAR(band.planeCollision, 1.0 / (12.0 * 0.375), 0.03);
    EXPECT_NEAR(band.axisCollision, 0.5 * (1.0 / (12.0 * 0.375) + 1.0), 0.03);
  }
}

TEST(BlurSpreadTest, RefusesMoreSlicesThanItHolds) {
  RowGrid grid;
  ASSERT_EQ(grid.Prepare(1, kMaxSpreadSegments), 0);
  double spread = 7.0;
  EXPECT_EQ(MeasureBlurSpread(Frame(), grid, 1, kMaxSpreadSegments, 0, kFocal, &spread),
            kGeneralFailure);
  EXPECT_EQ(MeasureBlurSpread(Frame(), grid, 1, kMaxSpreadSegments - 1, 0, kFocal, &spread), 0);
}

}  // namespace
}  // namespace findsharp
