// SPDX-License-Identifier: Apache-2.0
// The call boundary of the entry points: whatever the guarded step throws
// becomes the step's failure result with its ERROR line, and the closing
// lines follow the result.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/CallBoundary.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"

namespace findsharp {
namespace {

using test::LoggedMessages;
using testing::ElementsAre;
using testing::MatchesRegex;

// Runs GuardedCall around a step that returns or throws on demand, then checks both the value
// handed back and the log lines left behind. Each table row clears the log, makes one call with -5
// as the failure result, and compares the recorded lines in order against patterns. This site has
// every line number and the failure message set, so each outcome leaves its full trace.
constexpr EntrySite kPassSite = {"EntryPoint", "Step", 24, 26, "frame select fail", 61, 63};
constexpr EntrySite kQuietSite = {"EntryPoint", "Step", 0, 30, nullptr, 0, 0};

enum class Outcome { kReturns, kReturnsNoFrame, kBadAlloc, kRuntimeError, kInteger };

int32_t Step(Outcome outcome) {
  switch (outcome) {
    case Outcome::kReturns:
      return 7;
    case Outcome::kReturnsNoFrame:
      return kNoFrame;
    case Outcome::kBadAlloc:
      throw std::bad_alloc();
    case Outcome::kRuntimeError:
      throw std::runtime_error("detector");
    case Outcome::kInteger:
      // An int would slip past a handler for std::exception.
      throw 42;
  }
  return 0;
}

TEST(CallBoundaryTest, ResultsAndLinesOfEachOutcome) {
  // The duration varies between runs, so only its form is matched, such as 0.01 ms.
  const std::string timing = "\\[ALGOTIME\\] +Step cost: +[0-9]+\\.[0-9]{2} ms\n";
  const struct {
    const char* name;
    const EntrySite* site;
    Outcome outcome;
    int32_t result;
    std::vector<std::string> lines;  // "P Function.line: message" patterns
  } cases[] = {
      {"returns", &kPassSite, Outcome::kReturns, 7, {"I EntryPoint.63: " + timing}},
      {"no frame",
       &kPassSite,
       Outcome::kReturnsNoFrame,
       kNoFrame,
       {"W EntryPoint.61: frame select fail", "I EntryPoint.63: " + timing}},
      {"out of memory",
       &kPassSite,
       Outcome::kBadAlloc,
       -5,
       {"E EntryPoint.24: Step failed: out of memory", "I EntryPoint.63: " + timing}},
      {"exception",
       &kPassSite,
       Outcome::kRuntimeError,
       -5,
       {"E EntryPoint.26: Step failed: unexpected exception", "I EntryPoint.63: " + timing}},
      {"not even an exception class",
       &kPassSite,
       Outcome::kInteger,
       -5,
       {"E EntryPoint.26: Step failed: unexpected exception", "I EntryPoint.63: " + timing}},
      // A step whose failed allocation its entry point reports itself.
      {"quiet out of memory", &kQuietSite, Outcome::kBadAlloc, -5, {}},
      {"quiet exception",
       &kQuietSite,
       Outcome::kRuntimeError,
       -5,
       {"E EntryPoint.30: Step failed: unexpected exception"}},
      {"quiet no frame", &kQuietSite, Outcome::kReturnsNoFrame, kNoFrame, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ClearLog();
    EXPECT_EQ(GuardedCall(*c.site, -5, [&] { return Step(c.outcome); }), c.result);
    std::vector<std::string> lines;
    for (const test::LogLine& line : test::RecordedLog()) {
      // Android priorities index the string: 4 gives I, 5 gives W, 6 gives E. The mask keeps the
      // index within its eight characters.
      const char priority = "??VDIWEF"[line.priority & 7];
      // std::stoi drops padding, so a field such as 0063 compares as 63.
      lines.push_back(std::string(1, priority) + " " + line.Function() + "." +
                      std::to_string(std::stoi(line.LineField())) + ": " + line.Message());
    }
    // Stops the test on a mismatch, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_THAT(lines[i], MatchesRegex(c.lines[i]));
    }
  }
}

}  // namespace
}  // namespace findsharp
