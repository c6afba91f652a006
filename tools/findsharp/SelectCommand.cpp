// findsharp select BURST: the burst through the first pass (or the eye-open
// pass when its frames carry RAW data and faces), one row per frame and the
// chosen frame.
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "InputError.h"
#include "LibraryCommand.h"
#include "SampleCsv.h"
#include "SelectReport.h"

namespace findsharp::tool {
namespace {

std::string Cell(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

void PrintTable(const Burst& burst, const SelectReport& report, const std::string& pathName) {
  const ReplayOutcome& outcome = report.outcome;
  std::printf("burst   %s: %zu frames, %s\n", burst.manifestPath.c_str(), burst.frames.size(),
              pathName.c_str());
  std::printf("tuning  %s, lamda %s%s\n", burst.tuningPath.c_str(), FloatText(report.lamda).c_str(),
              report.lamdaFromFile ? "" : " (default: the file gives none)");
  if (outcome.pass == Pass::kEyeOpen) {
    std::printf("blink detector %s\n",
                outcome.detectorReady ? "ready" : "not available: every frame counts 0 open eyes");
  }
  std::printf("\n%8s %12s %11s %10s %-10s %s\n", "frameNo", "shutter lag", "motion px", "open eyes",
              "eligible", "tuning entry");
  for (const SelectRow& row : report.rows) {
    char motion[32];
    if (row.scored) {
      std::snprintf(motion, sizeof(motion), "%.4f", static_cast<double>(row.motion));
    } else {
      std::snprintf(motion, sizeof(motion), "failed");
    }
    const char* eligible = !row.ranked ? "not ranked" : row.eligible ? "yes" : "no";
    std::printf("%8d %12lld %11s %10s %-10s %s\n", row.frameNo,
                static_cast<long long>(row.shutterLag), motion,
                outcome.pass == Pass::kEyeOpen ? Cell(row.openEyes).c_str() : "-", eligible,
                EntryName(row.entry).c_str());
  }
  std::printf("\n");
}

}  // namespace

int RunSelect(CommandLine& arguments) {
  LibraryCommandOptions options = TakeLibraryOptions(arguments);
  const bool firstPassOnly = arguments.Flag("--first-pass");
  const std::string manifest = arguments.Positionals(1, 1).front();

  const Burst burst = LoadBurst(manifest, options, true);
  const SelectReport report = SelectFrame(burst, firstPassOnly, options);
  const ReplayOutcome& outcome = report.outcome;

  const std::string pathName = report.pass == Pass::kEyeOpen
                                   ? "eye-open pass (FindsharpframeProcessWithEyeOpen)"
                                   : "first pass (FindsharpframeProcess)";
  if (options.json) {
    std::cout << SelectJson(burst, report).dump(2) << '\n';
  } else {
    PrintTable(burst, report, pathName);
    if (!outcome.handleCreated) {
      std::printf(
          "no frame chosen: the library created no handle (bypass switch on?); its "
          "calls returned %d\n",
          outcome.result);
    } else if (report.chosen) {
      std::printf("chosen frame: %d\n", outcome.result);
    } else {
      size_t unranked = 0;
      for (const SelectRow& row : report.rows) unranked += row.ranked ? 0 : 1;
      if (unranked > 0) {
        std::printf(
            "no frame chosen: %zu of the %zu frames failed before the ranking, so the "
            "burst stayed incomplete; the library returned %d\n",
            unranked, report.rows.size(), outcome.result);
      } else {
        std::printf("no frame chosen: none qualified; the library returned %d\n", outcome.result);
      }
    }
  }
  std::fflush(stdout);
  return report.chosen ? 0 : 1;
}

}  // namespace findsharp::tool
