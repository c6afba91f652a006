// findsharp score BURST [--frame N]: the second pass for one frame (or each
// frame): the calibration in effect and the angular velocity.
#include <cstdio>
#include <ctime>
#include <memory>

#include "BurstReplay.h"
#include "Commands.h"
#include "FrameReport.h"
#include "InputError.h"
#include "LibraryCommand.h"
#include "SampleCsv.h"
#include "ZeroReadings.h"

namespace findsharp::tool {
namespace {

// CLI11 fills this in during parsing; an empty frameNo means that all frames are scored.
struct ScoreOptions {
  LibraryCommandOptions library;
  std::optional<long long> frameNo;
  std::string manifest;
};

// Picks the frames, scores them one by one through a single handle, gathers the warnings and
// prints either JSON or text. Input and exports are checked before StartLibrary, so those errors
// come before any switch is set.
int RunScore(const ScoreOptions& scoreOptions) {
  const LibraryCommandOptions& options = scoreOptions.library;
  const std::optional<long long>& frameNo = scoreOptions.frameNo;
  const std::string& manifest = scoreOptions.manifest;

  // The second pass reads no RAW data.
  const Burst burst = LoadBurst(manifest, options);
  // Holds positions in burst.frames, not frame numbers, because ScoreFrame takes an index. If
  // several frames share the requested frameNo, all of them are chosen.
  std::vector<size_t> chosen;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    if (!frameNo || burst.frames[i].imageInfo.frameNo == *frameNo) chosen.push_back(i);
  }
  if (chosen.empty()) {
    throw UsageError("score: " + manifest + " has no frame with frameNo " +
                     std::to_string(*frameNo));
  }
  const TuningFile tuning(burst.tuningPath);
  const LibraryEntryPoints& functions = LibraryFunctions();
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond", "score");

  // Taken before the library starts, so that the time passed to ReportDumps is no later than
  // anything this run writes.
  const std::time_t started = std::time(nullptr);
  // The switches and the logger must be in place before LibraryHandle makes its library calls.
  StartLibrary(options);
  LibraryHandle handle(false);
  const bool handleCreated = handle.get() != nullptr;
  std::vector<FrameReport> reports;
  for (size_t index : chosen) {
    FrameReport report = BaseReport(burst.frames[index], tuning);
    // A missing handle does not end the loop: each chosen frame still gets a report, and
    // handleCreated tells SetSecondPass about it.
    SetSecondPass(&report, handleCreated, ScoreFrame(handle.get(), burst, index, functions));
    reports.push_back(report);
  }
  bool allScored = true;
  // One failed frame turns the exit code passed on below from 0 to 1, but the other frames are
  // still reported.
  for (const FrameReport& report : reports) allScored = allScored && report.scored;
  std::vector<Warning> warnings = DefaultsWarnings(burst, reports);
  for (Warning& warning : CoverageWarnings(reports)) warnings.push_back(std::move(warning));
  for (Warning& warning : ZeroReadingWarnings(burst)) warnings.push_back(std::move(warning));
  const std::optional<DumpReport> dumps = ReportDumps(options, false, false, started);
  // Dumps were reported on but no file was found, so the reason becomes a warning. It has to be
  // added before PrintWarnings and the JSON list below.
  if (dumps && dumps->files.empty()) {
    warnings.push_back({"dump", std::nullopt, dumps->nothingBecause});
  }
  PrintWarnings(warnings);

  if (options.json) {
    // The object is ordered, so assigning to a key the skeleton already holds keeps that key's
    // place.
    OrderedJson members = BurstReportSkeleton();
    members["burst"] = burst.manifestPath;
    members["tuning"] = burst.tuningPath;
    members["pass"] = "second";
    members["lamda"] = FloatJson(tuning.lamda());
    members["lamdaFromFile"] = tuning.lamdaFromFile();
    members["handleCreated"] = handleCreated;
    OrderedJson frames = OrderedJson::array();
    for (const FrameReport& report : reports) frames.push_back(FrameJson(report));
    members["frames"] = frames;
    members["dumps"] = DumpJson(dumps);
    members["warnings"] = WarningsJson(warnings);
    PrintJson(JsonDocumentOf("score", members));
  } else {
    for (size_t i = 0; i < reports.size(); ++i) {
      const FrameReport& report = reports[i];
      std::printf("frameNo %d (%s line %d)\n", report.frameNo, manifest.c_str(),
                  report.manifestLine);
      std::printf("  tuning entry      %s of %s\n",
                  report.entry.entry ? EntryName(report.entry).c_str()
                                     : "none matches: the library's defaults",
                  burst.tuningPath.c_str());
      // A report that is not scored must carry a failure, which is dereferenced here. Its
      // calibration and motion are skipped.
      if (!report.scored) {
        std::printf("  failed            %s (second pass result %d)\n",
                    report.failure->reason.c_str(), report.failure->result);
        continue;
      }
      std::printf("  calibration       %s\n", CalibrationText(report.calibration).c_str());
      std::printf("  angular velocity  %s px\n", PixelText(report.motion).c_str());
      if (report.coverage) {
        std::printf("  coverage          %s\n", CoverageSummary(*report.coverage).c_str());
      }
    }
    if (dumps) PrintDumpReport(*dumps);
  }
  std::fflush(stdout);
  return StrictExitCode(options, warnings, allScored ? 0 : 1);
}

}  // namespace

// CLI11 keeps raw pointers into the options, and parsing happens after this function returns. The
// action's lambda holds a copy of the shared_ptr, which keeps them alive until the command has
// run.
void AddScoreCommand(CLI::App& app) {
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* command = app.add_subcommand(
      "score", "the second pass per frame: the calibration in effect and the angular velocity");
  SetCommandDetails(
      *command,
      "Runs the second pass for each frame (or the one of --frame): the calibration\n"
      "in effect and the angular velocity. Exit 0 when every frame was scored, 1 when\n"
      "one failed (its reason is shown).");
  command->add_option("BURST", options->manifest, "the burst's folder or its manifest")->required();
  AddLibraryOptions(*command, &options->library);
  // The range is that of a 32-bit integer, so a larger number is refused while parsing instead of
  // simply matching no frame.
  AddInteger(*command, "--frame", &options->frameNo, INT32_MIN, INT32_MAX,
             "score only the frame with this frameNo");
  SetJsonSkeleton(*command, &BurstReportSkeleton);
  SetCommandAction(*command, [options] { return RunScore(*options); });
}

}  // namespace findsharp::tool
