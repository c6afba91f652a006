// SPDX-License-Identifier: Apache-2.0
// The subcommands of findsharp and how they are registered.
//
// Every subcommand lives in its own file, XxxCommand.cpp, and is registered by
// one function declared below, AddXxxCommand(CLI::App& app). BuildCommandLine
// (CommandLine.cpp) calls each of them once; adding a command is one new file,
// one declaration here and one line there. A registration function:
//
//   void AddXxxCommand(CLI::App& app) {
//     // The values CLI11 fills in; shared with the action, which outlives
//     // this function.
//     auto options = std::make_shared<XxxOptions>();
//     CLI::App* command = app.add_subcommand("xxx", "one line for findsharp --help");
//     SetCommandDetails(*command, "What xxx does, in a few lines.");
//     command->add_option("BURST", options->burst, "the burst's folder or manifest")
//         ->required();
//     command->add_flag("--json", options->json, "print the result as JSON");
//     AddInteger(*command, "--frame", &options->frame, 0, 100, "frameNo of the frame");
//     SetCommandAction(*command, [options] { return RunXxx(*options); });
//   }
//
// Every option carries a help text: `findsharp xxx --help`, `findsharp help
// xxx` and `xxx -h` print them all. Numbers go through AddInteger and
// AddNumber, which read them the same way under every locale and check
// their range.
//
// The action runs after the whole command line was parsed. It returns the
// process's exit code: 0 when it did what was asked (select: a frame was
// chosen), 1 when the library chose or scored nothing; usage and input
// errors are thrown as UsageError and InputError and end in exit 2.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "report/NumberOptions.h"

namespace findsharp::tool {

void AddSelectCommand(CLI::App& app);
void AddScoreCommand(CLI::App& app);
void AddCheckTuningCommand(CLI::App& app);
void AddSynthCommand(CLI::App& app);
void AddCompareCommand(CLI::App& app);
void AddSummarizeCommand(CLI::App& app);
void AddEvaluateCommand(CLI::App& app);
void AddPreviewCommand(CLI::App& app);
void AddImportCommand(CLI::App& app);
void AddExportCommand(CLI::App& app);
void AddCalibrateCommand(CLI::App& app);
// findsharp help [COMMAND]: the same text as --help.
void AddHelpCommand(CLI::App& app);

// The paragraph that `findsharp xxx --help` prints below the options, before
// the exit status; the one line of add_subcommand stays the summary.
void SetCommandDetails(CLI::App& command, const std::string& details);

// What the subcommand does once the command line is parsed.
void SetCommandAction(CLI::App& command, std::function<int()> action);

// An option with one text; `target` is set when given (and keeps its value
// for the action).
void AddText(CLI::App& command, const std::string& name, std::optional<std::string>* target,
             const std::string& help, const std::string& typeName);

}  // namespace findsharp::tool
