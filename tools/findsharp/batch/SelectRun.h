// SPDX-License-Identifier: Apache-2.0
// findsharp select BURST: the burst through the first pass (or the eye-open
// pass when its frames carry RAW data and faces), one row per frame and the
// chosen frame; --explain shows how the ranking came to it.
#pragma once

#include "batch/BatchRunner.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct SelectOptions {
  LibraryCommandOptions library;
  bool firstPassOnly = false;
  bool explain = false;
  BatchOptions batch;  // its paths: the bursts
};

int RunSelect(const SelectOptions& selectOptions);

}  // namespace findsharp::tool
