// SPDX-License-Identifier: Apache-2.0
// findsharp score BURST [--frame N]: the second pass for one frame (or each
// frame): the calibration in effect and the motion score, which the pass
// returns in its angularVelocity field.
#include <memory>

#include "batch/BatchRunner.h"
#include "batch/ScoreRun.h"
#include "cli/Commands.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

void AddScoreCommand(CLI::App& app) {
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* command = app.add_subcommand(
      "score", "the second pass per frame: the calibration in effect and the motion score");
  SetCommandDetails(*command,
                    "Runs the second pass for each frame (or the one of --frame): the calibration\n"
                    "in effect and the motion score in pixels (the pass's angularVelocity field).\n"
                    "Exit 0 when every frame was scored, 1 when one failed (its reason is shown).");
  command
      ->add_option("BURST", options->batch.paths,
                   "the burst's folder or its manifest; several, or folders searched for "
                   "burst.json, for many bursts (as select)")
      ->required();
  AddLibraryOptions(*command, &options->library);
  AddInteger(*command, "--frame", &options->frameNo, INT32_MIN, INT32_MAX,
             "score only the frame with this frameNo");
  AddBatchOptions(*command, &options->batch, true);
  SetJsonSkeleton(*command, &BurstReportSkeleton);
  SetCommandAction(*command, [options] { return RunScore(*options); });
}

}  // namespace findsharp::tool
