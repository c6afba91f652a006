// SPDX-License-Identifier: Apache-2.0
// findsharp evaluate BURST...: the library's scores and choice against the
// image sharpness of the RAW frames and the rendered ground truth.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "ColourFilter.h"
#include "ImageSharpness.h"
#include "batch/BatchRunner.h"
#include "batch/RankModeReplay.h"
#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/RawPacking.h"
#include "burst/TuningFile.h"
#include "config/RankMode.h"
#include "evaluate/Evaluation.h"
#include "evaluate/EvaluationStatistics.h"
#include "evaluate/FrameCodeRows.h"
#include "replay/BurstReplay.h"
#include "report/FrameReport.h"
#include "report/JsonReport.h"
#include "report/ZeroReadings.h"

namespace findsharp::tool {
namespace {

// Frames whose truth is below this are left out of the score-to-truth
// ratio, which means nothing for frames that hardly move.
constexpr double kRatioFloorPx = 0.5;

// Measures a frame on its RAW codes. The face boxes become the regions handed to Tenengrad, and a
// frame without faces hands over an empty list. The row reader refers to the frame, which outlives
// this call.
double FrameSharpness(const BurstFrame& frame, const RawFormat& format) {
  const ImageInfo& info = frame.imageInfo;
  std::vector<cv::Rect> regions;
  for (const FaceBox& face : frame.faces) {
    // Right and bottom are inclusive, hence the + 1: a box from left 10 to right 19 is 10 pixels
    // wide.
    regions.emplace_back(face.rect.left, face.rect.top, face.rect.right - face.rect.left + 1,
                         face.rect.bottom - face.rect.top + 1);
  }
  // A band of rows at a time: a frame is never held whole.
  return render::Tenengrad(FrameCodeRows(frame, format), info.imageW, info.imageH,
                           format.bayerPattern, format.rawBit, regions);
}

// A default-constructed value is JSON null, so a missing measurement stays distinct from a
// measured 0.
OrderedJson Optional(const std::optional<double>& value) {
  return value ? OrderedJson(*value) : OrderedJson();
}

// Translates a position in burst.frames into that frame's frameNo, which is what reports show. The
// index must come from the same burst, as it is used without a range check.
OrderedJson OptionalIndex(const BurstEvaluation& burst, const std::optional<size_t>& index) {
  return index ? OrderedJson(burst.frames[*index].frameNo) : OrderedJson();
}

// What one burst says about the choice.
struct BurstFindings {
  // Positions in burst.frames, not frame numbers. The sharpest is taken over all measured frames,
  // the sharpest allowed over the eligible ones only; each stays empty when no frame qualifies.
  std::optional<size_t> sharpest, sharpestAllowed, smallestScore, smallestTruth;
  std::optional<double> regret;  // 1 - sharpness(chosen) / sharpness(sharpest allowed)
  // 1 - sharpness(chosen) / sharpness(sharpest), for the tuning file's
  // ranking and for each of the other rankings.
  std::optional<double> loss;
  // Slot r belongs to burst.rankings[r], so the two arrays must keep the same length and order.
  std::array<std::optional<double>, 2> rankingLoss;
  // Score and truth are amounts of motion, which lowers sharpness, so good agreement shows as a
  // value near -1, not +1.
  std::optional<double> spearmanScoreSharpness, spearmanTruthSharpness;
};

// Works from two kinds of lists. Those for the best frame keep one entry per frame, empty where a
// frame does not count, so that a position found in them is a frame index. Those for the
// correlations hold only complete pairs.
BurstFindings Examine(const BurstEvaluation& burst) {
  BurstFindings findings;
  std::vector<std::optional<double>> sharpness, allowed, scores, truths;
  std::vector<double> s, m, t, st;
  for (const FrameEvaluation& frame : burst.frames) {
    sharpness.push_back(frame.sharpness);
    // An ineligible frame becomes an empty entry and is not skipped, because skipping it would
    // shift the index of each later frame.
    allowed.push_back(frame.eligible ? frame.sharpness : std::nullopt);
    // A score at or below the floor cannot win as the smallest score, though it still enters the
    // correlation below.
    scores.push_back(frame.motionPx && *frame.motionPx > kScoreFloor ? frame.motionPx
                                                                     : std::nullopt);
    truths.push_back(frame.truthPx);
    // Both lists grow together, so entry k of each belongs to the same frame. A frame lacking
    // either value is left out of both.
    if (frame.sharpness && frame.motionPx) {
      s.push_back(*frame.sharpness);
      m.push_back(*frame.motionPx);
    }
    if (frame.sharpness && frame.truthPx) {
      st.push_back(*frame.sharpness);
      t.push_back(*frame.truthPx);
    }
  }
  findings.sharpest = IndexOfMax(sharpness);
  findings.sharpestAllowed = IndexOfMax(allowed);
  findings.smallestScore = IndexOfMin(scores);
  findings.smallestTruth = IndexOfMin(truths);
  // Compares the choice with what the ranking was allowed to pick: a chosen sharpness of 60
  // against an allowed best of 80 gives 1 - 60 / 80 = 0.25. A best of 0 leaves the regret empty
  // instead of dividing by it.
  if (burst.chosen && findings.sharpestAllowed && burst.frames[*burst.chosen].sharpness) {
    const double best = *burst.frames[*findings.sharpestAllowed].sharpness;
    if (best > 0.0) findings.regret = 1.0 - *burst.frames[*burst.chosen].sharpness / best;
  }
  // Like the regret, but measured against the sharpest of all frames, so a loss can also come from
  // a sharp frame that was not eligible. It reads findings.sharpest, which must be set before the
  // first call.
  const auto lossOf = [&](const std::optional<size_t>& chosen) -> std::optional<double> {
    if (!chosen || !findings.sharpest || !burst.frames[*chosen].sharpness) return std::nullopt;
    const double best = *burst.frames[*findings.sharpest].sharpness;
    return best > 0.0 ? std::optional<double>(1.0 - *burst.frames[*chosen].sharpness / best)
                      : std::nullopt;
  };
  findings.loss = lossOf(burst.chosen);
  // A ranking that was not replayed has no chosen frame, so its loss stays empty.
  for (size_t r = 0; r < burst.rankings.size(); ++r) {
    findings.rankingLoss[r] = lossOf(burst.rankings[r].chosen);
  }
  findings.spearmanScoreSharpness = Spearman(m, s);
  findings.spearmanTruthSharpness = Spearman(t, st);
  return findings;
}

// The summary tests for an empty whole before calling this and writes null there, so the 0.0 only
// guards the division.
double Share(size_t part, size_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// Fixed with the given decimals, or in scientific notation.
std::string Number(const std::optional<double>& value, int decimals, bool scientific = false) {
  if (!value) return "-";
  std::ostringstream text;
  text << (scientific ? std::scientific : std::fixed) << std::setprecision(decimals) << *value;
  return text.str();
}

}  // namespace

// The returned reader holds the frame by reference and the format by value, so the frame must
// outlive the reader. Each call loads and unpacks just the requested rows, which keeps memory
// bound to the size of a band.
render::CodeRows FrameCodeRows(const BurstFrame& frame, const RawFormat& format) {
  return [&frame, format](int first, int count) {
    const int width = frame.imageInfo.imageW;
    const std::vector<uint16_t> codes =
        UnpackRaw(LoadRawRows(frame, format.rawBit, first, count), width, count, format.rawBit);
    return render::CodesImage(codes, width, count);
  };
}

// Replays one burst and gathers a row per frame: the library's score and eligibility, the
// sharpness of its RAW data and the recorded truth. The choice under the tuning file's ranking and
// those under the other rank modes are stored as indices into these rows. Pass null for warnings
// to drop them; a burst that is too short throws InputError.
BurstEvaluation EvaluateBurst(const std::string& manifest, const LibraryCommandOptions& options,
                              std::vector<Warning>* warnings) {
  const Burst burst = LoadBurst(manifest, options);
  if (burst.frames.size() < static_cast<size_t>(kMinBurstFrames)) {
    throw InputError(burst.manifestPath, burst.framesLine, "frames",
                     "evaluate needs a burst of 2 to 10 frames");
  }
  const TuningFile tuning(burst.tuningPath);
  // The pass follows from the burst alone, and the replays below all use it, so their choices can
  // be compared.
  const Pass pass = burst.CarriesFaces() ? Pass::kEyeOpen : Pass::kFirst;
  const LibraryEntryPoints& functions = LibraryFunctions();
  // The exports are looked up at run time and may be null, so they are checked before a replay
  // calls through them.
  RequireExport(
      pass == Pass::kEyeOpen ? functions.processWithEyeOpen != nullptr
                             : functions.process != nullptr,
      pass == Pass::kEyeOpen ? "FindsharpframeProcessWithEyeOpen" : "FindsharpframeProcess",
      "evaluate");
  // Needed whichever pass chooses the frame, since the scores come from the second pass.
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond",
                "the per-frame scores");
  // This replay supplies the scores and the choice under the tuning file's own ranking. Those in
  // the loop below supply only a result.
  const ReplayOutcome outcome = ReplayBurst(burst, pass, functions);
  BurstEvaluation evaluation;
  for (BurstEvaluation::Ranking& ranking : evaluation.rankings) {
    // The image measure needs the RAW frames of the eye-open pass, which
    // takes bursts with faces only: other bursts would rank as rankMode 1.
    if (ranking.rankMode == kRankByImageMeasure && pass != Pass::kEyeOpen) continue;
    // Set apart from the result, so that a skipped ranking is not mistaken for one that ran and
    // found no frame.
    ranking.replayed = true;
    ranking.result = ReplayWithRankMode(burst, pass, functions, ranking.rankMode);
  }

  // The library's view of each frame, as select reports it.
  std::vector<FrameReport> reports;
  // Report i describes frame i; the row loop further down relies on this order.
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    FrameReport report = BaseReport(burst.frames[i], tuning);
    report.passResult = outcome.frames[i].passResult;
    report.ranked = outcome.frames[i].recordedEyeOpen.has_value();
    SetSecondPass(&report, outcome.handleCreated, outcome.frames[i], outcome.noHandleReason);
    reports.push_back(report);
  }
  // Takes the reports as a whole, so it has to follow the loop that fills them and come before
  // eligibility is read below.
  Explain(&reports, tuning.lamda());
  if (warnings != nullptr) {
    for (Warning& warning : CoverageWarnings(reports)) warnings->push_back(std::move(warning));
    for (Warning& warning : ZeroReadingWarnings(burst)) warnings->push_back(std::move(warning));
  }

  evaluation.manifestPath = burst.manifestPath;
  evaluation.result = outcome.result;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const BurstFrame& frame = burst.frames[i];
    const FrameReport& report = reports[i];
    FrameEvaluation row;
    row.frameNo = frame.imageInfo.frameNo;
    // Without a score, motionPx stays empty and the frame drops out of the comparisons that need
    // one.
    if (report.scored) {
      row.motionPx = report.motion;
      const int offsetW = report.calibration.offsetW;
      // Whole slices only: a width of 4000 with an offset of 300 gives 13. An offset of 0 or less
      // gives 0, which RunEvaluate takes as no slice count.
      row.slices = offsetW > 0 ? frame.imageInfo.imageW / offsetW : 0;
    }
    // A frame whose eligibility was not determined counts as not allowed.
    row.eligible = report.eligible.value_or(false);
    if (pass == Pass::kEyeOpen) row.openEyes = outcome.frames[i].recordedEyeOpen;
    // The format is dereferenced only when the burst carries RAW data; otherwise sharpness stays
    // empty.
    if (burst.CarriesRaw()) row.sharpness = FrameSharpness(frame, *burst.rawFormat);
    if (frame.truth) row.truthPx = frame.truth->meanPx;
    // The library answers with a frame number, which is turned into an index here. No handle, the
    // no-frame result or a number that matches no frame leaves chosen empty.
    if (outcome.handleCreated && outcome.result != FINDSHARP_NO_FRAME &&
        outcome.result == frame.imageInfo.frameNo) {
      evaluation.chosen = i;
    }
    for (BurstEvaluation::Ranking& ranking : evaluation.rankings) {
      // The same matching for each replayed ranking, with the handle state taken from the first
      // replay.
      if (outcome.handleCreated && ranking.replayed && ranking.result != FINDSHARP_NO_FRAME &&
          ranking.result == frame.imageInfo.frameNo) {
        ranking.chosen = i;
      }
    }
    evaluation.frames.push_back(row);
  }
  return evaluation;
}

// Evaluates the bursts one after another, then pools their frames and findings into one summary.
// The JSON values are built in both modes, and the text tables are printed from them, so the two
// outputs cannot disagree. An empty burst list is a usage error; a finished run returns 0 however
// poor the choices were.
int RunEvaluate(const EvaluateOptions& options) {
  if (options.bursts.empty()) throw UsageError("evaluate: give at least one burst");
  LibraryCommandOptions library;
  library.quiet = !options.libraryLog;
  library.tuning = options.tuning;
  // Comes before the first EvaluateBurst, which calls through the library's entry points.
  StartLibrary(library);

  std::vector<BurstEvaluation> bursts;
  std::vector<Warning> warnings;
  // Folders of bursts searched as select searches them, in the order given.
  std::vector<std::string> manifests;
  for (const std::string& given : options.bursts) {
    // Each argument is searched on its own to keep the given order. A manifest found twice, say
    // through its folder and the folder above, is added once if its path reads the same, so that
    // it does not weigh double in the statistics.
    for (const std::string& manifest : FindBurstManifests({given})) {
      if (std::find(manifests.begin(), manifests.end(), manifest) == manifests.end()) {
        manifests.push_back(manifest);
      }
    }
  }
  for (size_t i = 0; i < manifests.size(); ++i) {
    // Progress goes to stderr, which keeps stdout clean for the report or its JSON.
    if (manifests.size() > 4) {
      std::fprintf(stderr, "evaluating burst %zu of %zu: %s\n", i + 1, manifests.size(),
                   manifests[i].c_str());
    }
    bursts.push_back(EvaluateBurst(manifests[i], library, &warnings));
  }
  PrintWarnings(warnings);

  // Over all bursts.
  std::vector<double> scores, truths, ratios, factors, ratiosOverFactor, perBurstSpearman,
      perBurstTruthSpearman, regrets, deviations, losses;
  size_t sharpestChosen = 0;
  // The other rankings, in the order of BurstEvaluation::rankings.
  std::array<std::vector<double>, 2> rankingLosses;
  std::array<size_t, 2> rankingSharpestChosen{};
  // Keyed by slice count; being an ordered map, it yields the rows of the summary in ascending
  // order.
  std::map<int, std::vector<double>> ratiosBySlices;
  size_t frames = 0, near = 0, withSharpness = 0, top1Score = 0, top1Truth = 0, withTruth = 0,
         chosenBursts = 0, chosenSharpest = 0;
  OrderedJson burstReports = OrderedJson::array();
  for (const BurstEvaluation& burst : bursts) {
    const BurstFindings findings = Examine(burst);
    bool hasSharpness = false, hasTruth = false;
    OrderedJson frameReports = OrderedJson::array();
    for (const FrameEvaluation& frame : burst.frames) {
      ++frames;
      hasSharpness = hasSharpness || frame.sharpness.has_value();
      // Scores and truths are filled only as pairs, since the correlations need lists of equal
      // length. The size of truths also serves as the number of frames with truth.
      if (frame.motionPx && frame.truthPx) {
        hasTruth = true;
        scores.push_back(*frame.motionPx);
        truths.push_back(*frame.truthPx);
        // The tolerance grows with the truth: at 10 px it is 2 + 1 = 3 px, so scores from 7 to 13
        // px count as near.
        if (std::fabs(*frame.motionPx - *frame.truthPx) <= 2.0 + 0.1 * *frame.truthPx) ++near;
        // Both values need a floor here: a tiny truth would blow up the ratio, and a score at its
        // floor would drag it down.
        if (*frame.truthPx >= kRatioFloorPx && *frame.motionPx > kScoreFloor) {
          ratios.push_back(*frame.motionPx / *frame.truthPx);
          if (frame.slices > 0) {
            // The expected excess of the score for S slices. With 10 slices the factor is 1.1, so
            // a score of 12.1 against a truth of 10 has the ratio 1.21, leaves 1.1 after division
            // and deviates by 0.1.
            const double factor = 1.0 + 1.0 / frame.slices;
            factors.push_back(factor);
            ratiosOverFactor.push_back(*frame.motionPx / *frame.truthPx / factor);
            deviations.push_back(std::fabs(ratiosOverFactor.back() - 1.0));
            ratiosBySlices[frame.slices].push_back(*frame.motionPx / *frame.truthPx);
          }
        }
      }
      frameReports.push_back({{"frameNo", frame.frameNo},
                              {"motion", Optional(frame.motionPx)},
                              {"eligible", frame.eligible},
                              {"sharpness", Optional(frame.sharpness)},
                              {"truthPx", Optional(frame.truthPx)},
                              {"slices", frame.slices}});
    }
    if (hasSharpness) {
      ++withSharpness;
      // Testing sharpest first matters, because two empty optionals compare equal and would count
      // as a hit.
      if (findings.sharpest && findings.smallestScore == findings.sharpest) ++top1Score;
      if (findings.spearmanScoreSharpness)
        perBurstSpearman.push_back(*findings.spearmanScoreSharpness);
    }
    // Truth counts only if some frame had both a score and a truth, as hasTruth is set inside that
    // test.
    if (hasSharpness && hasTruth) {
      ++withTruth;
      if (findings.sharpest && findings.smallestTruth == findings.sharpest) ++top1Truth;
      if (findings.spearmanTruthSharpness) {
        perBurstTruthSpearman.push_back(*findings.spearmanTruthSharpness);
      }
    }
    const bool chosenIsSharpestAllowed =
        burst.chosen && findings.sharpestAllowed && *burst.chosen == *findings.sharpestAllowed;
    // Counts bursts with a choice and some sharpness, even when the regret could not be computed,
    // so this count can exceed the number of regrets.
    if (burst.chosen && hasSharpness) {
      ++chosenBursts;
      if (chosenIsSharpestAllowed) ++chosenSharpest;
      if (findings.regret) regrets.push_back(*findings.regret);
    }
    // The number of losses is the divisor for the share of sharpest choices, so both are counted
    // under this one condition.
    if (findings.loss) {
      losses.push_back(*findings.loss);
      if (burst.chosen == findings.sharpest) ++sharpestChosen;
    }
    for (size_t r = 0; r < burst.rankings.size(); ++r) {
      if (!findings.rankingLoss[r]) continue;
      rankingLosses[r].push_back(*findings.rankingLoss[r]);
      if (burst.rankings[r].chosen == findings.sharpest) ++rankingSharpestChosen[r];
    }
    OrderedJson burstReport = {
        {"burst", burst.manifestPath},
        {"result", burst.result},
        {"chosenFrame", OptionalIndex(burst, burst.chosen)},
        {"sharpestFrame", OptionalIndex(burst, findings.sharpest)},
        {"sharpestAllowedFrame", OptionalIndex(burst, findings.sharpestAllowed)},
        {"smallestScoreFrame", OptionalIndex(burst, findings.smallestScore)},
        {"smallestTruthFrame", OptionalIndex(burst, findings.smallestTruth)},
        {"chosenIsSharpestAllowed", chosenIsSharpestAllowed},
        {"regret", Optional(findings.regret)},
        {"spearmanScoreSharpness", Optional(findings.spearmanScoreSharpness)},
        {"loss", Optional(findings.loss)}};
    for (size_t r = 0; r < burst.rankings.size(); ++r) {
      const BurstEvaluation::Ranking& ranking = burst.rankings[r];
      const std::string key = "rankMode" + std::to_string(ranking.rankMode);
      // Null marks a ranking that was not replayed. The text output tests this key to leave the
      // ranking out.
      burstReport[key + "Result"] = ranking.replayed ? OrderedJson(ranking.result) : OrderedJson();
      burstReport[key + "ChosenFrame"] = OptionalIndex(burst, ranking.chosen);
      burstReport[key + "Loss"] = Optional(findings.rankingLoss[r]);
    }
    burstReport["frames"] = frameReports;
    burstReports.push_back(burstReport);
  }

  OrderedJson summary = OrderedJson::object();
  summary["bursts"] = bursts.size();
  summary["frames"] = frames;
  summary["framesWithTruth"] = truths.size();
  summary["pearsonScoreTruth"] = Optional(Pearson(scores, truths));
  summary["spearmanScoreTruth"] = Optional(Spearman(scores, truths));
  summary["medianRatioScoreTruth"] = Optional(Median(ratios));
  summary["medianExpectedFactor"] = Optional(Median(factors));
  summary["medianRatioOverFactor"] = Optional(Median(ratiosOverFactor));
  summary["medianDeviationFromFactor"] = Optional(Median(deviations));
  OrderedJson bySlices = OrderedJson::array();
  for (const auto& [slices, values] : ratiosBySlices) {
    // Median can be dereferenced because a map entry comes into being only when a ratio is pushed
    // into it. The factor divides by slices, and only counts above 0 get in.
    bySlices.push_back({{"slices", slices},
                        {"frames", values.size()},
                        {"medianRatio", *Median(values)},
                        {"factor", 1.0 + 1.0 / slices}});
  }
  summary["ratioBySlices"] = bySlices;
  // Null tells that there was nothing to compare, where 0 would read as no frame being near.
  summary["shareWithin2pxPlus10pc"] =
      truths.empty() ? OrderedJson() : OrderedJson(Share(near, truths.size()));
  summary["meanSpearmanScoreSharpness"] = Optional(Mean(perBurstSpearman));
  summary["meanSpearmanTruthSharpness"] = Optional(Mean(perBurstTruthSpearman));
  summary["top1SmallestScoreIsSharpest"] =
      withSharpness == 0 ? OrderedJson() : OrderedJson(Share(top1Score, withSharpness));
  summary["top1SmallestTruthIsSharpest"] =
      withTruth == 0 ? OrderedJson() : OrderedJson(Share(top1Truth, withTruth));
  summary["burstsWithChoice"] = chosenBursts;
  summary["chosenIsSharpestAllowed"] =
      chosenBursts == 0 ? OrderedJson() : OrderedJson(Share(chosenSharpest, chosenBursts));
  summary["meanRegret"] = Optional(Mean(regrets));
  summary["maxRegret"] = regrets.empty()
                             ? OrderedJson()
                             : OrderedJson(*std::max_element(regrets.begin(), regrets.end()));

  // Both rankings against the sharpest frame of each burst.
  const auto maxOf = [](const std::vector<double>& values) {
    return values.empty() ? OrderedJson()
                          : OrderedJson(*std::max_element(values.begin(), values.end()));
  };
  summary["chosenIsSharpest"] =
      losses.empty() ? OrderedJson() : OrderedJson(Share(sharpestChosen, losses.size()));
  summary["meanLoss"] = Optional(Mean(losses));
  summary["maxLoss"] = maxOf(losses);
  for (size_t r = 0; r < rankingLosses.size(); ++r) {
    // The rank modes are read from a default-constructed evaluation, so the keys exist even if no
    // burst was replayed with that mode. The text lines at the end spell these keys out for modes
    // 1 and 2.
    const std::string key = "rankMode" + std::to_string(BurstEvaluation{}.rankings[r].rankMode);
    const std::vector<double>& values = rankingLosses[r];
    summary[key + "ChosenIsSharpest"] =
        values.empty() ? OrderedJson()
                       : OrderedJson(Share(rankingSharpestChosen[r], values.size()));
    summary[key + "MeanLoss"] = Optional(Mean(values));
    summary[key + "MaxLoss"] = maxOf(values);
  }

  if (options.json) {
    // Assigning to a key that the skeleton already holds keeps its place in the ordered output.
    OrderedJson members = EvaluateJsonSkeleton();
    members["bursts"] = burstReports;
    members["summary"] = summary;
    members["warnings"] = WarningsJson(warnings);
    PrintJson(JsonDocumentOf("evaluate", members));
    return 0;
  }
  for (const OrderedJson& burst : burstReports) {
    // dump() prints frame numbers as they are and a missing frame as null, so no separate test is
    // needed.
    std::printf("burst %s: chosen %s, sharpest %s (of the allowed: %s), smallest score %s\n",
                burst["burst"].get<std::string>().c_str(), burst["chosenFrame"].dump().c_str(),
                burst["sharpestFrame"].dump().c_str(), burst["sharpestAllowedFrame"].dump().c_str(),
                burst["smallestScoreFrame"].dump().c_str());
    const auto loss = [](const OrderedJson& v) {
      return v.is_null() ? std::string("-") : Number(v.get<double>(), 4);
    };
    std::string rankings = "  rankings: the tuning file's chose " + burst["chosenFrame"].dump() +
                           " (loses " + loss(burst["loss"]) + ")";
    for (const char* mode : {"1", "2"}) {
      const std::string key = std::string("rankMode") + mode;
      if (burst[key + "Result"].is_null()) continue;  // not replayed: no faces
      rankings += std::string(", rankMode ") + mode + " chose " +
                  burst[key + "ChosenFrame"].dump() + " (loses " + loss(burst[key + "Loss"]) + ")";
    }
    std::printf("%s\n", rankings.c_str());
    std::printf("%8s %11s %9s %12s %9s\n", "frameNo", "motion px", "eligible", "sharpness",
                "truth px");
    for (const OrderedJson& frame : burst["frames"]) {
      auto value = [](const OrderedJson& v, int decimals, bool scientific = false) {
        return v.is_null() ? std::string("-") : Number(v.get<double>(), decimals, scientific);
      };
      std::printf("%8d %11s %9s %12s %9s\n", frame["frameNo"].get<int>(),
                  value(frame["motion"], 3).c_str(), frame["eligible"].get<bool>() ? "yes" : "no",
                  value(frame["sharpness"], 3, true).c_str(), value(frame["truthPx"], 3).c_str());
    }
    std::printf("\n");
  }
  // Looking up a key that summary lacks inserts null and prints \"-\", so a misspelt key shows no
  // error. Keep the names here equal to those assigned above.
  auto line = [&](const char* label, const char* key, int decimals) {
    const OrderedJson& v = summary[key];
    std::printf("%-48s %s\n", label, v.is_null() ? "-" : Number(v.get<double>(), decimals).c_str());
  };
  std::printf("%zu bursts, %zu frames (%zu with ground truth)\n", bursts.size(), frames,
              truths.size());
  line("score vs truth: Pearson", "pearsonScoreTruth", 4);
  line("score vs truth: Spearman", "spearmanScoreTruth", 4);
  line("score / truth: median ratio", "medianRatioScoreTruth", 4);
  line("1 + 1/S: median", "medianExpectedFactor", 4);
  line("score / truth / (1 + 1/S): median", "medianRatioOverFactor", 4);
  line("|score / truth / (1 + 1/S) - 1|: median", "medianDeviationFromFactor", 4);
  for (const OrderedJson& row : summary["ratioBySlices"]) {
    std::printf("  S = %-3d %4zu frames: score / truth median %.4f, 1 + 1/S = %.4f\n",
                row["slices"].get<int>(), row["frames"].get<size_t>(),
                row["medianRatio"].get<double>(), row["factor"].get<double>());
  }
  line("frames with |score - truth| <= 2 px + 10 %", "shareWithin2pxPlus10pc", 3);
  line("score vs sharpness: mean Spearman per burst", "meanSpearmanScoreSharpness", 4);
  line("truth vs sharpness: mean Spearman per burst", "meanSpearmanTruthSharpness", 4);
  line("smallest score is the sharpest frame", "top1SmallestScoreIsSharpest", 3);
  line("smallest truth is the sharpest frame", "top1SmallestTruthIsSharpest", 3);
  line("chosen frame is the sharpest allowed", "chosenIsSharpestAllowed", 3);
  line("sharpness regret of the choice: mean", "meanRegret", 4);
  line("sharpness regret of the choice: largest", "maxRegret", 4);
  line("tuning file's ranking: chosen is the sharpest", "chosenIsSharpest", 3);
  line("tuning file's ranking: sharpness loss, mean", "meanLoss", 4);
  line("tuning file's ranking: sharpness loss, largest", "maxLoss", 4);
  // These lines are printed even when the mode was not replayed, with \"-\" as their value.
  line("rankMode 1 ranking: chosen is the sharpest", "rankMode1ChosenIsSharpest", 3);
  line("rankMode 1 ranking: sharpness loss, mean", "rankMode1MeanLoss", 4);
  line("rankMode 1 ranking: sharpness loss, largest", "rankMode1MaxLoss", 4);
  line("rankMode 2 ranking: chosen is the sharpest", "rankMode2ChosenIsSharpest", 3);
  line("rankMode 2 ranking: sharpness loss, mean", "rankMode2MeanLoss", 4);
  line("rankMode 2 ranking: sharpness loss, largest", "rankMode2MaxLoss", 4);
  return 0;
}

}  // namespace findsharp::tool
