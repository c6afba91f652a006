// SPDX-License-Identifier: Apache-2.0
// findsharp compare BURST... (--against FILE | --set NAME=VALUE...): the same
// bursts under two tunings, each run in its own library handle: which bursts
// change their choice, with the chosen frames' scores and lags before and
// after, and a summary.
#pragma once

#include <optional>
#include <string>

#include "batch/BatchRunner.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct CompareOptions {
  LibraryCommandOptions library;
  BatchOptions batch;
  std::optional<std::string> against;
  bool firstPassOnly = false;
};

int RunCompare(const CompareOptions& compare);

}  // namespace findsharp::tool
