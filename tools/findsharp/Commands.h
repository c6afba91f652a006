// The subcommands of findsharp. Each returns the process's exit code: 0 when
// it did what was asked (select: a frame was chosen), 1 when the library
// chose or scored nothing, 2 for usage and input errors (thrown as
// UsageError and InputError and reported by main).
#pragma once

#include "CommandLine.h"

namespace findsharp::tool {

int RunSelect(CommandLine& arguments);
int RunScore(CommandLine& arguments);
int RunCheckTuning(CommandLine& arguments);
int RunSynth(CommandLine& arguments);
int RunEvaluate(CommandLine& arguments);
int RunPreview(CommandLine& arguments);

}  // namespace findsharp::tool
