// SPDX-License-Identifier: Apache-2.0
// Many bursts at once: the manifests under the paths given, each burst in
// its own library handle on one of N worker threads, one JSON line per
// burst in a fixed order, and the summary at the end.
//
// The order: the manifests sorted by their paths (byte order of the path as
// found, after removing "." segments and doubled slashes), each what-if
// variant in turn (the --set values first, then the --sweep values in
// rising order). It depends on neither the number of workers nor the order
// of the paths on the command line; a manifest found twice runs once.
//
// --shard K/N keeps the manifests whose path falls into the Kth of N parts
// (a hash of the path, so a burst stays in its shard however the archive
// grows): N runs with the same paths cover every burst once.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "batch/WhatIf.h"
#include "burst/Burst.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct BatchOptions {
  std::vector<std::string> paths;
  std::optional<long long> jobs;  // default: the machine's cores
  bool jsonl = false;
  std::optional<std::string> summaryFile;
  std::vector<std::string> sets;
  std::vector<std::string> sweeps;
  std::optional<std::string> shard;  // "K/N"
};

// The Kth (from 1) of N parts of the manifests.
struct Shard {
  size_t index = 1;
  size_t count = 1;
};

// "K/N" with 1 <= K <= N; UsageError otherwise.
Shard ParseShard(const std::string& text);

// Whether the manifest (its path as FindBurstManifests gives it) is in the
// shard: FNV-1a of the path's bytes, modulo N, is K - 1.
bool InShard(const std::string& manifest, const Shard& shard);

// The manifests that a batch runs: FindBurstManifests of its paths, those
// of its shard only. A shard may be empty.
std::vector<std::string> BatchManifests(const BatchOptions& batch);

// -j, --jsonl, --summary, --set, --shard and --sweep (with sweeps) for
// select and score; the BURST... argument is the command's own.
void AddBatchOptions(CLI::App& command, BatchOptions* options, bool sweeps);

// One burst of the command: its document as `COMMAND --json` prints it for
// the burst alone, and the burst's exit code (0, or 1 when nothing was
// chosen or scored). The library is started already.
struct BurstDocument {
  OrderedJson document;
  int exitCode = 0;
};
using BurstCommand = std::function<BurstDocument(Burst burst, const LibraryCommandOptions&)>;

// Whether the command line asks for the batch mode: more than one path, a
// folder that is not itself a burst, or any of the batch options.
bool WantsBatch(const BatchOptions& batch);

// The manifests of the paths: a file is a manifest; a folder holding
// burst.json is a burst; any other folder is searched, without following
// links to folders, for folders holding burst.json. Sorted, without
// repeats; UsageError for a path that does not exist and when nothing is
// found.
std::vector<std::string> FindBurstManifests(const std::vector<std::string>& paths);

// Runs work(i) for every i below count on `workers` threads and hands each
// result to emit on the calling thread, in the order of i. At most a few
// results per worker wait for their turn, so memory follows the workers,
// not count. tick(done) is called on the calling thread a few times a
// second. work must not throw.
void RunInOrder(size_t count, unsigned workers, const std::function<OrderedJson(size_t)>& work,
                const std::function<void(size_t, OrderedJson)>& emit,
                const std::function<void(size_t)>& tick);

// The number of workers for -j (default: the machine's cores), at most one
// per job.
unsigned WorkerCount(const std::optional<long long>& jobs, size_t jobsToRun);

// One burst under the changes (a temporary tuning file in folder when there
// are any): the command's document, or the error document as `COMMAND
// --json` prints it, followed by "source", "whatIf" and "elapsedUs".
OrderedJson RunBurstLine(const std::string& command, const std::string& manifest,
                         const std::vector<ParameterChange>& changes, const std::string& folder,
                         size_t index, const LibraryCommandOptions& options,
                         const BurstCommand& run);

// The line of a burst that has no result of its own (its replay was lost
// with the process running it): the error document as `COMMAND --json`
// prints it, kind "internal", with "source", "whatIf" and "elapsedUs" 0.
OrderedJson LostBurstLine(const std::string& command, const std::string& manifest,
                          const std::vector<ParameterChange>& changes, const std::string& message);

// A bar on stderr while it is a terminal: bursts done, rate, time left.
class ProgressBar {
 public:
  explicit ProgressBar(size_t total);
  ~ProgressBar();
  void Update(size_t done);
  void Finish();

 private:
  size_t mTotal;
  bool mShown;
  double mStart;
  bool mDrawn = false;
};

// select and score with many bursts: the lines on stdout (JSON with
// --jsonl, a line of text per burst otherwise), the summary after them (on
// stderr with --jsonl) and in --summary's file. Exit 0 when every burst
// gave its result, 1 when one chose or scored nothing or failed, 2 under
// --strict when there was any warning.
int RunBatch(const std::string& command, const BatchOptions& batch,
             const LibraryCommandOptions& options, const BurstCommand& run);

// Checks the library options that one process cannot honour for many
// bursts at once (--json, --dump).
void CheckBatchLibraryOptions(const std::string& command, const LibraryCommandOptions& options);

}  // namespace findsharp::tool

namespace findsharp::tool {

// select's document for one burst (SelectCommand.cpp), as select --json
// prints it; the library must be started.
BurstDocument SelectBurstDocument(Burst burst, const LibraryCommandOptions& options,
                                  bool firstPassOnly);

// score's document for one burst (ScoreCommand.cpp), as score --json prints
// it (only the frame with frameNo when given); the library must be started.
BurstDocument ScoreBurstDocument(Burst burst, const LibraryCommandOptions& options,
                                 const std::optional<long long>& frameNo);

}  // namespace findsharp::tool
