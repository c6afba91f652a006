// SPDX-License-Identifier: Apache-2.0
// findsharp score BURST [--frame N]: the second pass for one frame (or each
// frame): the calibration in effect and the motion score, which the pass
// returns in its angularVelocity field.
#pragma once

#include <optional>

#include "batch/BatchRunner.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct ScoreOptions {
  LibraryCommandOptions library;
  std::optional<long long> frameNo;
  BatchOptions batch;  // its paths: the bursts
};

int RunScore(const ScoreOptions& scoreOptions);

}  // namespace findsharp::tool
