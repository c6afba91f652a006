// SPDX-License-Identifier: Apache-2.0
#include "report/Summary.h"

#include <algorithm>
#include <charconv>

#include "burst/InputError.h"
#include "burst/RankingText.h"

namespace findsharp::tool {
namespace {

// Bursts named per reason, cause or change: enough to start looking.
constexpr size_t kExamplesKept = 10;

// The member, or null when the value is no object or lacks it.
const OrderedJson& At(const OrderedJson& value, const char* name) {
  // A static null gives the returned reference something that outlives the call. Missing members
  // and null members look alike to callers, so lookups can be nested without checks in between.
  static const OrderedJson kNull;
  if (!value.is_object()) return kNull;
  const auto found = value.find(name);
  return found == value.end() ? kNull : *found;
}

// Any value that is not a string gives "", which the callers treat as absent.
std::string Text(const OrderedJson& value) {
  return value.is_string() ? value.get<std::string>() : "";
}

// The error's message without the file, line and field that open it: the
// same fault in two bursts gives the same cause.
std::string CauseOf(const OrderedJson& error) {
  const std::string kind = Text(At(error, "kind"));
  std::string message = Text(At(error, "message"));
  std::string prefix = Text(At(error, "file"));
  if (!prefix.empty()) {
    if (At(error, "line").is_number_integer())
      prefix += ":" + std::to_string(At(error, "line").get<int>());
    prefix += ": ";
    if (!Text(At(error, "field")).empty()) prefix += Text(At(error, "field")) + ": ";
    // Only an exact match is cut, otherwise the message stays whole. The field is put back because
    // it belongs to the cause: "a.json:7: frames: too few" becomes "frames: too few", and the kind
    // goes in front of that.
    if (message.compare(0, prefix.size(), prefix) == 0) {
      message = (Text(At(error, "field")).empty() ? "" : Text(At(error, "field")) + ": ") +
                message.substr(prefix.size());
    }
  }
  return kind + ": " + message;
}

// Takes microseconds and keeps one decimal: 12345 gives "12.3". A value whose digits do not fit
// the buffer gives "?".
std::string Milliseconds(double us) {
  char text[32];
  const auto [stop, error] =
      std::to_chars(text, text + sizeof(text), us / 1000.0, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(text, stop) : "?";
}

std::string Fixed(double value, int digits) {
  char text[32];
  const auto [stop, error] =
      std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, digits);
  return error == std::errc() ? std::string(text, stop) : "?";
}

std::string PixelsText(double value) {
  char text[32];
  const auto [stop, error] =
      std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 4);
  return error == std::errc() ? std::string(text, stop) : "?";
}

// Fills the facts of a select or score line that carries no error: the frames and their failures,
// the chosen frame's figures, the reason when none was chosen, and the warning counts. FactsOf
// sets the command beforehand, since the part about the choice depends on it.
void SelectFacts(const OrderedJson& line, BurstFacts* facts) {
  const OrderedJson& frames = At(line, "frames");
  // Anything but an array counts as no frames, which also keeps the loop below from indexing it.
  facts->frames = frames.is_array() ? frames.size() : 0;
  facts->pass = Text(At(line, "pass"));
  for (size_t i = 0; i < facts->frames; ++i) {
    const OrderedJson& frame = frames[i];
    if (!At(frame, "failure").is_null()) {
      // Stage and reason together form the key under which Summary::Add groups equal failures.
      facts->frameFailures.push_back(Text(At(At(frame, "failure"), "stage")) + ": " +
                                     Text(At(At(frame, "failure"), "reason")));
    }
    // The first frame with the chosen number wins, and its position counts from 0: with frames 3,
    // 4, 5 and chosenFrame 4 the position is 1. If no frame has the number, position, motion and
    // lag stay unset.
    if (At(line, "chosenFrame").is_number_integer() &&
        At(frame, "frameNo") == At(line, "chosenFrame") && !facts->chosenPosition) {
      facts->chosenPosition = i;
      if (At(frame, "motion").is_number()) facts->chosenMotion = At(frame, "motion").get<double>();
      if (At(frame, "shutterLag").is_number_integer()) {
        facts->chosenLag = At(frame, "shutterLag").get<int64_t>();
      }
    }
  }
  // A score line makes no choice, so it gets neither a chosen frame nor a reason for lacking one.
  if (facts->command == "select") {
    if (At(line, "chosenFrame").is_number_integer()) {
      facts->chosenFrame = At(line, "chosenFrame").get<int>();
    } else if (At(line, "handleCreated") == false) {
      // Every frame's failure carries the reason there was no handle.
      std::string reason = "no handle: the library created none";
      if (!frames.empty() && At(frames.front(), "failure").is_object() &&
          At(At(frames.front(), "failure"), "reason").is_string()) {
        reason = At(At(frames.front(), "failure"), "reason").get<std::string>();
      }
      facts->noChoiceReason = reason;
    } else {
      // The reasons are tried in order, the most basic first: an unranked frame hides whatever the
      // scores would say. A frame without the member "ranked" does not count as unranked, because
      // null does not equal false.
      bool unranked = false;
      for (const OrderedJson& frame : frames) unranked = unranked || At(frame, "ranked") == false;
      const OrderedJson& explain = At(line, "explain");
      if (unranked) {
        facts->noChoiceReason = "a frame failed before the ranking, so the burst stayed incomplete";
      } else if (explain.is_object() && At(explain, "bestMotion").is_null()) {
        // A null bestMotion under an existing explanation means that no score took part in the
        // comparison, so the lamda limit below cannot be the cause.
        facts->noChoiceReason =
            "no frame scored above " + ScoreFloorText() + " px (no usable samples?)";
      } else {
        facts->noChoiceReason =
            "no frame within lamda x the best score or below " + SharpLimitText() + " px";
      }
    }
  }
  // warnings counts them all; coverageWarnings counts those of kind "coverage" among them.
  if (At(line, "warnings").is_array()) {
    facts->warnings = At(line, "warnings").size();
    for (const OrderedJson& warning : At(line, "warnings")) {
      if (At(warning, "kind") == "coverage") ++facts->coverageWarnings;
    }
  }
}

// The order of the groups: none first, then by the changes' names and
// values, numbers as numbers (a sweep's values rise).
bool WhatIfBefore(const OrderedJson& l, const OrderedJson& r) {
  // Two nulls are equal, so neither comes before the other, as std::upper_bound needs of its
  // ordering.
  if (l.is_null() || r.is_null()) return l.is_null() && !r.is_null();
  auto a = l.items().begin();
  auto b = r.items().begin();
  for (; a != l.items().end() && b != r.items().end(); ++a, ++b) {
    if (a.key() != b.key()) return a.key() < b.key();
    const OrderedJson& x = a.value();
    const OrderedJson& y = b.value();
    // Compared as text, 10 would come before 9; as numbers 9 comes first. Equal numbers move on to
    // the next member.
    if (x.is_number() && y.is_number()) {
      if (x.get<double>() != y.get<double>()) return x.get<double>() < y.get<double>();
    } else if (x != y) {
      return x.dump() < y.dump();
    }
  }
  // All shared members are equal here, so the one with fewer members goes first.
  return a == l.items().end() && b != r.items().end();
}

}  // namespace

BurstFacts FactsOf(const OrderedJson& line) {
  if (!line.is_object() || At(line, "schema") != kJsonSchema || !At(line, "command").is_string()) {
    throw InputError(
        "", 0, "", "not a line of findsharp --jsonl (schema " + std::to_string(kJsonSchema) + ")");
  }
  BurstFacts facts;
  facts.command = Text(At(line, "command"));
  if (facts.command != "select" && facts.command != "score" && facts.command != "compare") {
    throw InputError("", 0, "command", "'" + facts.command + "' lines are not burst results");
  }
  // The source names the burst in examples and in the sweep table; a line without one falls back
  // to its burst member.
  facts.source = Text(At(line, "source"));
  if (facts.source.empty()) facts.source = Text(At(line, "burst"));
  facts.whatIf = At(line, "whatIf");
  if (At(line, "elapsedUs").is_number_integer()) {
    facts.elapsedUs = At(line, "elapsedUs").get<int64_t>();
  }
  // A compare line is done here: it gets no frame facts, and its failure is the first side with an
  // error, "before" ahead of "after".
  if (facts.command == "compare") {
    facts.changed = At(line, "changed") == true;
    for (const char* side : {"before", "after"}) {
      const OrderedJson& s = line[side];
      if (s.is_object() && At(s, "error").is_object() && facts.failureCause.empty()) {
        facts.failureCause = std::string(side) + ": " + CauseOf(At(s, "error"));
      }
    }
    return facts;
  }
  // With an error the frame facts stay at their defaults; a failureCause that is not empty is what
  // marks the burst as failed from here on.
  if (At(line, "error").is_object()) {
    facts.failureCause = CauseOf(At(line, "error"));
    return facts;
  }
  SelectFacts(line, &facts);
  return facts;
}

// The failure is tested first, since a failed burst's other facts say nothing about its result.
std::string FactsText(const BurstFacts& facts) {
  if (!facts.failureCause.empty()) return "failed: " + facts.failureCause;
  if (facts.command == "compare") return facts.changed ? "choice changed" : "same choice";
  if (facts.command == "score") {
    // SelectFacts records at most one failure per frame, so the unsigned difference cannot wrap: 5
    // frames with 1 failure give "4 of 5 frames scored".
    return std::to_string(facts.frames - facts.frameFailures.size()) + " of " +
           std::to_string(facts.frames) + " frames scored";
  }
  if (!facts.chosenFrame) return "no frame chosen: " + facts.noChoiceReason;
  std::string text = "chosen frame " + std::to_string(*facts.chosenFrame);
  // A full text reads "chosen frame 12 (position 2 of 6, 1.2500 px, lag 30 ms)". The bracket is
  // left out when the chosen number was not among the line's frames.
  if (facts.chosenPosition) {
    text += " (position " + std::to_string(*facts.chosenPosition) + " of " +
            std::to_string(facts.frames);
    if (facts.chosenMotion) text += ", " + PixelsText(*facts.chosenMotion) + " px";
    if (facts.chosenLag) text += ", lag " + std::to_string(*facts.chosenLag) + " ms";
    text += ")";
  }
  if (facts.coverageWarnings > 0) {
    text += "; " + std::to_string(facts.coverageWarnings) + " coverage warning" +
            (facts.coverageWarnings == 1 ? "" : "s");
  }
  return text;
}

// Counts every call but keeps a bounded set of names. Dropping the last name in sort order leaves
// the ten smallest, so the examples do not depend on the order in which bursts are added.
void Summary::Note(Examples* examples, const std::string& burst) {
  ++examples->count;
  examples->bursts.insert(burst);
  if (examples->bursts.size() > kExamplesKept)
    examples->bursts.erase(std::prev(examples->bursts.end()));
}

namespace {

// "1 burst", "3 bursts".
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A what-if group's column heading: "lamda=1.25", "as given" without changes.
std::string WhatIfLabel(const OrderedJson& whatIf) {
  // Null and an empty object both mean that nothing was changed. Strings are written without the
  // quotes that dump would put around them.
  if (whatIf.is_null() || whatIf.empty()) return "as given";
  std::string label;
  if (whatIf.is_object()) {
    for (auto item = whatIf.begin(); item != whatIf.end(); ++item) {
      label += (label.empty() ? "" : ",") + item.key() + "=" +
               (item.value().is_string() ? item.value().get<std::string>() : item.value().dump());
    }
    return label;
  }
  return whatIf.dump();
}

}  // namespace

// Files one burst's facts under its what-if group. Bursts and time are counted for all lines, the
// frame figures for those that did not fail, and the choice figures for select lines, hence the
// early returns.
void Summary::Add(const BurstFacts& facts) {
  // The serialised changes are the key, so lines with equal text share a group; lines without
  // changes meet under "null".
  const std::string key = facts.whatIf.dump();
  auto found = mGroups.find(key);
  if (found == mGroups.end()) {
    // The group and its whatIf must be stored before the search below, because the comparison
    // looks up both keys in mGroups, the new one included.
    found = mGroups.emplace(key, Group()).first;
    found->second.whatIf = facts.whatIf;
    mOrder.insert(std::upper_bound(mOrder.begin(), mOrder.end(), key,
                                   [this](const std::string& l, const std::string& r) {
                                     return WhatIfBefore(mGroups.at(l).whatIf,
                                                         mGroups.at(r).whatIf);
                                   }),
                  key);
  }
  Group& g = found->second;
  ++g.commands[facts.command];
  ++g.bursts;
  // The first burst sets the minimum, whatever the field held before; otherwise a starting value
  // below all real times would stay.
  if (g.bursts == 1 || facts.elapsedUs < g.minUs) g.minUs = facts.elapsedUs;
  g.maxUs = std::max(g.maxUs, facts.elapsedUs);
  g.totalUs += facts.elapsedUs;
  if (!facts.failureCause.empty()) {
    ++g.failed;
    Note(&g.failures[facts.failureCause], facts.source);
    // The failure is recorded as a choice too, so the sweep table shows a burst that fails under
    // one value and succeeds under another.
    if (facts.command == "select") g.choices[facts.source] = "failed";
    return;
  }
  if (facts.changed) Note(&g.changes, facts.source);
  if (!facts.pass.empty()) ++g.passes[facts.pass];
  g.frames += facts.frames;
  g.framesFailed += facts.frameFailures.size();
  for (const std::string& failure : facts.frameFailures)
    Note(&g.frameFailures[failure], facts.source);
  // The two numbers differ: a burst with 3 coverage warnings adds 1 to coverage.count and 3 to
  // coverageWarnings.
  if (facts.coverageWarnings > 0) {
    Note(&g.coverage, facts.source);
    g.coverageWarnings += facts.coverageWarnings;
  }
  if (facts.command != "select") return;
  // Keyed by source within the group: a second select line for the same source replaces the first
  // one's choice, while the counters include both.
  g.choices[facts.source] = facts.chosenFrame ? std::to_string(*facts.chosenFrame) : "none";
  if (facts.chosenFrame) {
    ++g.chosen;
    if (facts.chosenPosition) ++g.positions[*facts.chosenPosition];
  } else {
    ++g.noChoice;
    Note(&g.noChoiceReasons[facts.noChoiceReason], facts.source);
  }
}

// Turns a map of causes into an array in the map's order, with the full count beside the limited
// list of names.
OrderedJson Summary::ExamplesJson(const std::map<std::string, Examples>& groups) {
  OrderedJson list = OrderedJson::array();
  for (const auto& [name, examples] : groups) {
    list.push_back({{"cause", name}, {"bursts", examples.count}, {"examples", examples.bursts}});
  }
  return list;
}

OrderedJson Summary::Json() const {
  OrderedJson runs = OrderedJson::array();
  // mOrder gives the sorted order of the groups; mGroups itself is looked up by the serialised
  // key.
  for (const std::string& key : mOrder) {
    const Group& g = mGroups.at(key);
    OrderedJson run = OrderedJson::object();
    run["whatIf"] = g.whatIf;
    run["commands"] = g.commands;
    run["bursts"] = g.bursts;
    run["failed"] = g.failed;
    run["passes"] = g.passes;
    run["frames"] = g.frames;
    run["framesFailed"] = g.framesFailed;
    run["chosen"] = g.chosen;
    OrderedJson positions = OrderedJson::object();
    for (const auto& [position, count] : g.positions) positions[std::to_string(position)] = count;
    run["chosenPositions"] = positions;
    run["noChoice"] = g.noChoice;
    run["noChoiceReasons"] = ExamplesJson(g.noChoiceReasons);
    run["coverage"] = {{"bursts", g.coverage.count},
                       {"warnings", g.coverageWarnings},
                       {"examples", g.coverage.bursts}};
    run["failures"] = ExamplesJson(g.failures);
    run["frameFailures"] = ExamplesJson(g.frameFailures);
    run["changed"] = {{"bursts", g.changes.count}, {"examples", g.changes.bursts}};
    // The mean is an integer division: 1000 us over 3 bursts gives 333. totalUs adds up the
    // bursts' own times, so the rate is for one worker: 2 bursts in 500000 us make 4 per second. A
    // total of 0 gives null instead of a division by zero.
    run["time"] = {
        {"totalUs", g.totalUs},
        {"meanUs", g.bursts > 0 ? g.totalUs / static_cast<int64_t>(g.bursts) : 0},
        {"minUs", g.minUs},
        {"maxUs", g.maxUs},
        {"burstsPerWorkerSecond", g.totalUs > 0 ? OrderedJson(1e6 * static_cast<double>(g.bursts) /
                                                              static_cast<double>(g.totalUs))
                                                : OrderedJson()}};
    runs.push_back(run);
  }
  return runs;
}

OrderedJson Summary::Document() const {
  OrderedJson document = JsonEnvelope("summary");
  size_t bursts = 0;
  for (const auto& [key, group] : mGroups) bursts += group.bursts;
  document["bursts"] = bursts;
  document["runs"] = Json();
  // The wall-clock rate needs a measured time above 0, otherwise the member is null. 100 bursts in
  // 20 s on 4 workers give 5 per second and 1.25 per worker.
  if (mMeasured && mMeasured->wallSeconds > 0.0) {
    const double rate = static_cast<double>(bursts) / mMeasured->wallSeconds;
    document["measured"] = {{"workers", mMeasured->workers},
                            {"wallSeconds", mMeasured->wallSeconds},
                            {"burstsPerSecond", rate},
                            {"burstsPerSecondPerWorker", rate / mMeasured->workers}};
  } else {
    document["measured"] = nullptr;
  }
  return document;
}

// A sweep's values side by side: the chosen frame of each burst under each
// value, for the bursts whose choice differs between them (at most
// kSweepRows of them); the rest are counted.
void Summary::PrintSweepTable(std::FILE* out) const {
  constexpr size_t kSweepRows = 50;
  std::vector<const Group*> columns;
  // Groups without select lines have no choices and get no column; with fewer than two columns
  // there is nothing to compare and no table.
  for (const std::string& key : mOrder) {
    const Group& g = mGroups.at(key);
    if (!g.choices.empty()) columns.push_back(&g);
  }
  if (columns.size() < 2) return;
  // The union over all columns, so a burst that occurs under just one value is looked at too.
  std::set<std::string> bursts;
  for (const Group* g : columns) {
    for (const auto& [burst, choice] : g->choices) bursts.insert(burst);
  }
  std::vector<std::string> differing;
  for (const std::string& burst : bursts) {
    std::set<std::string> seen;
    for (const Group* g : columns) {
      const auto found = g->choices.find(burst);
      // A burst missing from a group counts as "-", which differs from any recorded choice and so
      // puts the burst in the table.
      seen.insert(found == g->choices.end() ? "-" : found->second);
    }
    if (seen.size() > 1) differing.push_back(burst);
  }
  std::vector<std::string> labels;
  // Starts at the length of the heading "burst", so the unsigned subtraction that pads the heading
  // cannot wrap. The loop below widens it for the rows that are printed, which does the same for
  // their padding.
  size_t burstWidth = 5;
  for (const Group* g : columns) labels.push_back(WhatIfLabel(g->whatIf));
  for (size_t i = 0; i < differing.size() && i < kSweepRows; ++i) {
    burstWidth = std::max(burstWidth, differing[i].size());
  }
  std::fprintf(out, "sweep          chosen frame per burst and value: %s, %s the same\n",
               Counted(differing.size(), "burst differs", "bursts differ").c_str(),
               Counted(bursts.size() - differing.size(), "chooses", "choose").c_str());
  if (differing.empty()) return;
  std::string line = "  " + std::string("burst") + std::string(burstWidth - 5, ' ');
  for (const std::string& label : labels) line += "  " + label;
  std::fprintf(out, "%s\n", line.c_str());
  for (size_t i = 0; i < differing.size() && i < kSweepRows; ++i) {
    line = "  " + differing[i] + std::string(burstWidth - differing[i].size(), ' ');
    for (size_t c = 0; c < columns.size(); ++c) {
      const auto found = columns[c]->choices.find(differing[i]);
      const std::string choice = found == columns[c]->choices.end() ? "-" : found->second;
      // Aligns the choice with the right edge of its label: under "lamda=1.25", 10 characters
      // wide, a "7" gets 9 spaces after the two that separate columns. A choice wider than its
      // label gets no padding.
      line += "  " +
              std::string(labels[c].size() > choice.size() ? labels[c].size() - choice.size() : 0,
                          ' ') +
              choice;
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  if (differing.size() > kSweepRows) {
    std::fprintf(out, "  ... and %zu more (the JSON lines have them all)\n",
                 differing.size() - kSweepRows);
  }
}

// Prints one block per group in mOrder, then the sweep table, then the rate over all groups.
// Sections that do not apply to a group's commands are left out.
void Summary::Print(std::FILE* out) const {
  const auto examples = [](const Examples& e) {
    std::string text;
    for (const std::string& burst : e.bursts) text += (text.empty() ? "" : ", ") + burst;
    // More were counted than there are names to show, so the list ends in dots.
    if (e.count > e.bursts.size()) text += ", ...";
    return text;
  };
  size_t total = 0;
  for (const std::string& key : mOrder) {
    const Group& g = mGroups.at(key);
    total += g.bursts;
    std::fprintf(out, "summary%s%s\n", g.whatIf.is_null() ? "" : " with ",
                 g.whatIf.is_null() ? "" : g.whatIf.dump().c_str());
    std::string passes;
    for (const auto& [pass, count] : g.passes) {
      passes += (passes.empty() ? "" : ", ") + pass + " pass " + std::to_string(count);
    }
    std::fprintf(out, "  bursts       %zu (%zu failed)%s%s\n", g.bursts, g.failed,
                 passes.empty() ? "" : "; ", passes.c_str());
    // commands holds an entry per command seen, so count is 0 or 1 and serves as a test for
    // presence.
    if (g.commands.count("select") > 0) {
      std::string histogram;
      for (const auto& [position, count] : g.positions) {
        histogram += (histogram.empty() ? "" : ", ") + std::to_string(position) + ": " +
                     std::to_string(count);
      }
      std::fprintf(out, "  chosen       %zu; by position in the burst: %s\n", g.chosen,
                   histogram.empty() ? "none" : histogram.c_str());
      std::fprintf(out, "  no choice    %zu\n", g.noChoice);
      for (const auto& [reason, e] : g.noChoiceReasons) {
        std::fprintf(out, "    %zu: %s (%s)\n", e.count, reason.c_str(), examples(e).c_str());
      }
    }
    if (g.commands.count("compare") > 0) {
      std::fprintf(out, "  changed      %zu%s%s\n", g.changes.count, g.changes.count ? ": " : "",
                   examples(g.changes).c_str());
    }
    // compare lines carry no frames of their own.
    if (g.commands.size() > g.commands.count("compare")) {
      std::fprintf(out, "  frames       %zu (%zu failed)\n", g.frames, g.framesFailed);
      for (const auto& [cause, e] : g.frameFailures) {
        std::fprintf(out, "    %s: %s (%s)\n", Counted(e.count, "burst", "bursts").c_str(),
                     cause.c_str(), examples(e).c_str());
      }
      std::fprintf(out, "  coverage     %s with %s%s%s\n",
                   Counted(g.coverage.count, "burst", "bursts").c_str(),
                   Counted(g.coverageWarnings, "coverage warning", "coverage warnings").c_str(),
                   g.coverage.count ? ": " : "", examples(g.coverage).c_str());
    }
    std::fprintf(out, "  failures     %zu\n", g.failed);
    for (const auto& [cause, e] : g.failures) {
      std::fprintf(out, "    %zu: %s (%s)\n", e.count, cause.c_str(), examples(e).c_str());
    }
    if (g.bursts > 0) {
      std::fprintf(out, "  time         %s ms per burst (min %s, max %s)\n",
                   Milliseconds(static_cast<double>(g.totalUs) / g.bursts).c_str(),
                   Milliseconds(static_cast<double>(g.minUs)).c_str(),
                   Milliseconds(static_cast<double>(g.maxUs)).c_str());
    }
  }
  PrintSweepTable(out);
  // total covers all groups, since the wall time was measured for the whole run and not per group.
  if (mMeasured && mMeasured->wallSeconds > 0.0) {
    const double rate = static_cast<double>(total) / mMeasured->wallSeconds;
    std::fprintf(out,
                 "rate           %zu bursts in %s s on %u workers: %s bursts/s, %s per worker\n",
                 total, Fixed(mMeasured->wallSeconds, 3).c_str(), mMeasured->workers,
                 Fixed(rate, 1).c_str(), Fixed(rate / mMeasured->workers, 1).c_str());
  }
}

}  // namespace findsharp::tool
