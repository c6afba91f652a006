// SPDX-License-Identifier: Apache-2.0
#include "batch/SelectRun.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "batch/BatchRunner.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/RankingText.h"
#include "burst/SampleCsv.h"
#include "replay/BurstReplay.h"
#include "report/FrameReport.h"
#include "report/LibraryCommand.h"
#include "report/SelectReport.h"
#include "select/BurstRanking.h"

namespace findsharp::tool {
namespace {

// Replays a recorded burst through frame selection and reports which frame was chosen and why.
// RunSelect either hands a batch to RunBatch, which gets each burst's result from
// SelectBurstDocument, or loads a single burst and prints it as JSON or as a table. Both ways take
// their figures from one SelectFrame report, so the printing helpers only format it and decide
// nothing. The exit code starts from 0 when a frame was chosen and 1 when none was.
std::string Cell(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

std::string FrameList(const std::vector<int>& frames) {
  std::string text;
  for (int frame : frames) text += (text.empty() ? "" : ", ") + std::to_string(frame);
  return text.empty() ? "none" : text;
}

// The entries the frames got: "param1 (line 14)" when they all got one.
std::string EntriesText(const std::vector<FrameReport>& rows, const TuningFile& tuning) {
  std::vector<std::string> names;
  // Names are kept in the order first met and listed once, so frames with param1, param1 and
  // param3 print two names, param1 first.
  for (const FrameReport& row : rows) {
    std::string name = row.entry.entry ? EntryName(row.entry) : "NONE (defaults in use)";
    // The index is checked against the entries of the file before it is used; an entry outside
    // them keeps its name but gets no line number.
    if (row.entry.entry && *row.entry.entry < static_cast<int>(tuning.entries().size())) {
      name += " (line " + std::to_string(tuning.entries()[*row.entry.entry].line) + ")";
    }
    bool seen = false;
    for (const std::string& earlier : names) seen = seen || earlier == name;
    if (!seen) names.push_back(name);
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void PrintTable(const Burst& burst, const ReplayOutcome& outcome, const TuningFile& tuning,
                const std::vector<FrameReport>& rows, const std::string& pathName) {
  std::printf("burst   %s: %zu frames, %s\n", burst.manifestPath.c_str(), burst.frames.size(),
              pathName.c_str());
  std::printf("tuning  %s, lamda %s%s\n", burst.tuningPath.c_str(),
              FloatText(tuning.lamda()).c_str(),
              tuning.lamdaFromFile() ? "" : " (default: the file gives none)");
  std::printf("entry   %s\n", EntriesText(rows, tuning).c_str());
  if (outcome.pass == Pass::kEyeOpen) {
    std::printf("blink detector %s%s\n",
                outcome.detectorReady ? "ready" : "not available: every frame counts 0 open eyes",
                outcome.detectorLibrary.empty() ? "" : (", " + outcome.detectorLibrary).c_str());
  }
  std::printf("\n%8s %12s %11s %10s %-10s %-12s %s\n", "frameNo", "shutter lag", "motion px",
              "open eyes", "eligible", "tuning entry", "coverage");
  for (const FrameReport& row : rows) {
    const std::string motion = row.scored ? PixelText(row.motion) : "failed";
    // Ranking is tested before eligibility, and an unset value counts as false, so a frame that
    // never reached the ranking reads "not ranked" rather than "no".
    const char* eligible = !row.ranked.value_or(false)    ? "not ranked"
                           : row.eligible.value_or(false) ? "yes"
                                                          : "no";
    const std::string coverage = row.coverage ? CoverageSummary(*row.coverage) : "-";
    // The strings made inside this call live until the whole printf statement ends, so their
    // c_str() pointers stay valid while it prints.
    std::printf("%8d %12lld %11s %10s %-10s %-12s %s\n", row.frameNo,
                static_cast<long long>(row.shutterLag), motion.c_str(),
                outcome.pass == Pass::kEyeOpen ? Cell(row.openEyes).c_str() : "-", eligible,
                EntryName(row.entry).c_str(), coverage.c_str());
  }
  // The flag puts one blank line before the first failure and nothing at all when no frame failed.
  bool anyFailure = false;
  for (const FrameReport& row : rows) {
    if (!row.failure) continue;
    if (!anyFailure) std::printf("\n");
    anyFailure = true;
    std::printf("frame %d failed in its %s (result %d): %s\n", row.frameNo,
                row.failure->stage.c_str(), row.failure->result, FailureText(row).c_str());
  }
  std::printf("\n");
}

void PrintExplanation(const Explanation& explanation, const std::vector<FrameReport>& rows,
                      const std::optional<int>& chosen) {
  std::printf("how the ranking chose:\n");
  // Without a best motion there is no best frame or threshold either. Returning here keeps the
  // lines below from dereferencing empty optionals.
  if (!explanation.bestMotion) {
    std::printf(
        "  no ranked frame scored above %s px, so none qualifies (frames without usable "
        "samples score 0)\n\n",
        ScoreFloorText().c_str());
    return;
  }
  std::printf("  best motion   %s px (frame %d)\n", PixelText(*explanation.bestMotion).c_str(),
              *explanation.bestFrame);
  // The threshold is printed as the explanation holds it, not multiplied again here: with lamda
  // 1.5 and a best motion of 4 px the line shows 6 px.
  std::printf("  threshold     lamda %s x %s px = %s px; below %s px a frame is eligible anyway\n",
              FloatText(explanation.lamda).c_str(), PixelText(*explanation.bestMotion).c_str(),
              PixelText(*explanation.threshold).c_str(), SharpLimitText().c_str());
  for (const FrameReport& row : rows) {
    if (row.eligible.value_or(false)) {
      // A frame is eligible by either of two tests. The threshold is tried first, so a frame that
      // passes both is reported as within the threshold, and the sharp limit is named only when it
      // alone let the frame in.
      const bool underThreshold = row.motion <= *explanation.threshold;
      std::printf(
          "  frame %-7d eligible: %s px %s\n", row.frameNo, PixelText(row.motion).c_str(),
          (underThreshold ? "is within the threshold " + PixelText(*explanation.threshold) + " px"
                          : "is below " + SharpLimitText() + " px")
              .c_str());
    } else {
      std::printf("  frame %-7d not eligible: %s\n", row.frameNo, row.notEligibleBecause.c_str());
    }
  }
  std::printf(
      "  order         more open eyes first, then the smaller absolute shutter lag, then the "
      "smaller motion\n");
  // In order of preference: the eligible frames as the ranking orders them,
  // the first of which the library takes, then the others.
  std::vector<int> notEligible;
  // Walking the full ranking and dropping the eligible frames keeps the rest in ranking order. A
  // ranking of 3, 1, 2 with 3 and 2 eligible prints "3, 2 (eligible); then 1 (not eligible)".
  for (int frameNo : explanation.ranking) {
    if (std::find(explanation.eligible.begin(), explanation.eligible.end(), frameNo) ==
        explanation.eligible.end()) {
      notEligible.push_back(frameNo);
    }
  }
  std::printf(
      "  preference    %s%s\n",
      explanation.eligible.empty() ? "no eligible frame"
                                   : (FrameList(explanation.eligible) + " (eligible)").c_str(),
      notEligible.empty() ? "" : ("; then " + FrameList(notEligible) + " (not eligible)").c_str());
  // A list of one frame is no tie, hence the test for more than one.
  if (explanation.tiedWithFirst.size() > 1) {
    std::printf(
        "  tie           frames %s rank equal (the same open eyes, absolute shutter lag and "
        "score): the library may choose any of them\n",
        FrameList(explanation.tiedWithFirst).c_str());
  }
  if (explanation.expected) {
    std::printf("  chosen        frame %d: the first eligible frame in that order%s\n",
                *explanation.expected,
                explanation.decidedBy.empty() ? "" : (" (" + explanation.decidedBy + ")").c_str());
  }
  // Two empty optionals compare equal, so this line appears only when the library's choice differs
  // from the expected one, including when just one of them is no frame. After a tie such a
  // difference is possible.
  if (explanation.expected != chosen) {
    std::printf("  the library chose %s\n",
                chosen ? ("frame " + std::to_string(*chosen)).c_str() : "no frame");
  }
  std::printf("\n");
}

}  // namespace

int RunSelect(const SelectOptions& selectOptions) {
  const LibraryCommandOptions& options = selectOptions.library;
  if (WantsBatch(selectOptions.batch)) {
    // The flag is copied so that the lambda holds no reference to selectOptions. The explain
    // option is not passed on to a batch.
    const bool firstPassOnly = selectOptions.firstPassOnly;
    return RunBatch("select", selectOptions.batch, options,
                    [firstPassOnly](Burst burst, const LibraryCommandOptions& burstOptions) {
                      return SelectBurstDocument(std::move(burst), burstOptions, firstPassOnly);
                    });
  }
  // At least one path must have been given, because front() on an empty list is undefined.
  const Burst burst = LoadBurst(selectOptions.batch.paths.front(), options);
  const SelectReport report = SelectFrame(burst, selectOptions.firstPassOnly, options);
  const ReplayOutcome& outcome = report.outcome;
  const std::vector<FrameReport>& rows = report.rows;
  PrintWarnings(report.warnings);

  if (options.json) {
    PrintJson(SelectJson(burst, report));
  } else {
    const std::string pathName = report.pass == Pass::kEyeOpen
                                     ? "eye-open pass (FindsharpframeProcessWithEyeOpen)"
                                     : "first pass (FindsharpframeProcess)";
    PrintTable(burst, outcome, *report.tuning, rows, pathName);
    if (report.dumps) PrintDumpReport(*report.dumps);
    // With no handle there was no ranking to explain, so the explanation is left out.
    if (selectOptions.explain && outcome.handleCreated) {
      PrintExplanation(report.explanation, rows, report.chosenFrame);
    }
    // This case comes first because without a handle outcome.result is a return code of the calls,
    // not a frame number.
    if (!outcome.handleCreated) {
      std::printf("no frame chosen: no handle: %s; its calls returned %d\n",
                  outcome.noHandleReason.c_str(), outcome.result);
    } else if (report.chosen) {
      bool partial = false;
      // When a frame was chosen, outcome.result is its frameNo, which picks out the row whose
      // coverage is looked at.
      for (const FrameReport& row : rows) {
        partial = partial || (row.frameNo == outcome.result && row.coverage &&
                              row.coverage->computed && row.coverage->partial);
      }
      std::printf("chosen frame: %d%s\n", outcome.result,
                  partial ? " (its score rests on partial sample coverage: see the warning)" : "");
    } else {
      // Counting the unranked frames separates two reasons for an empty choice: frames that failed
      // and left the burst incomplete, and a complete ranking in which none qualified.
      size_t unranked = 0;
      for (const FrameReport& row : rows) unranked += row.ranked.value_or(false) ? 0 : 1;
      if (unranked > 0) {
        std::printf(
            "no frame chosen: %zu of the %zu frames failed before the ranking, so the "
            "burst stayed incomplete; the library returned %d\n",
            unranked, rows.size(), outcome.result);
      } else {
        size_t partial = 0;
        for (const FrameReport& row : rows) {
          partial += row.coverage && row.coverage->computed && row.coverage->partial ? 1 : 0;
        }
        std::printf(
            "no frame chosen: none qualified; the library returned %d%s\n", outcome.result,
            partial > 0 ? " (frames with partial or no sample coverage: see the warnings)" : "");
      }
    }
  }
  FlushStandardOutput();
  // StrictExitCode gets the warnings together with the plain code, so the options can still affect
  // the final exit code.
  return StrictExitCode(options, report.warnings, report.chosen ? 0 : 1);
}

// The batch counterpart of the single run: it builds the same SelectJson document but returns it
// with its code instead of printing it, and does not apply StrictExitCode. SelectFrame gets false
// as its last argument here, where RunSelect leaves the default.
BurstDocument SelectBurstDocument(Burst burst, const LibraryCommandOptions& options,
                                  bool firstPassOnly) {
  const SelectReport report = SelectFrame(burst, firstPassOnly, options, false);
  return BurstDocument{SelectJson(burst, report), report.chosen ? 0 : 1};
}

}  // namespace findsharp::tool
