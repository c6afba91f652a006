// SPDX-License-Identifier: Apache-2.0
// findsharp's command line: CLI11 subcommands (see Commands.h for how each
// is registered), help, --version, and the exit codes: usage errors exit 2.
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "report/JsonReport.h"

namespace findsharp::tool {

// The whole command line with every subcommand registered.
std::unique_ptr<CLI::App> BuildCommandLine();

// Parses the arguments, runs the chosen subcommand and returns the exit code:
// 0 and 1 from the command, 2 for usage and input errors (reported on
// stderr), 0 for --help and --version.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace findsharp::tool
