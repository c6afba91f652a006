// findsharp summarize FILE...: the summary of JSON lines that select, score
// and compare printed with --jsonl, merged over all the files: the same
// summary as the run that printed them, or as one run over all the shards.
#include <cstdio>
#include <fstream>
#include <memory>

#include "burst/InputError.h"
#include "cli/Commands.h"
#include "report/Summary.h"

namespace findsharp::tool {
namespace {

struct SummarizeOptions {
  std::vector<std::string> files;
  bool json = false;
};

int RunSummarize(const SummarizeOptions& options) {
  Summary summary;
  for (const std::string& file : options.files) {
    std::ifstream in(file);
    if (!in) throw InputError(file, 0, "", "cannot read it");
    std::string text;
    int lineNo = 0;
    // One line at a time: a shard's output never has to fit in memory.
    while (std::getline(in, text)) {
      ++lineNo;
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      const OrderedJson line = OrderedJson::parse(text, nullptr, false);
      if (line.is_discarded()) throw InputError(file, lineNo, "", "not a JSON object");
      try {
        summary.Add(FactsOf(line));
      } catch (const InputError& error) {
        throw InputError(file, lineNo, error.field(), error.message());
      }
    }
    if (in.bad()) throw InputError(file, lineNo, "", "read error");
  }
  if (options.json) {
    PrintJson(summary.Document());
  } else {
    summary.Print(stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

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
