// SPDX-License-Identifier: Apache-2.0
// findsharp check-tuning FILE [--camera TYPE,FRONT,ID[,DEVICE]]...: a tuning
// file read the way the library reads it.
#pragma once

#include <string>
#include <vector>

#include "report/JsonReport.h"

namespace findsharp::tool {

struct CheckTuningOptions {
  bool json = false;
  bool strict = false;
  std::vector<std::string> cameras;
  std::vector<std::string> bursts;
  std::string path;
};

OrderedJson CheckTuningSkeleton();

int RunCheckTuning(const CheckTuningOptions& options);

}  // namespace findsharp::tool
