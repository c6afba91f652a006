// SPDX-License-Identifier: Apache-2.0
#include "report/SelectReport.h"

#include "burst/InputError.h"
#include "report/ZeroReadings.h"

namespace findsharp::tool {

// Replays a burst through the library and gathers what the ranking did into one report, which
// SelectJson turns into the JSON document. The checks come first: burst size, tuning file, then
// the entry points the chosen pass needs. After them the library is started, the burst replayed,
// and one row built per frame; the explanation, the warnings and the dump report are derived from
// the finished rows and the outcome. The report owns the tuning file, because SelectJson reads
// lamda from it later.
SelectReport SelectFrame(const Burst& burst, bool firstPassOnly,
                         const LibraryCommandOptions& options, bool startLibrary) {
  if (burst.frames.size() < static_cast<size_t>(kMinBurstFrames)) {
    throw InputError(burst.manifestPath, burst.framesLine, "frames",
                     "select needs a burst of 2 to 10 frames; score takes a single frame");
  }
  // Every refusal that needs no RAW data comes before any is read: the
  // manifest only checks the RAW files' sizes, the replay reads one frame's
  // RAW data at a time.
  SelectReport report;
  report.tuning = std::make_unique<TuningFile>(burst.tuningPath);
  const TuningFile& tuning = *report.tuning;
  // The eye-open pass needs a burst that carries faces; firstPassOnly overrides that. The choice
  // also decides which entry point is required below and which members SelectJson leaves null.
  report.pass = burst.CarriesFaces() && !firstPassOnly ? Pass::kEyeOpen : Pass::kFirst;
  const LibraryEntryPoints& functions = LibraryFunctions();
  if (report.pass == Pass::kEyeOpen) {
    RequireExport(functions.processWithEyeOpen != nullptr, "FindsharpframeProcessWithEyeOpen",
                  "a burst with RAW frames and faces (--first-pass replays it without them)");
  } else {
    RequireExport(functions.process != nullptr, "FindsharpframeProcess", "select");
  }
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond",
                "the per-frame scores");

  // Taken before the library starts and runs, so that ReportDumps can tell files of this run from
  // older ones in the dump folder.
  const std::time_t started = std::time(nullptr);
  if (startLibrary) StartLibrary(options);
  report.outcome = ReplayBurst(burst, report.pass, functions);
  const ReplayOutcome& outcome = report.outcome;

  // outcome.frames runs parallel to burst.frames: the same index means the same frame.
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const FrameOutcome& frameOutcome = outcome.frames[i];
    FrameReport row = BaseReport(burst.frames[i], tuning);
    row.passResult = frameOutcome.passResult;
    // A recorded eye-open value marks a frame that reached the ranking, in the first pass too; the
    // value itself is reported for the eye-open pass alone.
    row.ranked = frameOutcome.recordedEyeOpen.has_value();
    if (report.pass == Pass::kEyeOpen) row.openEyes = frameOutcome.recordedEyeOpen;
    SetSecondPass(&row, outcome.handleCreated, frameOutcome, outcome.noHandleReason);
    // This replaces any failure set by SetSecondPass. Without a handle the row keeps what
    // SetSecondPass made of noHandleReason.
    if (!*row.ranked && outcome.handleCreated) {
      // The pass failed before the ranking: its reason comes first.
      row.failure =
          FrameFailure{"pass", frameOutcome.passResult,
                       frameOutcome.passErrors.empty() ? "the frame did not reach the ranking"
                                                       : frameOutcome.passErrors.front()};
      // The first error is already in the reason; the others follow it, so errors "a" and "b" read
      // "a; b".
      for (size_t e = 1; e < frameOutcome.passErrors.size(); ++e) {
        row.failure->reason += "; " + frameOutcome.passErrors[e];
      }
    }
    report.rows.push_back(row);
  }
  // Explain needs all rows at once, since it compares frames with each other, so it runs after the
  // loop.
  report.explanation = Explain(&report.rows, tuning.lamda());

  report.chosen = outcome.handleCreated && outcome.result != FINDSHARP_NO_FRAME;
  report.chosenFrame = report.chosen ? std::optional<int>(outcome.result) : std::nullopt;
  report.warnings = DefaultsWarnings(burst, report.rows);
  for (Warning& warning : CoverageWarnings(report.rows)) {
    report.warnings.push_back(std::move(warning));
  }
  for (Warning& warning : ZeroReadingWarnings(burst)) {
    report.warnings.push_back(std::move(warning));
  }
  report.dumps =
      ReportDumps(options, report.pass == Pass::kEyeOpen, outcome.detectorReady, started);
  // Dumps were asked for but no file appeared: the reason becomes a warning, which also counts
  // under --strict.
  if (report.dumps && report.dumps->files.empty()) {
    report.warnings.push_back({"dump", std::nullopt, report.dumps->nothingBecause});
  }
  return report;
}

OrderedJson SelectJson(const Burst& burst, const SelectReport& report) {
  const ReplayOutcome& outcome = report.outcome;
  // The skeleton holds the members as null; those assigned below replace theirs, so a reader finds
  // the same names in either pass.
  OrderedJson members = BurstReportSkeleton();
  members["burst"] = burst.manifestPath;
  members["tuning"] = burst.tuningPath;
  members["pass"] = report.pass == Pass::kEyeOpen ? "eye-open" : "first";
  members["lamda"] = FloatJson(report.tuning->lamda());
  members["lamdaFromFile"] = report.tuning->lamdaFromFile();
  members["handleCreated"] = outcome.handleCreated;
  members["detectorReady"] =
      report.pass == Pass::kEyeOpen ? OrderedJson(outcome.detectorReady) : OrderedJson();
  members["detectorLibrary"] = report.pass == Pass::kEyeOpen && !outcome.detectorLibrary.empty()
                                   ? OrderedJson(outcome.detectorLibrary)
                                   : OrderedJson();
  OrderedJson frames = OrderedJson::array();
  for (const FrameReport& row : report.rows) frames.push_back(FrameJson(row));
  members["frames"] = frames;
  members["explain"] = ExplanationJson(report.explanation, report.chosenFrame);
  members["result"] = outcome.result;
  members["chosenFrame"] = report.chosenFrame ? OrderedJson(*report.chosenFrame) : OrderedJson();
  members["dumps"] = DumpJson(report.dumps);
  members["warnings"] = WarningsJson(report.warnings);
  return JsonDocumentOf("select", members);
}

}  // namespace findsharp::tool
