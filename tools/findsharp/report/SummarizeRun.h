// SPDX-License-Identifier: Apache-2.0
// findsharp summarize FILE...: the summary of JSON lines that select, score
// and compare printed with --jsonl, merged over all the files: the same
// summary as the run that printed them, or as one run over all the shards.
#pragma once

#include <string>
#include <vector>

namespace findsharp::tool {

struct SummarizeOptions {
  std::vector<std::string> files;
  bool json = false;
};

int RunSummarize(const SummarizeOptions& options);

}  // namespace findsharp::tool
