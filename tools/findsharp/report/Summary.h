// SPDX-License-Identifier: Apache-2.0
// The summary of many bursts: made from the JSON lines that select, score
// and compare print per burst (--jsonl), so that a run's own summary and
// `findsharp summarize` of its lines, whole or split into shards, are the
// same whatever the order of the lines. Lines are grouped by their what-if
// changes, one summary per group.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/JsonReport.h"

namespace findsharp::tool {

// What one line tells about its burst.
struct BurstFacts {
  std::string command;       // select, score or compare
  std::string source;        // the manifest
  OrderedJson whatIf;        // null: none
  std::string failureCause;  // set when the burst failed as a whole
  std::optional<int> chosenFrame;
  std::optional<size_t> chosenPosition;  // in the burst's frame list
  std::optional<double> chosenMotion;
  std::optional<int64_t> chosenLag;
  std::string noChoiceReason;              // select only, when no frame was chosen
  std::vector<std::string> frameFailures;  // "second pass: ..." per failed frame
  size_t frames = 0;
  size_t coverageWarnings = 0;
  size_t warnings = 0;
  std::string pass;
  bool changed = false;  // compare: the choice changed
  int64_t elapsedUs = 0;
};

// InputError when the line is not one of the tool's burst lines.
BurstFacts FactsOf(const OrderedJson& line);

// One line of text for a burst: "chosen frame 4 (position 4, 2.1686 px,
// lag 33 ms)", "no frame chosen: ...", "failed: ...".
std::string FactsText(const BurstFacts& facts);

// The wall-clock figures of a run; absent for summaries of files.
struct MeasuredRate {
  unsigned workers = 1;
  double wallSeconds = 0.0;
};

class Summary {
 public:
  void Add(const BurstFacts& facts);
  void SetMeasured(const MeasuredRate& rate) { mMeasured = rate; }

  // One object per group: the group without changes first, then by the
  // changes (a sweep's values in rising order).
  OrderedJson Json() const;
  void Print(std::FILE* out) const;
  // The document of --summary and summarize --json.
  OrderedJson Document() const;

 private:
  struct Examples {
    size_t count = 0;
    std::set<std::string> bursts;  // the first few, in path order
  };
  struct Group {
    OrderedJson whatIf;
    std::map<std::string, size_t> commands;
    size_t bursts = 0, failed = 0, chosen = 0, noChoice = 0, changed = 0;
    size_t frames = 0, framesFailed = 0;
    std::map<size_t, size_t> positions;
    std::map<std::string, size_t> passes;
    std::map<std::string, Examples> noChoiceReasons, failures, frameFailures;
    Examples coverage;
    size_t coverageWarnings = 0;
    Examples changes;
    int64_t totalUs = 0, minUs = 0, maxUs = 0;
    // select: each burst's choice ("4", "none", "failed"), for the table of
    // a sweep.
    std::map<std::string, std::string> choices;
  };
  void PrintSweepTable(std::FILE* out) const;
  static void Note(Examples* examples, const std::string& burst);
  static OrderedJson ExamplesJson(const std::map<std::string, Examples>& groups);

  std::vector<std::string> mOrder;  // group keys, in the order of their changes
  std::map<std::string, Group> mGroups;
  std::optional<MeasuredRate> mMeasured;
};

}  // namespace findsharp::tool
