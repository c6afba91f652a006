// SPDX-License-Identifier: Apache-2.0
// Which times a frame's score rests on: how much of the exposure windows the
// gyro and OIS samples cover, taken from the score's own per-band record
// (the library's motion target scores the frame again with a diagnostics
// record; no time alignment is worked out here), and what the sample logs
// look like: their span against the span the windows need, their rate,
// gaps, timestamps out of order or repeated, and a likely unit when the
// timestamps do not look like microseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "burst/Burst.h"
#include "report/JsonReport.h"

namespace findsharp::tool {

// One sample log against the windows of the frame.
struct StreamCoverage {
  size_t samples = 0;
  int32_t covered = 0;  // cells with samples at both ends
  int32_t uncovered = 0;
  // The span of the samples' timestamps and the span that the windows need
  // (offsets applied); absent without samples or cells.
  std::optional<uint64_t> firstUs, lastUs;
  std::optional<int64_t> neededStartUs, neededEndUs;
  std::optional<double> rateHz;          // from the median step between samples
  size_t gaps = 0;                       // steps longer than 3 medians
  std::optional<uint64_t> longestGapUs;  // the longest step, when there is a gap
  size_t outOfOrder = 0;                 // timestamps smaller than the one before
  size_t repeated = 0;                   // timestamps equal to the one before
  std::string unitHint;                  // "nanoseconds", "milliseconds" or empty
};

struct FrameCoverage {
  bool computed = false;  // false: the score could not be computed (see why)
  std::string why;        // when not computed
  int32_t rows = 0, cols = 0;
  StreamCoverage gyro;
  std::optional<StreamCoverage> ois;  // only when the calibration uses OIS (oisflag 2)
  // Some cell of the score had no samples: the score rests on part of the
  // exposure only and understates the motion.
  bool partial = false;
  // The score of the record, as the library computes it; the tool checks it
  // against the library's own.
  std::optional<float> score;
};

// Scores the frame again with the given calibration (the one the library
// used) and reads the coverage off the record. Logs nothing.
FrameCoverage FrameCoverageOf(const BurstFrame& frame, const FindSharpAlgoInfo& calibration);

// The score was computed but rests on no cell: no gyro cell, or, where the
// calibration uses OIS, no OIS cell has samples at both ends. Such a frame
// scores 0 and is never chosen.
bool ScoresNothing(const FrameCoverage& coverage);

// "full", "partial: 452 of 494 gyro cells uncovered", "none: ..."
std::string CoverageSummary(const FrameCoverage& coverage);
// The warning for a frame whose coverage is partial; empty when it is not.
std::string CoverageWarning(int frameNo, const FrameCoverage& coverage);

OrderedJson CoverageJson(const FrameCoverage& coverage);

}  // namespace findsharp::tool
