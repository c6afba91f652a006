// SPDX-License-Identifier: Apache-2.0
// findsharp select BURST: the burst through the first pass (or the eye-open
// pass when its frames carry RAW data and faces), one row per frame and the
// chosen frame; --explain shows how the ranking came to it.
#include <memory>

#include "batch/BatchRunner.h"
#include "batch/SelectRun.h"
#include "cli/Commands.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

void AddSelectCommand(CLI::App& app) {
  auto options = std::make_shared<SelectOptions>();
  CLI::App* command = app.add_subcommand(
      "select", "replay a burst through the library: one row per frame and the chosen frame");
  SetCommandDetails(*command,
                    "Replays a burst through the library: one row per frame and the chosen frame.\n"
                    "Bursts with RAW frames and faces go through the eye-open pass unless\n"
                    "--first-pass is given. Exit 0 when a frame was chosen, 1 when none was.\n"
                    "Many bursts (several paths, a folder of bursts, or any of -j, --jsonl,\n"
                    "--summary, --set, --sweep): one line per burst in the order of their\n"
                    "manifests' paths, then a summary; the library's log goes to --log's file\n"
                    "or nowhere. Exit 0 when every burst got a frame, 1 when one did not.");
  command
      ->add_option("BURST", options->batch.paths,
                   "the burst's folder or its manifest; several, or folders searched for "
                   "burst.json, for many bursts")
      ->required();
  AddLibraryOptions(*command, &options->library);
  command->add_flag("--first-pass", options->firstPassOnly,
                    "replay through FindsharpframeProcess even when the frames carry faces");
  command->add_flag("--explain", options->explain,
                    "show how the ranking came to the chosen frame: the best score, the "
                    "threshold, each frame's eligibility, the order and any tie");
  AddBatchOptions(*command, &options->batch, true);
  SetJsonSkeleton(*command, &BurstReportSkeleton);
  SetCommandAction(*command, [options] { return RunSelect(*options); });
}

}  // namespace findsharp::tool
