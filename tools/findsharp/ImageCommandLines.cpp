// The command lines of evaluate and preview, turned into their options.
#include "Commands.h"
#include "Evaluation.h"
#include "InputError.h"

namespace findsharp::tool {

// Options are taken out before Positionals, which would reject them as unknown. The final call
// picks the overload for EvaluateOptions, so it does not recurse.
int RunEvaluate(CommandLine& arguments) {
  EvaluateOptions options;
  options.json = arguments.Flag("--json");
  options.libraryLog = arguments.Flag("--library-log");
  options.tuning = arguments.Value("--tuning");
  options.bursts = arguments.Positionals(1, 100000);
  return RunEvaluate(options);
}

int RunPreview(CommandLine& arguments) {
  PreviewOptions options;
  options.libraryLog = arguments.Flag("--library-log");
  options.tuning = arguments.Value("--tuning");
  const std::optional<std::string> output = arguments.Value("-o");
  // Positionals(1, 1) throws unless exactly one argument is left, so front() always has an
  // element.
  options.burst = arguments.Positionals(1, 1).front();
  if (!output) throw UsageError("preview: -o DIR is needed: the folder for the pictures");
  options.outputFolder = *output;
  return RunPreview(options);
}

}  // namespace findsharp::tool
