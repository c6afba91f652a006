// SPDX-License-Identifier: Apache-2.0
// findsharp check-tuning FILE [--camera TYPE,FRONT,ID[,DEVICE]]...: a tuning
// file read the way the library reads it.
#include <memory>

#include "cli/Commands.h"
#include "report/CheckTuningRun.h"
#include "report/JsonReport.h"

namespace findsharp::tool {

// Registers check-tuning and ties its arguments to one CheckTuningOptions object. CLI11 writes
// into that object during the parse and RunCheckTuning reads it afterwards, so the stored action
// shares ownership of it and keeps it alive past this function. The action's return value becomes
// the exit code.
void AddCheckTuningCommand(CLI::App& app) {
  auto options = std::make_shared<CheckTuningOptions>();
  CLI::App* command = app.add_subcommand("check-tuning", "a tuning file as the library reads it");
  SetCommandDetails(
      *command,
      "Reads a tuning file the way the library does: lamda, the calibration entries\n"
      "param0 to param26, the elements the library never reads and findings: values\n"
      "that make a score fail or mean nothing, names that look misspelt. Exit 0 when\n"
      "the file loads (1 under --strict when there is any finding), 2 when it cannot\n"
      "be loaded (with the cause).");
  command->add_option("FILE", options->path, "the XML tuning file")->required();
  command->add_flag("--json", options->json, "print the result as JSON (docs/json-schema.md)");
  command->add_flag("--strict", options->strict, "exit 1 when there is any finding");
  // A repeatable option would otherwise go on taking plain arguments: in "--camera 0,0,1
  // tuning.xml" the file name would become a second camera and the required FILE would be missing.
  command
      ->add_option("--camera", options->cameras,
                   "show the entry that this camera gets (repeatable)")
      ->type_name("TYPE,FRONT,ID[,DEVICE]")
      ->allow_extra_args(false);
  command
      ->add_option("--burst", options->bursts,
                   "show the entry each frame of this burst gets and warn about gyro or OIS X "
                   "readings of exactly 0, which the score takes as missing (repeatable)")
      ->type_name("BURST")
      ->allow_extra_args(false);
  // Lets a failed run with --json still print a document on stdout.
  SetJsonSkeleton(*command, &CheckTuningSkeleton);
  SetCommandAction(*command, [options] { return RunCheckTuning(*options); });
}

}  // namespace findsharp::tool
