// SPDX-License-Identifier: Apache-2.0
#include "calibrate/CalibratePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "burst/InputError.h"
#include "burst/OutputFile.h"

namespace findsharp::tool {
namespace {

// Draws a calibration outcome as one image, a row of equal panels: one per estimated value, then
// one comparing the bands' predicted and measured smear. Each panel function first finds the range
// of its data, builds a Frame that maps this range onto the plotting area, and draws through
// Frame::At. All panels paint into the same image, so the order of calls decides what covers what:
// the interval's band, then the axes, then the data. CornerLabel comes last because it reads the
// painted pixels to find a free corner. The finished image is encoded in memory before an output
// file is written.
constexpr int kPanelW = 560;
constexpr int kPanelH = 420;
// Room around the plotting area for the title and tick labels; the panels leave only 20 px on the
// right, so the area is 560 - 60 - 20 = 480 px wide and 420 - 2 * 60 = 300 px high.
constexpr int kMargin = 60;

// Channel order is blue, green, red, as OpenCV encodes it: kBest is a red, kCurve a blue.
const cv::Scalar kInk(40, 40, 40);
const cv::Scalar kGrid(215, 215, 215);
const cv::Scalar kCurve(180, 90, 20);
const cv::Scalar kBest(30, 30, 200);
const cv::Scalar kBand(150, 200, 250);
const cv::Scalar kAxisX(200, 120, 30);
const cv::Scalar kAxisY(40, 150, 40);
const cv::Scalar kPaper(255, 255, 255);

// Fixed-point text, rounded to the given decimals; snprintf cuts what exceeds 47 characters rather
// than overrun the buffer.
std::string Text(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// `at` is the left end of the text's baseline, not its top corner, so the text rises above it.
void Label(cv::Mat& image, const std::string& text, cv::Point at, double scale = 0.45) {
  cv::putText(image, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, kInk, 1, cv::LINE_AA);
}

// A label in the corner of the plotting area where it hides the least of
// what is drawn (the grid and the interval's band do not count), on the
// paper's colour.
void CornerLabel(cv::Mat& image, const cv::Rect& area, const std::string& text) {
  constexpr double kScale = 0.45;
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, kScale, 1, &baseline);
  const int left = area.x + 8, right = area.x + area.width - size.width - 8;
  const int top = area.y + size.height + 8, bottom = area.y + area.height - baseline - 8;
  const cv::Point corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  // The box the text covers, with 3 px to spare, cut to the image so that the pixel loop below
  // never reads outside it.
  const auto boxAt = [&](cv::Point at) {
    return cv::Rect(at.x - 3, at.y - size.height - 3, size.width + 6, size.height + baseline + 6) &
           cv::Rect(0, 0, image.cols, image.rows);
  };
  cv::Point best = corners[0];
  // -1 marks that no corner has been counted yet.
  long fewest = -1;
  for (const cv::Point& at : corners) {
    const cv::Rect box = boxAt(at);
    long drawn = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
      const cv::Vec3b* row = image.ptr<cv::Vec3b>(y);
      for (int x = box.x; x < box.x + box.width; ++x) {
        const cv::Scalar pixel(row[x][0], row[x][1], row[x][2]);
        // Colours must match exactly, so blended pixels at the edges of antialiased lines count as
        // drawn.
        drawn += pixel != kPaper && pixel != kGrid && pixel != kBand;
      }
    }
    // On a tie the earlier corner stays, which makes top left the first choice.
    if (fewest < 0 || drawn < fewest) {
      fewest = drawn;
      best = at;
    }
  }
  cv::rectangle(image, boxAt(best), kPaper, cv::FILLED);
  Label(image, text, best, kScale);
}

// Maps data to a panel's plotting area.
struct Frame {
  cv::Rect area;
  double x0, x1, y0, y1;
  // Image rows grow downwards, so y is flipped. With the area at y = 60 and 300 px high, a value a
  // quarter up the range lands on row 60 + 300 - 75 = 285. Callers must keep x1 != x0 and y1 !=
  // y0, or this divides by zero.
  cv::Point At(double x, double y) const {
    const double u = (x - x0) / (x1 - x0), v = (y - y0) / (y1 - y0);
    return {area.x + static_cast<int>(std::lround(u * area.width)),
            area.y + area.height - static_cast<int>(std::lround(v * area.height))};
  }
};

void Axes(cv::Mat& image, const Frame& f, const std::string& title, const std::string& xName,
          const std::string& yName, int xFormat, int yFormat) {
  cv::rectangle(image, f.area, kInk, 1);
  for (int i = 0; i <= 4; ++i) {
    const double x = f.x0 + (f.x1 - f.x0) * i / 4.0;
    const double y = f.y0 + (f.y1 - f.y0) * i / 4.0;
    const cv::Point px = f.At(x, f.y0), py = f.At(f.x0, y);
    // The outermost ticks lie on the frame, so only the three inner ones get grid lines.
    if (i > 0 && i < 4) {
      cv::line(image, px, {px.x, f.area.y}, kGrid, 1);
      cv::line(image, py, {f.area.x + f.area.width, py.y}, kGrid, 1);
    }
    Label(image, Text(x, xFormat), {px.x - 20, px.y + 16}, 0.38);
    Label(image, Text(y, yFormat), {f.area.x - 52, py.y + 4}, 0.38);
  }
  Label(image, title, {f.area.x, f.area.y - 12}, 0.5);
  Label(image, xName, {f.area.x + f.area.width / 2 - 60, f.area.y + f.area.height + 34});
  Label(image, yName, {f.area.x - 52, f.area.y - 30 + 0});
}

void CurvePanel(cv::Mat& image, cv::Rect panel, const ValueEstimate& value) {
  std::vector<const MatchPoint*> points;
  for (const MatchPoint& p : value.curve) {
    // Candidates without a cost are left out; the curve then joins their neighbours directly.
    if (!std::isnan(p.cost)) points.push_back(&p);
  }
  if (points.empty()) return;
  double lo = points.front()->cost, hi = lo;
  for (const MatchPoint* p : points) {
    lo = std::min(lo, p->cost);
    hi = std::max(hi, p->cost);
  }
  // A flat curve would give the y axis no height and At a division by zero.
  if (hi <= lo) hi = lo + 1e-3;
  const double pad = 0.05 * (hi - lo);
  // The x range is the first and last point's value, which relies on the curve being in order of
  // value.
  Frame f{cv::Rect(panel.x + kMargin, panel.y + kMargin, panel.width - kMargin - 20,
                   panel.height - 2 * kMargin),
          points.front()->value, points.back()->value, lo - pad, hi + pad};
  if (f.x1 <= f.x0) f.x1 = f.x0 + 1.0;
  // Opposite corners of the interval's band: its low end at the top of the area, its high end at
  // the bottom.
  const cv::Point bandLow = f.At(value.low, f.y1), bandHigh = f.At(value.high, f.y0);
  cv::rectangle(image, cv::Rect(bandLow, bandHigh), kBand, cv::FILLED);
  Axes(image, f, "match curve of " + value.name, value.name, "residual share", 0, 3);
  for (size_t i = 1; i < points.size(); ++i) {
    cv::line(image, f.At(points[i - 1]->value, points[i - 1]->cost),
             f.At(points[i]->value, points[i]->cost), kCurve, 2, cv::LINE_AA);
  }
  for (const MatchPoint* p : points) cv::circle(image, f.At(p->value, p->cost), 2, kCurve, -1);
  cv::line(image, f.At(value.estimate, f.y0), f.At(value.estimate, f.y1), kBest, 1, cv::LINE_AA);
  CornerLabel(image, f.area,
              "estimate " + Text(value.estimate, 0) + " (" + Text(value.low, 0) + " to " +
                  Text(value.high, 0) + ")");
}

// The readout's groups of bands: each group's own best gyroOffsetUs against
// when it is read, and the line whose slope is the readout's correction.
void ReadoutPanel(cv::Mat& image, cv::Rect panel, const ValueEstimate& value) {
  if (value.groups.empty()) return;
  double lo = value.groups.front()[1], hi = lo, meanAt = 0.0, meanOffset = 0.0;
  for (const std::array<double, 2>& group : value.groups) {
    lo = std::min(lo, group[1]);
    hi = std::max(hi, group[1]);
    meanAt += group[0] / value.groups.size();
    meanOffset += group[1] / value.groups.size();
  }
  // The line passes through the groups' mean point. With start 20000, estimate 21000 and a mean of
  // 500 at 0.5, it runs from 0 at the first row to 1000 at the last band.
  const double slope = value.estimate - value.start;  // us per readout
  const auto line = [&](double at) { return meanOffset + slope * (at - meanAt); };
  lo = std::min({lo, line(0.0), line(1.0)});
  hi = std::max({hi, line(0.0), line(1.0)});
  // Keeps nearly equal offsets from being magnified into an apparent trend: a spread of 40 is
  // shown over 240, before padding.
  if (hi - lo < 200.0) {
    lo -= 100.0;
    hi += 100.0;
  }
  const double pad = 0.08 * (hi - lo);
  Frame f{cv::Rect(panel.x + kMargin, panel.y + kMargin, panel.width - kMargin - 20,
                   panel.height - 2 * kMargin),
          0.0, 1.0, lo - pad, hi + pad};
  Axes(image, f, "readoutTimeUs: the groups of bands' own offsets",
       "read at (share of the readout)", "gyroOffsetUs", 2, 0);
  cv::line(image, f.At(0.0, line(0.0)), f.At(1.0, line(1.0)), kBest, 1, cv::LINE_AA);
  for (const std::array<double, 2>& group : value.groups) {
    cv::circle(image, f.At(group[0], group[1]), 4, kCurve, -1, cv::LINE_AA);
  }
  CornerLabel(image, f.area,
              "estimate " + Text(value.estimate, 0) + " (" + Text(value.low, 0) + " to " +
                  Text(value.high, 0) + "), frames record " + Text(value.start, 0));
}

void BandPanel(cv::Mat& image, cv::Rect panel, const CalibrationOutcome& outcome) {
  // Starting at 1 px gives the axes a range even without bands or motion.
  double top = 1.0;
  for (const BurstMatch& burst : outcome.bursts) {
    for (const FrameMatch& frame : burst.frames) {
      for (const BandMatch& band : frame.bands) {
        top = std::max({top, band.predictedX, band.predictedY});
      }
    }
  }
  top *= 1.1;
  Frame f{cv::Rect(panel.x + kMargin, panel.y + kMargin, panel.width - kMargin - 20,
                   panel.height - 2 * kMargin),
          0.0, top, 0.0, top};
  Axes(image, f, "bands at the best values: x (blue), y (green)", "predicted smear, px",
       "measured, px", 0, 0);
  // Both axes span 0 to top, so this diagonal is where measured equals predicted.
  cv::line(image, f.At(0, 0), f.At(top, top), kInk, 1, cv::LINE_AA);
  const auto dot = [&](double p, const std::optional<double>& m, const cv::Scalar& colour) {
    if (!m || !std::isfinite(*m)) return;
    // The range comes from the predictions alone, so a measured outlier is pinned to the border:
    // with top at 11, a measured 25 is drawn at 11.
    cv::circle(image, f.At(p, std::clamp(*m, 0.0, top)), 2, colour, -1, cv::LINE_AA);
  };
  for (const BurstMatch& burst : outcome.bursts) {
    for (const FrameMatch& frame : burst.frames) {
      for (const BandMatch& band : frame.bands) {
        dot(band.predictedX, band.measuredX, kAxisX);
        dot(band.predictedY, band.measuredY, kAxisY);
      }
    }
  }
}

}  // namespace

// The image widens with the number of values: two values make three panels, 1680 px. With no
// values the band panel stands alone.
void WriteCalibrationPlot(const CalibrationOutcome& outcome, const std::string& path) {
  const int panels = static_cast<int>(outcome.values.size()) + 1;
  cv::Mat image(kPanelH, kPanelW * panels, CV_8UC3, cv::Scalar(255, 255, 255));
  for (size_t i = 0; i < outcome.values.size(); ++i) {
    const cv::Rect panel(static_cast<int>(i) * kPanelW, 0, kPanelW, kPanelH);
    if (outcome.values[i].which == CalibratedValue::kReadout) {
      ReadoutPanel(image, panel, outcome.values[i]);
    } else {
      CurvePanel(image, panel, outcome.values[i]);
    }
  }
  BandPanel(image, cv::Rect((panels - 1) * kPanelW, 0, kPanelW, kPanelH), outcome);
  // Encoded by the name's extension, then written as a checked file.
  const std::string extension = std::filesystem::path(path).extension().string();
  std::vector<uchar> bytes;
  bool encoded = false;
  try {
    // A name without an extension skips the encoder and gets the message below; for an extension
    // it has no encoder for, OpenCV throws, which becomes an InputError too.
    encoded = !extension.empty() && cv::imencode(extension, image, bytes);
  } catch (const cv::Exception& error) {
    throw InputError(path, 0, "", std::string("cannot be written: ") + error.what());
  }
  if (!encoded) throw InputError(path, 0, "", "cannot be written (a .png name is needed)");
  // The view only borrows `bytes`, which must outlive this call.
  OutputFile::WriteWhole(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace findsharp::tool
