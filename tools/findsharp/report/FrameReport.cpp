// SPDX-License-Identifier: Apache-2.0
#include "report/FrameReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "burst/RankingText.h"
#include "select/BurstRanking.h"
#include "select/FrameInfo.h"

namespace findsharp::tool {
namespace {

// Builds one report per frame in stages, then explains the ranking across all of them. BaseReport
// fills in what is known before scoring, SetSecondPass adds either a score or a failure, and
// Explain reads those along with the ranked and openEyes values, which are set outside these
// functions. Explain writes eligibility back into the reports, so it has to run before FrameJson
// if that is to show. Ranking order comes from the library's comparison, so the explanation
// follows the same rule as the choice it is compared with.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// The record the library ranks the frame by: the order and its ties are
// the library's own predicate's.
FrameInfo RecordOf(const FrameReport& report, int32_t index) {
  // A frame without an eye count is ranked as if it had 0 open eyes, so frames of a run without
  // that pass cannot differ on this point.
  return MakeFrameRecord(report.imageInfo, index, report.openEyes.value_or(0), report.motion);
}

// Both records get index 0, so the position of a frame cannot decide the comparison. Frames alike
// in everything else then rank before each other in neither direction, which is what Equivalent
// looks for.
bool RanksBefore(const FrameReport& l, const FrameReport& r) {
  return CompareFrameInfo(RecordOf(l, 0), RecordOf(r, 0));
}

// A tie is two frames of which neither ranks before the other; no field is compared here, so the
// test follows the library's order if that changes.
bool Equivalent(const FrameReport& l, const FrameReport& r) {
  return !RanksBefore(l, r) && !RanksBefore(r, l);
}

OrderedJson OptionalJson(const std::optional<int>& value) {
  return value ? OrderedJson(*value) : OrderedJson();
}

}  // namespace

// Four decimals in fixed notation, whatever the locale: 2.16856 gives "2.1686". The largest float
// has 39 digits before the point, so with sign, point and decimals it takes 45 characters and fits
// the buffer.
std::string PixelText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  const auto [stop, error] = std::to_chars(text, text + sizeof(text), static_cast<double>(value),
                                           std::chars_format::fixed, 4);
  // to_chars writes no terminating zero, so the text ends where stop points.
  return error == std::errc() ? std::string(text, stop) : "huge";
}

// Leaves scored false and passResult, ranked and openEyes unset; a report fresh from here counts
// as neither ranked nor scored.
FrameReport BaseReport(const BurstFrame& frame, const TuningFile& tuning) {
  FrameReport report;
  report.imageInfo = frame.imageInfo;
  report.frameNo = frame.imageInfo.frameNo;
  report.manifestLine = frame.manifestLine;
  // Only the lag is read from this record, so the zeros for index, eyes and motion do not matter.
  // Going through the library's record maker gives the same lag that the ranking compares.
  report.shutterLag = MakeFrameRecord(frame.imageInfo, 0, 0, 0.0f).shutterlag;
  report.entry =
      tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
  // The coverage is worked out with the calibration of the entry, so the entry must be looked up
  // first.
  report.coverage = FrameCoverageOf(frame, report.entry.calibration);
  return report;
}

// The result code is kept in every case, and then exactly one of three outcomes applies: no
// handle, a failed pass, or a score. A missing handle is tested first, so it is given as the cause
// whatever the outcome holds.
void SetSecondPass(FrameReport* report, bool handleCreated, const FrameOutcome& outcome,
                   const std::string& noHandleReason) {
  report->secondPassResult = outcome.secondPassResult;
  if (!handleCreated) {
    report->failure = FrameFailure{
        "second pass", outcome.secondPassResult,
        "no handle: " +
            (noHandleReason.empty() ? std::string("the library created none") : noHandleReason)};
  } else if (outcome.secondPassResult != 0 || !outcome.secondPassErrors.empty()) {
    // The second pass reports some failures only in its log: a frame whose
    // score could not be computed still returns 0 with angularVelocity 0.
    const std::string reason =
        outcome.secondPassErrors.empty()
            ? "the second pass returned " + std::to_string(outcome.secondPassResult)
            : Joined(outcome.secondPassErrors);
    report->failure = FrameFailure{"second pass", outcome.secondPassResult, reason};
  } else {
    // The only place that sets scored and motion. A failed frame keeps motion at 0, so readers
    // must check scored before they use it. A failure recorded earlier, such as one of the frame's
    // own pass, is not cleared here.
    report->scored = true;
    report->motion = outcome.secondPass.angularVelocity;
    report->calibration = outcome.secondPass.algoInfo;
  }
}

std::string FailureText(const FrameReport& report) {
  if (!report.failure) return "";
  const std::string& words = report.failure->reason;
  if (report.coverage && report.coverage->gyro.samples == 0) {
    return "the frame has no gyro samples (is its gyro log a header only?); the library says: " +
           words;
  }
  return words;
}

Explanation Explain(std::vector<FrameReport>* reports, float lamda) {
  Explanation explanation;
  explanation.lamda = lamda;
  // These point into the caller's vector, so it must not grow or shrink while they are in use. The
  // eligible marks set through the reports below are seen through these pointers in the last loop.
  std::vector<FrameReport*> candidates;
  for (FrameReport& report : *reports) {
    if (report.ranked.value_or(false) && report.scored) candidates.push_back(&report);
  }
  // The stable sort leaves tied frames in the order of the reports, so the explanation comes out
  // the same on each run. The library may order ties differently, which is why they are listed
  // separately.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const FrameReport* l, const FrameReport* r) { return RanksBefore(*l, *r); });
  float best = kNoBestScore;
  for (const FrameReport* report : candidates) {
    // A NaN score fails the comparison and so cannot become the best. With equal scores the frame
    // that ranks first keeps the title, since only a smaller score replaces it.
    if (CountsAsMotion(report->motion) && report->motion < best) {
      best = report->motion;
      explanation.bestFrame = report->frameNo;
      explanation.bestMotion = best;
    }
  }
  const float threshold = ToleranceThreshold(best, lamda);
  // Without a best score there is nothing to multiply, so the explanation's threshold stays unset
  // and is printed as null.
  if (explanation.bestMotion) explanation.threshold = threshold;
  // Goes over all reports, not just the candidates, so that failed frames get a reason too. The
  // first test that applies gives the reason: an unranked frame without a score is reported as not
  // ranked.
  for (FrameReport& report : *reports) {
    if (!report.ranked.value_or(false)) {
      report.eligible = false;
      report.notEligibleBecause = "not ranked: its pass failed";
    } else if (!report.scored) {
      report.eligible = false;
      report.notEligibleBecause = "no score";
    } else if (!CountsAsMotion(report.motion)) {
      report.eligible = false;
      report.notEligibleBecause = PixelText(report.motion) + " px: scores of " + ScoreFloorText() +
                                  " px or less never count (no usable samples?)";
    } else if (Eligible(report.motion, threshold)) {
      report.eligible = true;
    } else {
      report.eligible = false;
      report.notEligibleBecause = PixelText(report.motion) + " px is above the threshold " +
                                  PixelText(threshold) + " px and not below " + SharpLimitText() +
                                  " px";
    }
  }
  const FrameReport* first = nullptr;
  for (const FrameReport* report : candidates) {
    explanation.ranking.push_back(report->frameNo);
    if (!report->eligible.value_or(false)) continue;
    explanation.eligible.push_back(report->frameNo);
    if (first == nullptr) {
      first = report;
      explanation.expected = report->frameNo;
    } else if (Equivalent(*first, *report)) {
      // The first frame joins the list only once another one ties with it, so the list is either
      // empty or holds at least two frames.
      if (explanation.tiedWithFirst.empty()) explanation.tiedWithFirst.push_back(first->frameNo);
      explanation.tiedWithFirst.push_back(report->frameNo);
    } else if (explanation.decidedBy.empty()) {
      const std::string other = " of frame " + std::to_string(report->frameNo);
      if (first->openEyes.value_or(0) != report->openEyes.value_or(0)) {
        // The tests follow the ranking's own order: eyes, then absolute lag, then motion. The lag
        // is compared without its sign but printed with it, so -133 ms and 133 ms count as equal
        // and the motion is named instead.
        explanation.decidedBy = "open eyes " + std::to_string(first->openEyes.value_or(0)) +
                                " against " + std::to_string(report->openEyes.value_or(0)) + other;
      } else if (std::llabs(first->shutterLag) != std::llabs(report->shutterLag)) {
        explanation.decidedBy = "shutter lag " + std::to_string(first->shutterLag) +
                                " ms against " + std::to_string(report->shutterLag) + " ms" + other;
      } else {
        explanation.decidedBy = "motion " + PixelText(first->motion) + " px against " +
                                PixelText(report->motion) + " px" + other;
      }
    }
  }
  return explanation;
}

// Each inner pair starts with a string, so the JSON library reads the list as an object, not as an
// array of arrays.
OrderedJson CalibrationJson(const FindSharpAlgoInfo& calibration) {
  return {{"mGainX", FloatJson(calibration.mGainX)},
          {"mGainY", FloatJson(calibration.mGainY)},
          {"oisOffsetUs", FloatJson(calibration.oisOffsetUs)},
          {"gyroOffsetUs", FloatJson(calibration.gyroOffsetUs)},
          {"focalLength", FloatJson(calibration.focalLength)},
          {"offsetH", calibration.offsetH},
          {"offsetW", calibration.offsetW},
          {"oisflag", calibration.oisflag}};
}

OrderedJson FrameJson(const FrameReport& report) {
  OrderedJson frame = OrderedJson::object();
  frame["frameNo"] = report.frameNo;
  frame["manifestLine"] = report.manifestLine;
  frame["shutterLag"] = report.shutterLag;
  frame["passResult"] = OptionalJson(report.passResult);
  frame["ranked"] = report.ranked ? OrderedJson(*report.ranked) : OrderedJson();
  frame["openEyes"] = OptionalJson(report.openEyes);
  frame["secondPassResult"] = report.secondPassResult;
  frame["scored"] = report.scored;
  // The stored motion of an unscored frame is 0, which would read as a perfectly still frame; null
  // keeps the two apart.
  frame["motion"] = report.scored ? FloatJson(report.motion) : OrderedJson();
  frame["failure"] = report.failure ? OrderedJson{{"stage", report.failure->stage},
                                                  {"result", report.failure->result},
                                                  {"reason", report.failure->reason}}
                                    : OrderedJson();
  frame["eligible"] = report.eligible ? OrderedJson(*report.eligible) : OrderedJson();
  // The reason is given only for a frame marked not eligible. It is null both for an eligible
  // frame and for a report that Explain never marked.
  frame["notEligibleBecause"] =
      report.eligible && !*report.eligible ? OrderedJson(report.notEligibleBecause) : OrderedJson();
  frame["tuningEntry"] = OptionalJson(report.entry.entry);
  // This is the calibration the second pass handed back, while tuningEntry names the entry found
  // by the tool's own lookup; without a score there is none to show.
  frame["calibration"] = report.scored ? CalibrationJson(report.calibration) : OrderedJson();
  frame["coverage"] = report.coverage ? CoverageJson(*report.coverage) : OrderedJson();
  return frame;
}

OrderedJson ExplanationJson(const Explanation& explanation, const std::optional<int>& chosen) {
  OrderedJson json = OrderedJson::object();
  json["bestMotion"] = explanation.bestMotion ? FloatJson(*explanation.bestMotion) : OrderedJson();
  json["bestFrame"] = OptionalJson(explanation.bestFrame);
  json["lamda"] = FloatJson(explanation.lamda);
  json["threshold"] = explanation.threshold ? FloatJson(*explanation.threshold) : OrderedJson();
  json["sharpLimit"] = FloatJson(kSharpEnough);
  json["scoreFloor"] = FloatJson(kScoreFloor);
  json["order"] = {"more open eyes first", "then the smaller absolute shutter lag",
                   "then the smaller motion"};
  json["ranking"] = explanation.ranking;
  json["eligible"] = explanation.eligible;
  json["tiedWithFirst"] = explanation.tiedWithFirst;
  json["expectedFrame"] = OptionalJson(explanation.expected);
  json["decidedBy"] =
      explanation.decidedBy.empty() ? OrderedJson() : OrderedJson(explanation.decidedBy);
  json["chosenFrame"] = OptionalJson(chosen);
  bool tiedChoice = false;
  for (int frame : explanation.tiedWithFirst) tiedChoice = tiedChoice || chosen == frame;
  // Two empty values are equal, so expecting no frame and choosing none counts as agreement. With
  // frames 3 and 5 tied and 3 expected, a choice of 5 also agrees, but 7 does not.
  json["agreesWithLibrary"] = explanation.expected == chosen || tiedChoice;
  return json;
}

}  // namespace findsharp::tool
