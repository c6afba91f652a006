// SPDX-License-Identifier: Apache-2.0
// findsharp summarize FILE...: the summary of JSON lines that select, score
// and compare printed with --jsonl, merged over all the files: the same
// summary as the run that printed them, or as one run over all the shards.
#include <memory>

#include "cli/Commands.h"
#include "report/SummarizeRun.h"

namespace findsharp::tool {

void AddSummarizeCommand(CLI::App& app) {
  auto options = std::make_shared<SummarizeOptions>();
  CLI::App* command = app.add_subcommand(
      "summarize", "the summary of JSON lines from select, score or compare --jsonl, merged");
  SetCommandDetails(*command,
                    "Reads the JSON lines that select, score and compare print with --jsonl (for\n"
                    "example one file per shard of a large archive) and prints their summary,\n"
                    "the same as one run over all of them gives. Exit 0, or 2 for a file that\n"
                    "is not such output.");
  command->add_option("FILE", options->files, "files of JSON lines")->required();
  command->add_flag("--json", options->json, "print the summary as JSON (docs/json-schema.md)");
  SetCommandAction(*command, [options] { return RunSummarize(*options); });
}

}  // namespace findsharp::tool
