// SPDX-License-Identifier: Apache-2.0
#include "batch/ScoreRun.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "batch/BatchRunner.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/SampleCsv.h"
#include "replay/BurstReplay.h"
#include "report/FrameReport.h"
#include "report/LibraryCommand.h"
#include "report/ZeroReadings.h"

namespace findsharp::tool {
namespace {

// The burst's frames through the second pass, with what score reports.
struct ScoreRun {
  Burst burst;
  // Empty until ReplayScore has the burst, whose tuningPath names the file to read. ScoreMembers
  // dereferences it unchecked, so a run must come from ReplayScore.
  std::unique_ptr<TuningFile> tuning;
  bool handleCreated = false;
  std::vector<FrameReport> reports;
  // Turns false with the first frame that was not scored; both the single run and the batch make
  // exit code 1 of it.
  bool allScored = true;
  std::vector<Warning> warnings;
  std::optional<DumpReport> dumps;
};

// startLibrary: start it for this run (a single burst); many bursts start
// it once, before their threads.
ScoreRun ReplayScore(Burst loaded, const LibraryCommandOptions& options,
                     const std::optional<long long>& frameNo, bool startLibrary) {
  ScoreRun run;
  run.burst = std::move(loaded);
  const Burst& burst = run.burst;
  const std::string& manifest = burst.manifestPath;
  // The second pass reads no RAW data.
  std::vector<size_t> chosen;
  // Collects positions in burst.frames, not frame numbers, because ScoreFrame takes an index. With
  // frames numbered 2, 3 and 4, asking for frameNo 4 gives position 2; without a frameNo each
  // frame is taken.
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    if (!frameNo || burst.frames[i].imageInfo.frameNo == *frameNo) chosen.push_back(i);
  }
  if (chosen.empty()) {
    throw UsageError("score: " + manifest + " has no frame with frameNo " +
                     std::to_string(*frameNo));
  }
  run.tuning = std::make_unique<TuningFile>(burst.tuningPath);
  const TuningFile& tuning = *run.tuning;
  const LibraryEntryPoints& functions = LibraryFunctions();
  // Checked before the library is started or a handle is made, as the whole run depends on this
  // entry point.
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond", "score");

  // Taken ahead of StartLibrary and the handle, so that the time given to ReportDumps comes before
  // anything this run could dump.
  const std::time_t started = std::time(nullptr);
  if (startLibrary) StartLibrary(options);
  // One handle serves all the chosen frames, which go through it in the order of the manifest's
  // frames.
  LibraryHandle handle(false);
  // A null handle does not end the run: the loop still makes a report for each chosen frame, and
  // SetSecondPass gets the handle's reason to go with it.
  run.handleCreated = handle.get() != nullptr;
  for (size_t index : chosen) {
    FrameReport report = BaseReport(burst.frames[index], tuning);
    SetSecondPass(&report, run.handleCreated, ScoreFrame(handle.get(), burst, index, functions),
                  handle.noHandleReason());
    run.reports.push_back(report);
  }
  for (const FrameReport& report : run.reports) run.allScored = run.allScored && report.scored;
  run.warnings = DefaultsWarnings(burst, run.reports);
  for (Warning& warning : CoverageWarnings(run.reports)) run.warnings.push_back(std::move(warning));
  // Looks at the whole burst, even when a frameNo narrowed the reports to a single frame.
  for (Warning& warning : ZeroReadingWarnings(burst)) run.warnings.push_back(std::move(warning));
  run.dumps = ReportDumps(options, false, false, started);
  // A dump report without files becomes a warning that carries its reason, so it reaches the
  // document and the strict exit code like the other warnings.
  if (run.dumps && run.dumps->files.empty()) {
    run.warnings.push_back({"dump", std::nullopt, run.dumps->nothingBecause});
  }
  return run;
}

// Starts from the common skeleton and overwrites what score knows; members not set here keep the
// skeleton's values. The single run and ScoreBurstDocument both build on it, which keeps a batch
// line's members the same as those of score --json.
OrderedJson ScoreMembers(const ScoreRun& run) {
  OrderedJson members = BurstReportSkeleton();
  members["burst"] = run.burst.manifestPath;
  members["tuning"] = run.burst.tuningPath;
  members["pass"] = "second";
  members["lamda"] = FloatJson(run.tuning->lamda());
  members["lamdaFromFile"] = run.tuning->lamdaFromFile();
  members["handleCreated"] = run.handleCreated;
  OrderedJson frames = OrderedJson::array();
  for (const FrameReport& report : run.reports) frames.push_back(FrameJson(report));
  members["frames"] = frames;
  members["dumps"] = DumpJson(run.dumps);
  members["warnings"] = WarningsJson(run.warnings);
  return members;
}

}  // namespace

// In batch mode RunBatch does the loading and printing and calls back into ScoreBurstDocument for
// each burst. Otherwise the one burst is replayed here, and its run is printed either as JSON or
// as text.
int RunScore(const ScoreOptions& scoreOptions) {
  const LibraryCommandOptions& options = scoreOptions.library;
  const std::optional<long long>& frameNo = scoreOptions.frameNo;
  if (WantsBatch(scoreOptions.batch)) {
    return RunBatch("score", scoreOptions.batch, options,
                    [frameNo](Burst burst, const LibraryCommandOptions& burstOptions) {
                      return ScoreBurstDocument(std::move(burst), burstOptions, frameNo);
                    });
  }
  const std::string& manifest = scoreOptions.batch.paths.front();
  // The last argument, true, has ReplayScore start the library, since nothing has started it on
  // this path.
  const ScoreRun run = ReplayScore(LoadBurst(manifest, options), options, frameNo, true);
  const Burst& burst = run.burst;
  const std::vector<FrameReport>& reports = run.reports;
  const bool allScored = run.allScored;
  const std::vector<Warning>& warnings = run.warnings;
  const std::optional<DumpReport>& dumps = run.dumps;
  PrintWarnings(warnings);

  if (options.json) {
    PrintJson(JsonDocumentOf("score", ScoreMembers(run)));
  } else {
    for (size_t i = 0; i < reports.size(); ++i) {
      const FrameReport& report = reports[i];
      std::printf("frameNo %d (%s line %d)\n", report.frameNo, manifest.c_str(),
                  report.manifestLine);
      // A null entry means that no tuning entry matched the frame, and the line then names the
      // library's defaults instead of an entry.
      std::printf("  tuning entry      %s of %s\n",
                  report.entry.entry ? EntryName(report.entry).c_str()
                                     : "none matches: the library's defaults",
                  burst.tuningPath.c_str());
      // An unscored frame ends here, without calibration, motion or coverage lines. The code
      // relies on failure being set whenever scored is false, as it is dereferenced without a
      // test.
      if (!report.scored) {
        std::printf("  failed            %s (second pass result %d)\n", FailureText(report).c_str(),
                    report.failure->result);
        continue;
      }
      std::printf("  calibration       %s\n", CalibrationText(report.calibration).c_str());
      std::printf("  motion            %s px (the angularVelocity field)\n",
                  PixelText(report.motion).c_str());
      if (report.coverage) {
        std::printf("  coverage          %s\n", CoverageSummary(*report.coverage).c_str());
      }
    }
    if (dumps) PrintDumpReport(*dumps);
  }
  FlushStandardOutput();
  // One unscored frame is enough for a base code of 1; StrictExitCode then weighs the warnings
  // against the options.
  return StrictExitCode(options, warnings, allScored ? 0 : 1);
}

// Passes false because the library is already running when worker threads get here. Warnings are
// not printed but travel inside the document, and the exit code is 1 as soon as one chosen frame
// has no score.
BurstDocument ScoreBurstDocument(Burst burst, const LibraryCommandOptions& options,
                                 const std::optional<long long>& frameNo) {
  const ScoreRun run = ReplayScore(std::move(burst), options, frameNo, false);
  return BurstDocument{JsonDocumentOf("score", ScoreMembers(run)), run.allScored ? 0 : 1};
}

}  // namespace findsharp::tool
