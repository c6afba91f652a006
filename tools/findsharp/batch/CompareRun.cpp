// SPDX-License-Identifier: Apache-2.0
#include "batch/CompareRun.h"

#include <cstdio>

#include "batch/BatchRunner.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "report/Summary.h"

namespace findsharp::tool {
namespace {

// What one side of the comparison gave.
OrderedJson SideJson(const OrderedJson& line) {
  BurstFacts facts;
  // A line that FactsOf refuses still gives a side: facts keeps its empty defaults, so the frame
  // values below come out as null, while tuning, whatIf and error are still taken from the line
  // itself.
  try {
    facts = FactsOf(line);
  } catch (const InputError&) {
    facts.failureCause = "internal: no result";
  }
  OrderedJson side = OrderedJson::object();
  // line is const, so operator[] cannot add a missing key and contains has to be asked first.
  // Whatever is absent is written as null: a side has the same eight keys whether the run chose a
  // frame, chose none or failed, and SideText can index them without checking.
  side["tuning"] = line.contains("tuning") ? line["tuning"] : OrderedJson();
  side["whatIf"] = line.contains("whatIf") ? line["whatIf"] : OrderedJson();
  side["chosenFrame"] = facts.chosenFrame ? OrderedJson(*facts.chosenFrame) : OrderedJson();
  side["position"] = facts.chosenPosition ? OrderedJson(*facts.chosenPosition) : OrderedJson();
  side["motion"] = facts.chosenMotion ? OrderedJson(*facts.chosenMotion) : OrderedJson();
  side["shutterLag"] = facts.chosenLag ? OrderedJson(*facts.chosenLag) : OrderedJson();
  side["noChoiceReason"] =
      facts.noChoiceReason.empty() ? OrderedJson() : OrderedJson(facts.noChoiceReason);
  side["error"] = line.contains("error") ? line["error"] : OrderedJson();
  return side;
}

// Tests the error first, because a failed side has no chosen frame either and would otherwise read
// "no frame". The lag is shown only inside the brackets that the motion opens: frame 3 with motion
// 0.5 and lag 12 gives "frame 3 (0.5000 px, lag 12 ms)", and without a motion just "frame 3".
std::string SideText(const OrderedJson& side) {
  if (side["error"].is_object()) return "failed";
  if (!side["chosenFrame"].is_number_integer()) return "no frame";
  std::string text = "frame " + std::to_string(side["chosenFrame"].get<int>());
  if (side["motion"].is_number()) {
    char motion[32];
    std::snprintf(motion, sizeof(motion), "%.4f", side["motion"].get<double>());
    text += std::string(" (") + motion + " px";
    if (side["shutterLag"].is_number_integer()) {
      text += ", lag " + std::to_string(side["shutterLag"].get<long long>()) + " ms";
    }
    text += ")";
  }
  return text;
}

}  // namespace

// Each job replays one manifest twice on a worker, before and after, and folds the two documents
// into one line; the calling thread then counts and writes the lines in manifest order. The exit
// code is 0 only when no choice changed and no burst failed.
int RunCompare(const CompareOptions& compare) {
  const LibraryCommandOptions& options = compare.library;
  CheckBatchLibraryOptions("compare", options);
  // The two sides are equal exactly when both options are given (true, true) or neither is (false,
  // false), so one test refuses both cases.
  if (compare.against.has_value() == !compare.batch.sets.empty()) {
    throw UsageError("compare: give either --against FILE or --set NAME=VALUE (one or more)");
  }
  std::vector<ParameterChange> sets;
  for (const std::string& text : compare.batch.sets) {
    sets.push_back(ParseParameterChange("--set", text));
  }
  WhatIfVariants(sets, {});  // refuses a name given twice
  const std::vector<std::string> manifests = BatchManifests(compare.batch);
  // With --against the two sides differ in the tuning path held here; with --set this copy equals
  // options and the difference comes from the changes handed to RunBurstLine.
  LibraryCommandOptions after = options;
  if (compare.against) after.tuning = compare.against;

  // Needed only for --set, as a temporary tuning file is written only when there are changes. It
  // is declared out here because the workers use its path until RunInOrder returns.
  std::optional<PrivateFolder> folder;
  if (!sets.empty()) folder.emplace();
  // Started once, ahead of the worker threads: SelectBurstDocument expects a library that is
  // already running.
  StartLibrary(options, true);
  const bool firstPassOnly = compare.firstPassOnly;
  const BurstCommand select = [firstPassOnly](Burst burst, const LibraryCommandOptions& o) {
    return SelectBurstDocument(std::move(burst), o, firstPassOnly);
  };
  const unsigned workers = WorkerCount(compare.batch.jobs, manifests.size());
  Summary summary;
  size_t changedCount = 0, failed = 0;
  ProgressBar progress(manifests.size());
  ResultStream results;
  const auto started = std::chrono::steady_clock::now();
  RunInOrder(
      manifests.size(), workers,
      [&](size_t job) {
        const std::string& manifest = manifests[job];
        const std::string path = folder ? folder->path() : "";
        // The indexes 2 * job and 2 * job + 1 give each run its own number in the shared folder:
        // job 3 uses 6 and 7, job 4 uses 8 and 9.
        OrderedJson before = RunBurstLine("select", manifest, {}, path, 2 * job, options, select);
        OrderedJson afterLine =
            RunBurstLine("select", manifest, sets, path, 2 * job + 1, after, select);
        OrderedJson line = JsonEnvelope("compare");
        line["burst"] = manifest;
        line["before"] = SideJson(before);
        line["after"] = SideJson(afterLine);
        const bool errorBefore = line["before"]["error"].is_object();
        const bool errorAfter = line["after"]["error"].is_object();
        // Changed means that just one side failed, or that neither failed and the chosen frames
        // differ. A null frame counts as a value, so "no frame" against frame 4 is a change; two
        // failed sides are not.
        line["changed"] =
            errorBefore != errorAfter ||
            (!errorBefore && line["before"]["chosenFrame"] != line["after"]["chosenFrame"]);
        line["source"] = manifest;
        line["whatIf"] = WhatIfJson(sets);
        // The time of both replays together; a side without the key adds 0.
        line["elapsedUs"] = before.value("elapsedUs", 0LL) + afterLine.value("elapsedUs", 0LL);
        return line;
      },
      [&](size_t, OrderedJson line) {
        // RunInOrder calls this on the calling thread, one line at a time, so the summary and the
        // two counters need no lock.
        const BurstFacts facts = FactsOf(line);
        summary.Add(facts);
        progress.Finish();
        if (facts.changed) ++changedCount;
        if (!facts.failureCause.empty()) ++failed;
        if (compare.batch.jsonl) {
          // A path may hold bytes that are not valid UTF-8; with the replace handler dump
          // substitutes them instead of throwing.
          results.Write(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        } else if (facts.changed || !facts.failureCause.empty()) {
          results.Write(facts.source + ": " + SideText(line["before"]) + " -> " +
                        SideText(line["after"]) +
                        (facts.failureCause.empty() ? "" : "; " + facts.failureCause) + "\n");
        }
      },
      [&](size_t done) { progress.Update(done); });
  progress.Finish();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  summary.SetMeasured({workers, wall});
  if (results.failure() == nullptr) {
    // With --jsonl the totals go to stderr, which leaves stdout with nothing but JSON lines.
    std::FILE* out = compare.batch.jsonl ? stderr : stdout;
    std::fprintf(out, "%s%zu of %zu bursts change their choice (%zu failed on a side)\n",
                 compare.batch.jsonl ? "" : "\n", changedCount, manifests.size(), failed);
    summary.Print(out);
    FlushStandardOutput();
  }
  if (compare.batch.summaryFile) {
    OutputFile::WriteWhole(*compare.batch.summaryFile, summary.Document().dump(2) + "\n");
  }
  // The summary file is written even when the result stream failed; only the printed totals are
  // dropped. The exit code then tells whether some lines got out (1) or none did (2).
  if (results.failure() != nullptr) {
    std::fputs(results.FailureText(manifests.size()).c_str(), stderr);
    return results.written() > 0 ? 1 : 2;
  }
  return changedCount > 0 || failed > 0 ? 1 : 0;
}

}  // namespace findsharp::tool
