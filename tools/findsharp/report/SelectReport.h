// SPDX-License-Identifier: Apache-2.0
// What select finds for a burst: the library's pass over the burst, one
// report per frame, the explanation of the ranking, the warnings and the
// chosen frame; shared by the select command and the Python package, so
// that both report the same thing.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "burst/Burst.h"
#include "burst/TuningFile.h"
#include "replay/BurstReplay.h"
#include "report/FrameReport.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct SelectReport {
  Pass pass = Pass::kFirst;
  std::unique_ptr<TuningFile> tuning;
  ReplayOutcome outcome;
  std::vector<FrameReport> rows;
  Explanation explanation;
  bool chosen = false;  // the library chose a frame: outcome.result is its frameNo
  std::optional<int> chosenFrame;
  std::vector<Warning> warnings;
  std::optional<DumpReport> dumps;
};

// The burst through the first pass (or the eye-open pass when its frames
// carry RAW data and faces, unless firstPassOnly), then the second pass per
// frame, with the options' switches and log settings (StartLibrary).
// InputError for a burst of fewer than 2 frames, a tuning file that the
// library cannot load or an entry point that the library lacks.
// startLibrary false: the library was started already (many bursts start
// it once, before their threads).
SelectReport SelectFrame(const Burst& burst, bool firstPassOnly,
                         const LibraryCommandOptions& options, bool startLibrary = true);

// The document that select --json prints.
OrderedJson SelectJson(const Burst& burst, const SelectReport& report);

}  // namespace findsharp::tool
