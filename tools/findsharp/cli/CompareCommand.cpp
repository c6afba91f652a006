// SPDX-License-Identifier: Apache-2.0
// findsharp compare BURST... (--against FILE | --set NAME=VALUE...): the same
// bursts under two tunings, each run in its own library handle: which bursts
// change their choice, with the chosen frames' scores and lags before and
// after, and a summary.
#include <memory>

#include "batch/BatchRunner.h"
#include "batch/CompareRun.h"
#include "cli/Commands.h"

namespace findsharp::tool {

void AddCompareCommand(CLI::App& app) {
  auto options = std::make_shared<CompareOptions>();
  CLI::App* command = app.add_subcommand(
      "compare", "the same bursts under two tunings: which change their choice, and how");
  SetCommandDetails(
      *command,
      "Replays each burst twice through select, each time in its own library handle: with\n"
      "its tuning file (or --tuning's) and with --against's file or the --set changes.\n"
      "Lists the bursts whose chosen frame changes, with the chosen frames' scores and\n"
      "shutter lags before and after, then a summary. Exit 0 when no choice changed and\n"
      "nothing failed, 1 otherwise.");
  command->add_option("BURST", options->batch.paths, "bursts, manifests or folders of bursts")
      ->required();
  command
      ->add_option_function<std::string>(
          "--against", [options](const std::string& path) { options->against = path; },
          "the tuning file of the second run")
      ->type_name("FILE");
  command->add_flag("--first-pass", options->firstPassOnly,
                    "replay through FindsharpframeProcess even when the frames carry faces");
  command
      ->add_option_function<std::string>(
          "--tuning", [options](const std::string& path) { options->library.tuning = path; },
          "the tuning file of the first run, instead of the one each manifest names")
      ->type_name("FILE");
  command
      ->add_option_function<std::string>(
          "--log", [options](const std::string& path) { options->library.logFile = path; },
          "write the library's log lines to this file (otherwise they go nowhere)")
      ->type_name("FILE");
  AddBatchOptions(*command, &options->batch, false);
  SetCommandAction(*command, [options] { return RunCompare(*options); });
}

}  // namespace findsharp::tool
