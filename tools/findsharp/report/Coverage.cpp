// SPDX-License-Identifier: Apache-2.0
#include "report/Coverage.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "config/Calibration.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"
#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

// Steps longer than this many median steps are gaps.
constexpr double kGapFactor = 3.0;

// Describes a sample log by its own timestamps: range, median rate, gaps, disorder and a guess at
// the unit. An empty log sets only the sample count, so the optional fields stay unset and are
// later reported as null or left out.
void DescribeLog(const std::vector<SensorSample>& samples, int64_t frameTimeUs,
                 StreamCoverage* stream) {
  stream->samples = samples.size();
  if (samples.empty()) return;
  // The range is a running minimum and maximum, not the front and back of the log, because the
  // samples may be out of order.
  uint64_t first = samples.front().timestampUs;
  uint64_t last = first;
  std::vector<uint64_t> steps;
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint64_t t = samples[i].timestampUs;
    first = std::min(first, t);
    last = std::max(last, t);
    if (i == 0) continue;
    const uint64_t previous = samples[i - 1].timestampUs;
    // Each timestamp is compared with its direct predecessor. Only forward steps are kept, so the
    // unsigned subtraction cannot wrap and no step is 0. For 100, 300, 200, 400 this counts one
    // timestamp out of order and keeps the steps 200 and 200.
    if (t < previous) {
      ++stream->outOfOrder;
    } else if (t == previous) {
      ++stream->repeated;
    } else {
      steps.push_back(t - previous);
    }
  }
  stream->firstUs = first;
  stream->lastUs = last;
  if (!steps.empty()) {
    std::vector<uint64_t> sorted = steps;
    // Puts only the middle element in its sorted place, which is enough for the median. With an
    // even count it is the upper of the two middle steps: 2, 4, 6, 8 gives 6.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    // The steps are in microseconds: a median of 2500 gives 400 Hz. The median is above 0, since
    // repeated timestamps added no step.
    stream->rateHz = 1e6 / median;
    for (uint64_t step : steps) {
      // With a median of 2500 us, a step of 7501 us is a gap and one of exactly 7500 us is not.
      if (static_cast<double>(step) > kGapFactor * median) {
        ++stream->gaps;
        stream->longestGapUs = std::max(stream->longestGapUs.value_or(0), step);
      }
    }
  }
  // Timestamps about a thousand times the frame's time (or a thousandth of
  // it) are in another unit; the sample clock and the frame's clock are
  // meant to be one.
  if (frameTimeUs > 0) {
    // Both ends become doubles before they are added, so large timestamps cannot overflow the sum.
    // For a frame time of 5,000,000, samples around 5,000,000,000 give a ratio of 1000 and the
    // hint "nanoseconds"; samples around 5,000 give 0.001 and "milliseconds".
    const double middle = (static_cast<double>(first) + static_cast<double>(last)) / 2.0;
    const double ratio = middle / static_cast<double>(frameTimeUs);
    if (ratio > 300.0 && ratio < 3000.0) {
      stream->unitHint = "nanoseconds";
    } else if (ratio > 1.0 / 3000.0 && ratio < 1.0 / 300.0) {
      stream->unitHint = "milliseconds";
    }
  }
}

// "400", "0.4": the rate to a tenth of a hertz.
std::string RateText(double hz) {
  char text[32];
  // Rounding first lets to_chars print a short text: 399.96 becomes 400 and prints as "400".
  const double rounded = std::round(hz * 10.0) / 10.0;
  const auto [stop, error] = std::to_chars(text, text + sizeof(text), rounded);
  return error == std::errc() ? std::string(text, stop) : "?";
}

std::string Count(int32_t part, int32_t whole, const char* what) {
  return std::to_string(part) + " of " + std::to_string(whole) + " " + what;
}

OrderedJson OptionalNumber(const std::optional<int64_t>& value) {
  return value ? OrderedJson(*value) : OrderedJson();
}

OrderedJson StreamJson(const StreamCoverage& s) {
  OrderedJson json = OrderedJson::object();
  json["samples"] = s.samples;
  json["coveredCells"] = s.covered;
  json["uncoveredCells"] = s.uncovered;
  json["firstUs"] = s.firstUs ? OrderedJson(*s.firstUs) : OrderedJson();
  json["lastUs"] = s.lastUs ? OrderedJson(*s.lastUs) : OrderedJson();
  json["neededStartUs"] = OptionalNumber(s.neededStartUs);
  json["neededEndUs"] = OptionalNumber(s.neededEndUs);
  json["rateHz"] = s.rateHz ? OrderedJson(*s.rateHz) : OrderedJson();
  json["gaps"] = s.gaps;
  json["longestGapUs"] = s.longestGapUs ? OrderedJson(*s.longestGapUs) : OrderedJson();
  json["outOfOrder"] = s.outOfOrder;
  json["repeated"] = s.repeated;
  json["unitHint"] = s.unitHint.empty() ? OrderedJson() : OrderedJson(s.unitHint);
  return json;
}

std::string StreamText(const char* name, const StreamCoverage& s) {
  std::string text =
      std::string(name) + " " + Count(s.uncovered, s.covered + s.uncovered, "cells uncovered");
  // Each start is set together with its end, so testing the two starts is enough before all four
  // values are read.
  if (s.firstUs && s.neededStartUs) {
    text += "; samples " + std::to_string(*s.firstUs) + " to " + std::to_string(*s.lastUs) +
            " us, the exposure needs " + std::to_string(*s.neededStartUs) + " to " +
            std::to_string(*s.neededEndUs);
  } else if (s.samples == 0) {
    text += "; no samples";
  }
  if (s.rateHz) text += ", " + RateText(*s.rateHz) + " Hz";
  // longestGapUs is set whenever gaps is raised, so it can be read here.
  if (s.gaps > 0) {
    text += ", " + std::to_string(s.gaps) + " gaps (longest " + std::to_string(*s.longestGapUs) +
            " us)";
  }
  if (s.outOfOrder > 0) text += ", " + std::to_string(s.outOfOrder) + " timestamps out of order";
  if (s.repeated > 0) text += ", " + std::to_string(s.repeated) + " repeated timestamps";
  if (!s.unitHint.empty()) {
    text += "; the timestamps look like " + s.unitHint + ", not microseconds";
  }
  return text;
}

}  // namespace

// Scores the frame with the tool's own call of the motion target and sums up which cells had
// samples. Sample facts come from the frame itself, cell counts and needed time ranges from the
// diagnostics.
FrameCoverage FrameCoverageOf(const BurstFrame& frame, const FindSharpAlgoInfo& calibration) {
  FrameCoverage coverage;
  // Fresh copies: scoring rewrites the samples in place.
  std::vector<SensorSample> gyro = frame.gyro;
  std::vector<SensorSample> ois = frame.ois;
  GyroInfo gyroInfo{frame.deviceName ? frame.deviceName->c_str() : nullptr,
                    gyro.empty() ? nullptr : gyro.data(), static_cast<int32_t>(gyro.size())};
  OisInfo oisInfo{nullptr, ois.empty() ? nullptr : ois.data(), static_cast<int32_t>(ois.size())};
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  double score = 0.0;
  int32_t result = 0;
  {
    // The motion target logs through the same tag as the library: its
    // lines are no part of the library's calls.
    const MutedLibraryLog muted;
    result = ScoreFrameMotion(frame.imageInfo, gyroInfo, &oisInfo, calibration, grid, &score,
                              &diagnostics);
  }
  const bool usesOis = calibration.oisflag == 2;
  // Reads the frame's untouched log, not the copy that scoring may have rewritten. It runs before
  // the result is tested, so a frame that cannot be scored still gets its sample facts.
  DescribeLog(frame.gyro, frame.imageInfo.frameTimeUs, &coverage.gyro);
  if (usesOis) {
    // From here on, the presence of coverage.ois tells the other functions that the calibration
    // uses OIS.
    coverage.ois.emplace();
    DescribeLog(frame.ois, frame.imageInfo.frameTimeUs, &*coverage.ois);
  }
  if (result != 0) {
    coverage.why = "the score cannot be computed with this calibration";
    return coverage;
  }
  coverage.computed = true;
  coverage.rows = diagnostics.rows;
  coverage.cols = diagnostics.cols;
  coverage.score = static_cast<float>(diagnostics.score);
  for (const BandDiagnostics& band : diagnostics.bands) {
    coverage.gyro.covered += band.gyroCovered;
    coverage.gyro.uncovered += band.gyroUncovered;
    // Grows a range to take in one band. An unset end starts from the band's own value, so 0 never
    // slips in as a start: bands 100 to 200 and 150 to 260 give 100 to 260.
    const auto widen = [](std::optional<int64_t>* start, std::optional<int64_t>* end, int64_t s,
                          int64_t e) {
      *start = std::min(start->value_or(s), s);
      *end = std::max(end->value_or(e), e);
    };
    widen(&coverage.gyro.neededStartUs, &coverage.gyro.neededEndUs, band.gyroStartUs,
          band.gyroEndUs);
    if (coverage.ois) {
      coverage.ois->covered += band.oisCovered;
      coverage.ois->uncovered += band.oisUncovered;
      widen(&coverage.ois->neededStartUs, &coverage.ois->neededEndUs, band.oisStartUs,
            band.oisEndUs);
    }
  }
  coverage.partial = coverage.gyro.uncovered > 0 || (coverage.ois && coverage.ois->uncovered > 0);
  return coverage;
}

// Gyro coverage is judged before OIS, so the OIS wordings appear only when no gyro cell is
// uncovered.
std::string CoverageSummary(const FrameCoverage& coverage) {
  if (!coverage.computed) return "-";
  if (!coverage.partial) return "full";
  const int32_t gyroCells = coverage.gyro.covered + coverage.gyro.uncovered;
  if (coverage.gyro.covered == 0) return "none";
  if (coverage.gyro.uncovered > 0) {
    // The integer division rounds down, so 199 of 200 cells shows 99% and a partly covered frame
    // never shows 100%.
    return "partial " + std::to_string(coverage.gyro.covered * 100 / std::max(gyroCells, 1)) + "%";
  }
  return coverage.ois && coverage.ois->covered == 0 ? "no OIS" : "partial OIS";
}

// False for a frame whose score could not be computed: nothing is then known about its cells.
bool ScoresNothing(const FrameCoverage& coverage) {
  return coverage.computed &&
         (coverage.gyro.covered == 0 || (coverage.ois && coverage.ois->covered == 0));
}

// Returns an empty string when there is nothing to warn about, either because coverage is full or
// because no score was computed.
std::string CoverageWarning(int frameNo, const FrameCoverage& coverage) {
  if (!coverage.computed || !coverage.partial) return "";
  const bool gyroPartial = coverage.gyro.uncovered > 0;
  const bool oisPartial = coverage.ois && coverage.ois->uncovered > 0;
  std::string text = "frame " + std::to_string(frameNo);
  if (gyroPartial && coverage.gyro.covered == 0) {
    text += ": no cell of its exposure has gyro samples, so it scores 0 and is never chosen: ";
  } else if (!gyroPartial && oisPartial && coverage.ois->covered == 0) {
    text +=
        ": no cell of its exposure has OIS samples, which its entry (oisflag 2) needs, so it "
        "scores 0 and is never chosen: ";
  } else {
    text += ": its score rests on partial sample coverage, so it understates the motion: ";
  }
  if (gyroPartial) text += StreamText("gyro", coverage.gyro);
  // The separator is added only when a gyro description stands before it.
  if (oisPartial) text += std::string(gyroPartial ? "; " : "") + StreamText("OIS", *coverage.ois);
  return text;
}

// When no score was computed, why gives the reason and rows and cols are null, but the stream
// objects still carry their sample facts. A null ois means that the calibration does not use OIS.
OrderedJson CoverageJson(const FrameCoverage& coverage) {
  OrderedJson json = OrderedJson::object();
  json["computed"] = coverage.computed;
  json["why"] = coverage.computed ? OrderedJson() : OrderedJson(coverage.why);
  json["partial"] = coverage.partial;
  json["rows"] = coverage.computed ? OrderedJson(coverage.rows) : OrderedJson();
  json["cols"] = coverage.computed ? OrderedJson(coverage.cols) : OrderedJson();
  json["gyro"] = StreamJson(coverage.gyro);
  json["ois"] = coverage.ois ? StreamJson(*coverage.ois) : OrderedJson();
  json["score"] = coverage.score ? FloatJson(*coverage.score) : OrderedJson();
  return json;
}

}  // namespace findsharp::tool
