// SPDX-License-Identifier: Apache-2.0
// Many bursts at once: a folder of synthetic bursts (steady, shaky, faces,
// a burst shaken so hard that lamda decides, and broken ones) through
// select, score, a lamda sweep, compare and summarize. Per-burst results
// must be those of single runs whatever the number of workers and the order
// of the paths; the sweep's choices are worked out here from the scores
// with the selection rule.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "batch/BatchRunner.h"
#include "burst/InputError.h"

namespace findsharp::tool {
namespace {

using Json = nlohmann::ordered_json;
using test::ExamplePath;
using test::RunTool;
using test::ScratchFolder;
using test::ToolRun;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::vector<Json> Lines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty()) lines.push_back(Json::parse(line));
  }
  return lines;
}

// The members a batch line adds to the single run's document.
Json WithoutBatchMembers(Json line) {
  for (const char* name : {"source", "whatIf", "elapsedUs"}) line.erase(name);
  return line;
}

std::string Read(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The folder of bursts, made once for the suite.
class BatchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gFolder = new ScratchFolder();
    const std::string root = gFolder->path() + "/bursts";
    const std::string tuning = Quoted(ExamplePath("tuning.xml"));
    const struct {
      const char* folder;
      const char* options;
    } kBursts[] = {
        {"hand/steady", "--preset steady --seed 1"},
        {"hand/shaky", "--preset shaky --seed 1"},
        {"hard/shaken", "--preset shaky --tremor-rad-s 0.1 --seed 3"},
        {"faces", "--preset faces --seed 1"},
        {"broken/no-tuning", "--preset steady --seed 2"},
    };
    for (const auto& burst : kBursts) {
      const ToolRun run = RunTool("synth " + Quoted(root + "/" + burst.folder) + " --tuning " +
                                  tuning + " " + burst.options);
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Broken ones: a manifest that is not JSON, a tuning file that is gone,
    // and a folder of other files that holds no burst.
    gFolder->Write("bursts/broken/not-json/burst.json", "{\"version\": 1,");
    std::filesystem::path noTuning = root + "/broken/no-tuning/burst.json";
    std::string manifest = Read(noTuning.string());
    const size_t at = manifest.find("tuning.xml");
    ASSERT_NE(at, std::string::npos);
    manifest.replace(at, 10, "missing.xml");
    gFolder->Write("bursts/broken/no-tuning/burst.json", manifest);
    gFolder->Write("bursts/notes/readme.txt", "not a burst");
  }
  static void TearDownTestSuite() {
    delete gFolder;
    gFolder = nullptr;
  }

  static std::string Root() { return gFolder->path() + "/bursts"; }
  static std::string Manifest(const std::string& folder) {
    return Root() + "/" + folder + "/burst.json";
  }
  static std::vector<std::string> AllManifests() {
    std::vector<std::string> manifests;
    for (const char* folder : {"broken/no-tuning", "broken/not-json", "faces", "hand/shaky",
                               "hand/steady", "hard/shaken"}) {
      manifests.push_back(Manifest(folder));
    }
    return manifests;  // in byte order of their paths
  }

  static ScratchFolder* gFolder;
};

ScratchFolder* BatchTest::gFolder = nullptr;

TEST_F(BatchTest, EachBurstGivesWhatItsSingleRunGivesWithOneOrFourWorkers) {
  for (const char* command : {"select", "score"}) {
    SCOPED_TRACE(command);
    const ToolRun one = RunTool(std::string(command) + " " + Quoted(Root()) + " --jsonl -j 1");
    const ToolRun four = RunTool(std::string(command) + " " + Quoted(Root()) + " --jsonl -j 4");
    // Some bursts are broken: exit 1, yet every burst has its line.
    EXPECT_EQ(one.exitCode, 1) << one.err;
    EXPECT_EQ(four.exitCode, 1) << four.err;
    const std::vector<Json> lines = Lines(one.out);
    const std::vector<Json> linesOfFour = Lines(four.out);
    const std::vector<std::string> manifests = AllManifests();
    ASSERT_EQ(lines.size(), manifests.size()) << one.out;
    ASSERT_EQ(linesOfFour.size(), manifests.size()) << four.out;
    for (size_t i = 0; i < manifests.size(); ++i) {
      SCOPED_TRACE(manifests[i]);
      EXPECT_EQ(lines[i]["source"], manifests[i]);
      EXPECT_EQ(WithoutBatchMembers(lines[i]), WithoutBatchMembers(linesOfFour[i]));
      const ToolRun single = RunTool(std::string(command) + " " + Quoted(manifests[i]) + " --json");
      EXPECT_EQ(WithoutBatchMembers(lines[i]), Json::parse(single.out));
      EXPECT_TRUE(lines[i]["elapsedUs"].is_number_integer());
    }
    // The broken bursts fail as their single runs do, and the others do not.
    EXPECT_EQ(lines[0]["error"]["kind"], "input");
    EXPECT_EQ(lines[1]["error"]["kind"], "input");
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_TRUE(lines[i]["error"].is_null());
    // The summary on stderr counts them.
    EXPECT_NE(one.err.find("bursts       6 (2 failed)"), std::string::npos) << one.err;
  }
}

TEST_F(BatchTest, OrderOfThePathsDoesNotMatter) {
  const std::vector<std::string> manifests = AllManifests();
  std::string forward, backward;
  for (const std::string& manifest : manifests) forward += " " + Quoted(manifest);
  for (auto it = manifests.rbegin(); it != manifests.rend(); ++it) backward += " " + Quoted(*it);
  // A manifest named twice (by its folder too) runs once.
  backward += " " + Quoted(Root() + "/hand/steady");
  const std::vector<Json> a = Lines(RunTool("select" + forward + " --jsonl -j 3").out);
  const std::vector<Json> b = Lines(RunTool("select" + backward + " --jsonl -j 2").out);
  ASSERT_EQ(a.size(), manifests.size());
  ASSERT_EQ(b.size(), manifests.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]["source"], manifests[i]);
    EXPECT_EQ(WithoutBatchMembers(a[i]), WithoutBatchMembers(b[i]));
  }
}

TEST_F(BatchTest, TextLinesAndSummaryNameTheChoicesAndTheFailures) {
  const ToolRun run = RunTool("select " + Quoted(Root()) + " -j 2");
  EXPECT_EQ(run.exitCode, 1);
  // The library's log goes nowhere without --log.
  EXPECT_EQ(run.err.find("SelectFrameMain006_ALGO"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(Manifest("hand/shaky") + ": chosen frame 4 (position 4 of 6"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(Manifest("broken/not-json") + ": failed: input: "), std::string::npos);
  EXPECT_NE(run.out.find("chosen       4; by position in the burst: 1: 1, 2: 1, 4: 1, 5: 1"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("failures     2"), std::string::npos);
  EXPECT_NE(run.out.find("bursts/s"), std::string::npos);
  // stderr is no terminal here: no progress bar is drawn.
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

TEST_F(BatchTest, LogFileHoldsEachBurstsLinesUnderItsName) {
  ScratchFolder logs;
  const std::string log = logs.path() + "/library.log";
  const ToolRun run = RunTool("select " + Quoted(Manifest("hand/steady")) + " " +
                              Quoted(Manifest("hand/shaky")) + " --log " + Quoted(log));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string text = Read(log);
  EXPECT_NE(text.find(Manifest("hand/steady") + ": I SelectFrameMain006_ALGO: "), std::string::npos)
      << text.substr(0, 500);
  EXPECT_NE(text.find(Manifest("hand/shaky") + ": I SelectFrameMain006_ALGO: "), std::string::npos);
  EXPECT_EQ(run.err.find("SelectFrameMain006_ALGO"), std::string::npos);
}

// The first eligible frame in ranking order (smaller absolute shutter lag,
// then smaller score; no faces), or none: eligible is a score at most
// lamda x best (in single precision) or below 3.0 px, best the smallest
// score above 1.19e-07 px.
std::optional<int> ExpectedChoice(const Json& single, float lamda) {
  struct Frame {
    int frameNo;
    long long lag;
    float motion;
  };
  std::vector<Frame> frames;
  for (const Json& frame : single["frames"]) {
    frames.push_back({frame["frameNo"].get<int>(), frame["shutterLag"].get<long long>(),
                      frame["motion"].get<float>()});
  }
  std::stable_sort(frames.begin(), frames.end(), [](const Frame& l, const Frame& r) {
    if (std::llabs(l.lag) != std::llabs(r.lag)) return std::llabs(l.lag) < std::llabs(r.lag);
    return l.motion < r.motion;
  });
  float best = 1e30f;
  for (const Frame& frame : frames) {
    if (frame.motion > 1.1920929e-07f) best = std::min(best, frame.motion);
  }
  const float threshold = lamda * best;
  for (const Frame& frame : frames) {
    if (frame.motion > 1.1920929e-07f && (frame.motion <= threshold || frame.motion < 3.0f)) {
      return frame.frameNo;
    }
  }
  return std::nullopt;
}

TEST_F(BatchTest, LamdaSweepChangesTheChoicesWhereTheRuleSaysSo) {
  ScratchFolder temporary;
  setenv("TMPDIR", temporary.path().c_str(), 1);
  // In the order of their paths, as the lines come.
  const std::vector<std::string> bursts = {Manifest("hand/shaky"), Manifest("hand/steady"),
                                           Manifest("hard/shaken")};
  std::string paths;
  for (const std::string& burst : bursts) paths += " " + Quoted(burst);
  const ToolRun run = RunTool("select" + paths + " --jsonl --sweep lamda=0.5:3:0.5 -j 4");
  unsetenv("TMPDIR");
  EXPECT_EQ(run.exitCode, 1) << run.err;  // at 0.5 the hard-shaken burst gets no frame
  const std::vector<Json> lines = Lines(run.out);
  const std::vector<float> lamdas = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  ASSERT_EQ(lines.size(), lamdas.size() * bursts.size()) << run.err;
  std::vector<Json> singles;
  for (const std::string& burst : bursts) {
    singles.push_back(Json::parse(RunTool("select " + Quoted(burst) + " --json").out));
  }
  std::set<std::optional<int>> choicesOfShaken;
  for (size_t v = 0; v < lamdas.size(); ++v) {
    for (size_t b = 0; b < bursts.size(); ++b) {
      const Json& line = lines[v * bursts.size() + b];
      SCOPED_TRACE(bursts[b] + " lamda " + std::to_string(lamdas[v]));
      EXPECT_EQ(line["source"], bursts[b]);
      EXPECT_EQ(line["whatIf"], Json({{"lamda", lamdas[v]}}));
      EXPECT_EQ(line["lamda"].get<float>(), lamdas[v]);
      // The library read a copy; the line names the burst's own file.
      EXPECT_EQ(line["tuning"], singles[b]["tuning"]);
      const std::optional<int> expected = ExpectedChoice(singles[b], lamdas[v]);
      const std::optional<int> chosen = line["chosenFrame"].is_null()
                                            ? std::nullopt
                                            : std::optional<int>(line["chosenFrame"].get<int>());
      EXPECT_EQ(chosen, expected);
      if (b == 2) choicesOfShaken.insert(chosen);
    }
  }
  // The hard-shaken burst: none, 5, 4, 3, 2, 0 as lamda grows.
  EXPECT_EQ(choicesOfShaken.size(), 6u);
  // The temporary tuning files are gone with their folder.
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// The summary of a sweep ends with the choices side by side: one row per
// burst whose choice moves with the value, the others counted.
TEST_F(BatchTest, SweepSummaryShowsTheChoicesSideBySide) {
  const std::string shaken = Manifest("hard/shaken");
  const ToolRun run = RunTool("select " + Quoted(Manifest("hand/steady")) + " " + Quoted(shaken) +
                              " --sweep lamda=0.5:3:0.5 -j 2");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const size_t table = run.out.find(
      "sweep          chosen frame per burst and value: 1 burst differs, 1 chooses the same\n");
  ASSERT_NE(table, std::string::npos) << run.out;
  std::istringstream lines(run.out.substr(table));
  std::string title, heading, row;
  std::getline(lines, title);
  std::getline(lines, heading);
  std::getline(lines, row);
  std::istringstream headings(heading);
  std::vector<std::string> words(std::istream_iterator<std::string>(headings), {});
  EXPECT_EQ(words, (std::vector<std::string>{"burst", "lamda=0.5", "lamda=1.0", "lamda=1.5",
                                             "lamda=2.0", "lamda=2.5", "lamda=3.0"}));
  std::istringstream cells(row);
  words.assign(std::istream_iterator<std::string>(cells), {});
  // The hard-shaken burst: none, 5, 4, 3, 2, 0 as lamda grows.
  EXPECT_EQ(words, (std::vector<std::string>{shaken, "none", "5", "4", "3", "2", "0"}));
}

TEST_F(BatchTest, CompareOfATuningFileWithItselfChangesNothing) {
  const std::string good =
      Quoted(Root() + "/hand") + " " + Quoted(Root() + "/hard") + " " + Quoted(Root() + "/faces");
  const ToolRun same = RunTool("compare " + good + " --against " +
                               Quoted(ExamplePath("tuning.xml")) + " --jsonl -j 4");
  EXPECT_EQ(same.exitCode, 0) << same.err;
  const std::vector<Json> lines = Lines(same.out);
  ASSERT_EQ(lines.size(), 4u);
  for (const Json& line : lines) {
    EXPECT_EQ(line["changed"], false) << line.dump();
    EXPECT_EQ(line["before"], line["after"]);
  }
  EXPECT_NE(same.err.find("0 of 4 bursts change their choice"), std::string::npos) << same.err;

  // lamda 2 moves the hard-shaken burst from frame 5 to frame 3, and only it.
  const ToolRun changed = RunTool("compare " + good + " --set lamda=2");
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_NE(changed.out.find(Manifest("hard/shaken") + ": frame 5 (6.1426 px, lag 166 ms) -> "
                                                       "frame 3 (11.9042 px, lag 99 ms)"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("1 of 4 bursts change their choice"), std::string::npos);
}

TEST_F(BatchTest, SummarizeOfSplitOutputsIsTheSummaryOfTheWhole) {
  ScratchFolder outputs;
  const std::string summary = outputs.path() + "/summary.json";
  const ToolRun run =
      RunTool("select " + Quoted(Root()) + " --jsonl -j 4 --summary " + Quoted(summary));
  ASSERT_EQ(run.exitCode, 1) << run.err;
  const std::string whole = outputs.Write("whole.jsonl", run.out);
  const size_t cut = run.out.find('\n', run.out.size() / 2) + 1;
  const std::string first = outputs.Write("first.jsonl", run.out.substr(0, cut));
  const std::string second = outputs.Write("second.jsonl", run.out.substr(cut));

  const ToolRun ofWhole = RunTool("summarize " + Quoted(whole) + " --json");
  const ToolRun ofParts = RunTool("summarize " + Quoted(first) + " " + Quoted(second) + " --json");
  const ToolRun reversed = RunTool("summarize " + Quoted(second) + " " + Quoted(first) + " --json");
  ASSERT_EQ(ofWhole.exitCode, 0) << ofWhole.err;
  const Json wholeSummary = Json::parse(ofWhole.out);
  EXPECT_EQ(Json::parse(ofParts.out), wholeSummary);
  EXPECT_EQ(Json::parse(reversed.out), wholeSummary);
  // The run's own summary is the same, with its measured rate besides.
  const Json live = Json::parse(Read(summary));
  EXPECT_EQ(live["runs"], wholeSummary["runs"]);
  EXPECT_TRUE(wholeSummary["measured"].is_null());
  EXPECT_GT(live["measured"]["burstsPerSecond"].get<double>(), 0.0);
  const Json& counts = wholeSummary["runs"][0];
  EXPECT_EQ(counts["bursts"], 6);
  EXPECT_EQ(counts["failed"], 2);
  EXPECT_EQ(counts["chosen"], 4);
  EXPECT_EQ(counts["chosenPositions"], Json({{"1", 1}, {"2", 1}, {"4", 1}, {"5", 1}}));

  // Text that is not such output is an input error naming the line.
  const std::string bad = outputs.Write("bad.jsonl", run.out.substr(0, cut) + "{\"schema\": 7}\n");
  const ToolRun refused = RunTool("summarize " + Quoted(bad));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("bad.jsonl:"), std::string::npos) << refused.err;
}

struct BatchUsageCase {
  const char* arguments;
  const char* message;
};

class BatchUsageTest : public BatchTest, public testing::WithParamInterface<BatchUsageCase> {};

TEST_P(BatchUsageTest, RefusesWithExitTwo) {
  std::string arguments = GetParam().arguments;
  const size_t at = arguments.find("ROOT");
  if (at != std::string::npos) arguments.replace(at, 4, Quoted(Root()));
  const ToolRun run = RunTool(arguments);
  EXPECT_EQ(run.exitCode, 2) << run.out;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsageTest,
    testing::Values(
        BatchUsageCase{"select ROOT /no/such/burst", "no such file or folder: /no/such/burst"},
        BatchUsageCase{"select ROOT --set focal=3", "no tuning value 'focal'"},
        BatchUsageCase{"select ROOT --set oisflag=1.5", "oisflag takes a whole number"},
        BatchUsageCase{"select ROOT --set rankMode=0.5", "rankMode takes a whole number"},
        BatchUsageCase{"select ROOT --set offsetH=80 --set offsetW=40",
                       "offsetH and offsetW are one number"},
        BatchUsageCase{"select ROOT --sweep lamda=2:1:0.5", "STEP must be above 0"},
        BatchUsageCase{"select ROOT --json", "with many bursts use --jsonl"},
        BatchUsageCase{"select ROOT --dump", "--dump takes one burst"},
        BatchUsageCase{"compare ROOT", "give either --against FILE or --set"},
        BatchUsageCase{"select ROOT/notes", "no burst manifest (burst.json)"}));

TEST_F(BatchTest, CalibrationChangeReachesTheMatchedEntry) {
  // focalLength of the rear ultra-wide entry doubled: every score of the
  // shaky burst grows, as the second pass's calibration shows.
  const ToolRun run =
      RunTool("score " + Quoted(Manifest("hand/shaky")) + " --set focalLength=3000 --jsonl");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  const Json single =
      Json::parse(RunTool("score " + Quoted(Manifest("hand/shaky")) + " --json").out);
  ASSERT_EQ(lines[0]["frames"].size(), single["frames"].size());
  for (size_t i = 0; i < single["frames"].size(); ++i) {
    EXPECT_EQ(single["frames"][i]["calibration"]["focalLength"], 1500.0);
    EXPECT_EQ(lines[0]["frames"][i]["calibration"]["focalLength"], 3000.0);
    EXPECT_GT(lines[0]["frames"][i]["motion"].get<double>(),
              single["frames"][i]["motion"].get<double>());
  }
  // The faces burst's front camera: the same for its own entry.
  const ToolRun faces = RunTool("score " + Quoted(Manifest("faces")) + " --set offsetH=20 --jsonl");
  const std::vector<Json> faceLines = Lines(faces.out);
  ASSERT_EQ(faceLines.size(), 1u) << faces.err;
  EXPECT_EQ(faceLines[0]["frames"][0]["calibration"]["offsetH"], 20);
  EXPECT_EQ(faceLines[0]["frames"][0]["calibration"]["offsetW"], 20);
}

// The parts must not move between versions of the tool: the jobs of one
// split may run different builds. FNV-1a (64-bit) of "a" is
// 0xaf63dc4c8601ec8c and of "foobar" 0x85944171f73967e8 (the published
// test vectors); a path is in part K of N when the hash modulo N is K - 1.
TEST(ShardTest, APathIsInThePartOfItsHash) {
  struct Case {
    const char* path;
    size_t count;
    size_t part;
  };
  for (const Case& c : {Case{"a", 2, 1}, Case{"a", 3, 2}, Case{"a", 7, 6}, Case{"a", 1000, 997},
                        Case{"foobar", 3, 1}, Case{"foobar", 7, 7}, Case{"foobar", 1000, 969},
                        Case{"foobar", 1, 1}}) {
    for (size_t k = 1; k <= std::min<size_t>(c.count, 1000); ++k) {
      EXPECT_EQ(InShard(c.path, {k, c.count}), k == c.part) << c.path << " " << k << "/" << c.count;
    }
  }
  EXPECT_EQ(ParseShard("2/3").index, 2u);
  EXPECT_EQ(ParseShard("2/3").count, 3u);
  for (const char* bad :
       {"0/3", "4/3", "1/0", "3", "1/3/1", "+1/3", "1 /3", "", "99999999999999999999/1"}) {
    EXPECT_THROW(ParseShard(bad), UsageError) << bad;
  }
}

TEST_F(BatchTest, RankModeChangeReachesTheLibrary) {
  // The library reads the copy's rankMode: with a log, its ranking lines
  // carry the blur spread, which no score of the burst equals.
  ScratchFolder logs;
  const std::string log = logs.path() + "/library.log";
  const ToolRun run = RunTool("select " + Quoted(Manifest("hand/shaky")) +
                              " --set rankMode=1 --jsonl --log " + Quoted(log));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["whatIf"]["rankMode"], 1) << lines[0].dump();
  const Json plain =
      Json::parse(RunTool("select " + Quoted(Manifest("hand/shaky")) + " --json").out);
  std::ifstream file(log);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const Json& frame : plain["frames"]) {
    char avgm[64];
    std::snprintf(avgm, sizeof(avgm), "avgm=%f,", frame["motion"].get<double>());
    EXPECT_EQ(text.find(avgm), std::string::npos) << avgm;
  }
  EXPECT_NE(text.find("mInfoArr[0]"), std::string::npos);
}

TEST(RunInOrderTest, HandsResultsOutInOrderWithFewWaiting) {
  // Jobs finish out of order (later ones sooner); emit must still see them
  // in order, and no more than a few per worker may be started ahead of
  // the one being waited for.
  constexpr size_t kJobs = 60;
  constexpr unsigned kWorkers = 4;
  std::atomic<size_t> started{0};
  std::atomic<size_t> emittedCount{0};
  std::atomic<size_t> mostAhead{0};
  std::vector<size_t> order;
  RunInOrder(
      kJobs, kWorkers,
      [&](size_t job) {
        const size_t ahead = ++started - emittedCount.load();
        size_t seen = mostAhead.load();
        while (ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(job % 7 == 0 ? 3000 : 100));
        return Json(job);
      },
      [&](size_t job, Json result) {
        EXPECT_EQ(result.get<size_t>(), job);
        order.push_back(job);
        ++emittedCount;
      },
      [](size_t) {});
  ASSERT_EQ(order.size(), kJobs);
  for (size_t i = 0; i < kJobs; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(mostAhead.load(), 4u * kWorkers + kWorkers);
}

TEST(RunInOrderTest, OneWorkerAndNoJobs) {
  std::vector<size_t> order;
  RunInOrder(
      3, 1, [](size_t job) { return Json(job); }, [&](size_t job, Json) { order.push_back(job); },
      [](size_t) {});
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2}));
  RunInOrder(
      0, 4, [](size_t job) { return Json(job); }, [&](size_t job, Json) { order.push_back(job); },
      [](size_t) {});
  EXPECT_EQ(order.size(), 3u);
}

}  // namespace
}  // namespace findsharp::tool
