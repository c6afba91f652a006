// SPDX-License-Identifier: Apache-2.0
#include "BatchBindings.h"

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "batch/BatchRunner.h"
#include "batch/WhatIf.h"
#include "burst/InputError.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"
#include "report/Summary.h"

namespace py = pybind11;

namespace findsharp::tool {
namespace {

// A change as it crosses to a worker: its name, its text in the file and
// its value, exactly as the command line's parsing made it.
using ChangeParts = std::tuple<std::string, std::string, double>;
// One job of a batch: its place in the run's order, the manifest and the
// changes of its what-if variant.
using JobParts = std::tuple<size_t, std::string, std::vector<ChangeParts>>;

std::vector<ParameterChange> ChangesOf(const std::vector<ChangeParts>& parts) {
  std::vector<ParameterChange> changes;
  for (const auto& [name, text, value] : parts) changes.push_back({name, text, value});
  return changes;
}

std::vector<std::vector<ChangeParts>> Variants(const std::vector<std::string>& setTexts,
                                               const std::vector<std::string>& sweepTexts) {
  std::vector<ParameterChange> sets;
  for (const std::string& text : setTexts) sets.push_back(ParseParameterChange("--set", text));
  std::vector<std::vector<ParameterChange>> sweeps;
  for (const std::string& text : sweepTexts) sweeps.push_back(ParseSweep(text));
  std::vector<std::vector<ChangeParts>> variants;
  for (const std::vector<ParameterChange>& variant : WhatIfVariants(sets, sweeps)) {
    std::vector<ChangeParts> parts;
    for (const ParameterChange& change : variant) {
      parts.emplace_back(change.name, change.text, change.value);
    }
    variants.push_back(std::move(parts));
  }
  return variants;
}

std::string LineText(const OrderedJson& line) {
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The library's switches and its silent log, once per process: the
// worker's threads replay bursts side by side.
void StartLibraryOnce() {
  static std::once_flag started;
  std::call_once(started, [] {
    LibraryCommandOptions options;
    options.quiet = true;
    StartLibrary(options, true);
  });
}

// The jobs' lines, in the order of the jobs, as select (or score) --jsonl
// prints them: each burst in its own handle, its faults in its line.
std::vector<std::string> ReplayLines(const std::string& command, const std::vector<JobParts>& jobs,
                                     bool firstPassOnly, const std::optional<long long>& frameNo,
                                     const std::optional<std::string>& tuning) {
  if (command != "select" && command != "score") {
    throw UsageError("replay_lines: expected the command select or score, got '" + command + "'");
  }
  std::vector<std::string> lines;
  lines.reserve(jobs.size());
  py::gil_scoped_release unlocked;
  StartLibraryOnce();
  LibraryCommandOptions options;
  options.quiet = true;
  options.tuning = tuning;
  const BurstCommand run = [&](Burst burst, const LibraryCommandOptions& burstOptions) {
    return command == "select" ? SelectBurstDocument(std::move(burst), burstOptions, firstPassOnly)
                               : ScoreBurstDocument(std::move(burst), burstOptions, frameNo);
  };
  std::optional<PrivateFolder> folder;
  for (const auto& [index, manifest, parts] : jobs) {
    if (!parts.empty() && !folder) folder.emplace();
    lines.push_back(LineText(RunBurstLine(command, manifest, ChangesOf(parts),
                                          folder ? folder->path() : "", index, options, run)));
  }
  return lines;
}

// The summary of lines, merged as findsharp summarize merges them.
class LineSummary {
 public:
  // The line's burst and its what-if changes as JSON text, for the caller's
  // check that it is the line it asked for.
  std::pair<std::string, std::string> Add(const std::string& text) {
    const OrderedJson line = OrderedJson::parse(text, nullptr, false);
    if (line.is_discarded()) throw InputError("", 0, "", "not a JSON object");
    const BurstFacts facts = FactsOf(line);
    mSummary.Add(facts);
    return {facts.source, facts.whatIf.dump()};
  }

  void SetMeasured(unsigned workers, double wallSeconds) {
    mSummary.SetMeasured({workers, wallSeconds});
  }

  std::string Document() const { return mSummary.Document().dump(); }

  std::string Text() const {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) throw std::bad_alloc();
    mSummary.Print(out);
    std::fclose(out);
    const std::unique_ptr<char, decltype(&free)> owned(buffer, &free);
    return std::string(buffer, size);
  }

 private:
  Summary mSummary;
};

}  // namespace

void AddBatchBindings(py::module_& module) {
  module.def("find_manifests", &FindBurstManifests, py::arg("paths"));
  module.def("what_if_variants", &Variants, py::arg("sets"), py::arg("sweeps"));
  module.def("replay_lines", &ReplayLines, py::arg("command"), py::arg("jobs"),
             py::arg("first_pass_only"), py::arg("frame_no"), py::arg("tuning"));
  module.def(
      "lost_line",
      [](const std::string& command, const std::string& manifest,
         const std::vector<ChangeParts>& changes, const std::string& message) {
        return LineText(LostBurstLine(command, manifest, ChangesOf(changes), message));
      },
      py::arg("command"), py::arg("manifest"), py::arg("changes"), py::arg("message"));
  module.def(
      "what_if_text",
      [](const std::vector<ChangeParts>& changes) { return WhatIfJson(ChangesOf(changes)).dump(); },
      py::arg("changes"));
  py::class_<LineSummary>(module, "Summary")
      .def(py::init<>())
      .def("add", &LineSummary::Add, py::arg("line"))
      .def("set_measured", &LineSummary::SetMeasured, py::arg("workers"), py::arg("wall_seconds"))
      .def("document", &LineSummary::Document)
      .def("text", &LineSummary::Text);
}

}  // namespace findsharp::tool
