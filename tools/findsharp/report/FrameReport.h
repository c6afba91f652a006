// SPDX-License-Identifier: Apache-2.0
// What select and score report for each frame, and how select explains its
// choice. Every value comes from the library's calls (their results, their
// outputs and their log lines); the explanation restates the ranking only to
// show it, and says whether it agrees with the frame the library chose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "burst/Burst.h"
#include "burst/TuningFile.h"
#include "replay/BurstReplay.h"
#include "report/Coverage.h"
#include "report/JsonReport.h"
#include "select/RankingLimits.h"

namespace findsharp::tool {

// Why a frame has no score, or no place in the ranking.
struct FrameFailure {
  std::string stage;  // "pass" (the burst's call for the frame) or "second pass"
  int result = 0;     // what that call returned
  std::string reason;
};

struct FrameReport {
  ImageInfo imageInfo{};  // as the frame's calls got it
  int frameNo = 0;
  int manifestLine = 0;
  int64_t shutterLag = 0;
  // select only: the result of the frame's pass call and whether the
  // library recorded the frame for the ranking.
  std::optional<int> passResult;
  std::optional<bool> ranked;
  std::optional<int> openEyes;  // eye-open pass only
  int secondPassResult = 0;
  bool scored = false;  // the second pass gave a score: no failure and no ERROR line
  float motion = 0.0f;  // the second pass's angularVelocity, when scored
  FindSharpAlgoInfo calibration{};
  std::optional<FrameFailure> failure;  // set exactly when not scored, or not ranked
  std::optional<bool> eligible;         // select only
  std::string notEligibleBecause;       // select only: empty when eligible
  CameraMatch entry;
  // What the score rests on: the sample coverage of the frame's exposure
  // windows, with the calibration of its entry.
  std::optional<FrameCoverage> coverage;
};

// The frame's second pass: scored, or failed with the library's reason.
// noHandleReason: why there was no handle (LibraryHandle::noHandleReason),
// when handleCreated is false.
void SetSecondPass(FrameReport* report, bool handleCreated, const FrameOutcome& outcome,
                   const std::string& noHandleReason = "");

// The failure's reason as the user would put it, where the frame itself shows
// the cause (no gyro samples), followed by the library's own words.
std::string FailureText(const FrameReport& report);

// The frame's number, lag, entry and coverage.
FrameReport BaseReport(const BurstFrame& frame, const TuningFile& tuning);

// How the ranking applies to the frames of a select run.
struct Explanation {
  std::optional<float> bestMotion;  // the smallest score above the floor
  std::optional<int> bestFrame;
  float lamda = 0.0f;
  std::optional<float> threshold;  // lamda x bestMotion in single precision
  std::vector<int> eligible;       // frameNo, in ranking order
  std::vector<int> ranking;        // every ranked, scored frame, in ranking order
  // Eligible frames that the ranking cannot tell from the first eligible one:
  // the library's sort may put any of them first.
  std::vector<int> tiedWithFirst;
  std::optional<int> expected;  // the first eligible frame of the ranking order
  // What puts the expected frame before the next eligible one: "shutter lag
  // 133 ms against 166 ms of frame 5"; empty when it is the only one.
  std::string decidedBy;
};

// Marks each report eligible or not (with the reason) and orders them as
// the ranking does.
Explanation Explain(std::vector<FrameReport>* reports, float lamda);

// Text for a number of pixels: "2.1686", "inf", "nan".
std::string PixelText(float value);

OrderedJson FrameJson(const FrameReport& report);
OrderedJson CalibrationJson(const FindSharpAlgoInfo& calibration);
OrderedJson ExplanationJson(const Explanation& explanation, const std::optional<int>& chosen);

}  // namespace findsharp::tool
