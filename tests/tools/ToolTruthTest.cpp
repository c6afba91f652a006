// SPDX-License-Identifier: Apache-2.0
// What the tool says about bursts and tuning files that were broken on
// purpose, the way a new user breaks them: each case is a burst or a file
// changed in one way, the command run on it, the exit code and the words
// that the output must contain.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "burst/BurstWriter.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

using test::ExamplePath;
using test::RunTool;
using test::ToolRun;

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Applies edit to every line of a CSV after the header.
void EditCsv(const std::string& path, const std::function<std::string(const std::string&)>& edit) {
  std::istringstream in(ReadText(path));
  std::string out;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!header && !line.empty()) line = edit(line);
    if (line.empty() && !header) continue;
    out += line + "\n";
    header = false;
  }
  WriteText(path, out);
}

// The sample tuning file with the rear wide camera's entry (param1, the
// shaky burst's camera) changed.
std::string TuningWithWideEntry(const std::string& entry) {
  const std::string text = ReadText(ExamplePath("tuning.xml"));
  return std::regex_replace(text, std::regex("<param1>[^<]*</param1>"),
                            "<param1>" + entry + "</param1>");
}

// Copies of examples/shaky and examples/faces in {}/shaky and {}/faces, with the sample tuning file
// in {}.
class Scratch {
 public:
  Scratch() {
    std::filesystem::copy(ExamplePath("shaky"), mFolder.path() + "/shaky");
    std::filesystem::copy(ExamplePath("faces"), mFolder.path() + "/faces");
    std::filesystem::copy_file(ExamplePath("tuning.xml"), mFolder.path() + "/tuning.xml");
  }
  std::string Path(const std::string& relative) const { return mFolder.path() + "/" + relative; }
  const std::string& path() const { return mFolder.path(); }

 private:
  test::ScratchFolder mFolder;
};

struct TruthCase {
  const char* name;
  std::function<void(const Scratch&)> prepare;
  const char* arguments;  // {} stands for the scratch folder
  int exitCode;
  std::vector<const char*> words;  // each in stdout or stderr
};

void PrintTo(const TruthCase& c, std::ostream* out) { *out << c.name; }

std::string Substitute(std::string text, const std::string& folder) {
  for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, folder);
    at += folder.size();
  }
  return text;
}

class ToolTruthTest : public testing::TestWithParam<TruthCase> {};

TEST_P(ToolTruthTest, ExitCodeAndWords) {
  const TruthCase& c = GetParam();
  const Scratch scratch;
  c.prepare(scratch);
  const ToolRun run = RunTool(Substitute(c.arguments, scratch.path()));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  const std::string all = run.out + run.err;
  for (const char* word : c.words) {
    EXPECT_NE(all.find(Substitute(word, scratch.path())), std::string::npos)
        << "missing '" << word << "' in\n"
        << all;
  }
}

void Nothing(const Scratch&) {}

// Keeps the samples of one CSV whose timestamps pass keep.
void KeepSamples(const std::string& path, const std::function<bool(uint64_t)>& keep) {
  EditCsv(path, [&](const std::string& line) {
    return keep(std::stoull(line.substr(0, line.find(',')))) ? line : std::string();
  });
}

// Scales every timestamp of the burst's gyro logs: written in another unit.
void ScaleTimestamps(const Scratch& s, const std::string& suffix, bool divide) {
  for (int i = 0; i < 6; ++i) {
    EditCsv(s.Path("shaky/gyro_" + std::to_string(i) + ".csv"), [&](const std::string& line) {
      const size_t comma = line.find(',');
      const std::string t = line.substr(0, comma);
      return (divide ? t.substr(0, t.size() - suffix.size()) : t + suffix) + line.substr(comma);
    });
  }
}

const TruthCase kCases[] = {
    // A gyro log cut short makes frame 0 look sharp: the coverage says why.
    {"CutShortGyroLog",
     [](const Scratch& s) {
       KeepSamples(s.Path("shaky/gyro_0.csv"), [](uint64_t t) { return t <= 999987500u; });
     },
     "select --quiet {}/shaky",
     0,
     {"     1.6227 ", "partial 8%",
      "warning: frame 0: its score rests on partial sample coverage, so it understates the motion",
      "gyro 452 of 494 cells uncovered", "samples 999970000 to 999987500 us",
      "the exposure needs 999979839 to 1000016639", "400 Hz",
      "chosen frame: 0 (its score rests on partial sample coverage"}},
    {"CutShortGyroLogStrict",
     [](const Scratch& s) {
       KeepSamples(s.Path("shaky/gyro_0.csv"), [](uint64_t t) { return t <= 999987500u; });
     },
     "select --quiet --strict {}/shaky",
     2,
     {"--strict: 1 warning, exit 2"}},
    {"NanosecondLog",
     [](const Scratch& s) { ScaleTimestamps(s, "000", false); },
     "select --quiet {}/shaky",
     1,
     {"none qualified", "       none\n",
      "frame 3: no cell of its exposure has gyro samples, so it scores 0 and is never chosen",
      "the timestamps look like nanoseconds, not microseconds"}},
    {"MillisecondLog",
     [](const Scratch& s) { ScaleTimestamps(s, "000", true); },
     "score --quiet --json {}/shaky --frame 2",
     0,
     {R"("unitHint": "milliseconds")"}},
    {"GapsOutOfOrderAndRepeated",
     [](const Scratch& s) {
       // Drop four samples in the middle, repeat one, swap two.
       const std::string path = s.Path("shaky/gyro_3.csv");
       std::istringstream in(ReadText(path));
       std::vector<std::string> lines;
       for (std::string line; std::getline(in, line);) lines.push_back(line);
       lines.erase(lines.begin() + 10, lines.begin() + 14);
       lines.insert(lines.begin() + 5, lines[5]);
       std::swap(lines[17], lines[18]);
       std::string text;
       for (const std::string& line : lines) text += line + "\n";
       WriteText(path, text);
     },
     "score --quiet --json {}/shaky --frame 3",
     0,
     {R"("gaps": 1)", R"("longestGapUs": 12500)", R"("outOfOrder": 1)", R"("repeated": 1)"}},
    // A failed score is a failure, with the library's reason, never 0 px.
    {"OisFlagSeven",
     [](const Scratch& s) {
       WriteText(s.Path("t.xml"),
                 TuningWithWideEntry("0 0 2  0.3 -0.4  -1320 -161  1500  160  7  icm426 x"));
     },
     "score --quiet {}/shaky --frame 4 --tuning {}/t.xml",
     1,
     {"failed", "oisflag = 7 is error"}},
    {"OisFlagSevenJson",
     [](const Scratch& s) {
       WriteText(s.Path("t.xml"),
                 TuningWithWideEntry("0 0 2  0.3 -0.4  -1320 -161  1500  160  7  icm426 x"));
     },
     "score --quiet --json {}/shaky --frame 4 --tuning {}/t.xml",
     1,
     {R"("motion": null)", R"("scored": false)", R"("reason": "oisflag = 7 is error)"}},
    {"OffsetHZeroInSelect",
     [](const Scratch& s) {
       WriteText(s.Path("t.xml"),
                 TuningWithWideEntry("0 0 2  0.3 -0.4  -1320 -161  1500  0  0  icm426 x"));
     },
     "select --quiet {}/shaky --tuning {}/t.xml",
     1,
     {"     failed ", "frame 4 failed in its pass", "memset_s error", "no frame chosen"}},
    {"OffsetHZeroInCheckTuning",
     [](const Scratch& s) {
       WriteText(s.Path("t.xml"),
                 TuningWithWideEntry("0 0 2  0.3 -0.4  -1320 -161  1500  0  0  icm426 x"));
     },
     "check-tuning --strict {}/t.xml",
     1,
     {"param1: grid cell (offsetH and offsetW) 0: must be at least 1"}},
    {"ImplausibleValues",
     [](const Scratch& s) {
       std::string text =
           TuningWithWideEntry("0 0 2  0.3 -0.4  -1320 -161  1e38  160  7  icm426 x");
       text = std::regex_replace(text, std::regex("<lamda>1.25</lamda>"), "<lamda>-3</lamda>");
       WriteText(s.Path("t.xml"), text);
     },
     "check-tuning {}/t.xml",
     0,
     {"findings: 3", "focalLength 1e+38: not a plausible focal length", "oisflag 7",
      "lamda -3: negative"}},
    {"MisspeltSection",
     [](const Scratch& s) {
       const std::string text = ReadText(ExamplePath("tuning.xml"));
       WriteText(s.Path("t.xml"), std::regex_replace(text, std::regex("Full_of_view_Params"),
                                                     "Full_of_veiw_Params"));
     },
     "check-tuning --strict {}/t.xml",
     1,
     {"0 of the 27 calibration entries", "<Full_of_veiw_Params> looks like a misspelt",
      "/Config/Full_of_view_Params"}},
    {"NoEntryForTheCamera",
     [](const Scratch& s) {
       const std::string text = ReadText(ExamplePath("tuning.xml"));
       WriteText(s.Path("t.xml"),
                 std::regex_replace(text, std::regex("<param1>[^<]*</param1>"), ""));
     },
     "select --quiet --strict {}/shaky --tuning {}/t.xml",
     2,
     {"warning: no entry of {}/t.xml matches the camera of frame 0", "cameraID 2",
      "default calibration", "NONE (defaults in use)", "--strict: 1 warning"}},
    // Tuning files the library cannot load, each with its cause.
    {"TuningMissing",
     Nothing,
     "check-tuning {}/absent.xml",
     2,
     {"{}/absent.xml: the library cannot load it: cannot open: missing"}},
    {"TuningEmpty",
     [](const Scratch& s) { WriteText(s.Path("t.xml"), ""); },
     "check-tuning {}/t.xml",
     2,
     {"{}/t.xml: the library cannot load it: empty file"}},
    {"TuningTruncated",
     [](const Scratch& s) {
       const std::string text = ReadText(ExamplePath("tuning.xml"));
       WriteText(s.Path("t.xml"), text.substr(0, text.find("<param2>")));
     },
     "check-tuning {}/t.xml",
     2,
     {"{}/t.xml:9: the library cannot load it: not well-formed XML"}},
    {"TuningWithoutElement",
     [](const Scratch& s) {
       WriteText(s.Path("t.xml"), "<?xml version=\"1.0\"?>\n<!-- none -->\n");
     },
     "check-tuning {}/t.xml",
     2,
     {"{}/t.xml: the library cannot load it: no XML element"}},
    {"TuningFolder",
     [](const Scratch& s) { std::filesystem::create_directory(s.Path("t.xml")); },
     "select --quiet {}/shaky --tuning {}/t.xml",
     2,
     {"{}/t.xml: the library cannot load it: a folder, not a regular file"}},
    // A FIFO is refused at once, never opened for a blocking read.
    {"TuningFifoInSelect",
     [](const Scratch& s) { mkfifo(s.Path("fifo").c_str(), 0600); },
     "select --quiet {}/shaky --tuning {}/fifo",
     2,
     {"{}/fifo: the library cannot load it: a FIFO, not a regular file"}},
    {"TuningFifoInCheckTuning",
     [](const Scratch& s) { mkfifo(s.Path("fifo").c_str(), 0600); },
     "check-tuning {}/fifo",
     2,
     {"a FIFO, not a regular file"}},
    {"GyroCsvFifo",
     [](const Scratch& s) {
       std::filesystem::remove(s.Path("shaky/gyro_2.csv"));
       mkfifo(s.Path("shaky/gyro_2.csv").c_str(), 0600);
     },
     "select --quiet {}/shaky",
     2,
     {"frames[2].gyro.csv", "a FIFO, not a regular file"}},
    {"ManifestFifo",
     [](const Scratch& s) { mkfifo(s.Path("burst.json").c_str(), 0600); },
     "select --quiet {}/burst.json",
     2,
     {"{}/burst.json: a FIFO, not a regular file"}},
    // What spreadsheets write is read.
    {"CsvWithByteOrderMarkBlanksAndSigns",
     [](const Scratch& s) {
       EditCsv(s.Path("shaky/gyro_4.csv"), [](const std::string& line) {
         const size_t comma = line.find(',');
         const std::string x = line.substr(comma + 1);
         return "+" + line.substr(0, comma) + " , " + (x[0] == '-' ? "" : "+") + x;
       });
       WriteText(s.Path("shaky/gyro_4.csv"), "\xEF\xBB\xBF timestamp_us , x,y ,z\n" +
                                                 ReadText(s.Path("shaky/gyro_4.csv")).substr(19));
     },
     "select --quiet {}/shaky",
     0,
     {"chosen frame: 4"}},
    {"CsvHeaderWithInvisibleCharacter",
     [](const Scratch& s) {
       WriteText(s.Path("shaky/gyro_4.csv"), "timestamp_us,\xE2\x80\x8Bx,y,z\n" +
                                                 ReadText(s.Path("shaky/gyro_4.csv")).substr(19));
     },
     "select --quiet {}/shaky",
     2,
     {"gyro_4.csv:1: header", R"(timestamp_us,\xE2\x80\x8Bx,y,z)"}},
    // JSON that nlohmann's parser would take with the last value winning.
    {"DuplicateMember",
     [](const Scratch& s) {
       const std::string text = ReadText(s.Path("shaky/burst.json"));
       const size_t at = text.find("\"exposureTimeUs\"", text.find("\"frameNo\": 2"));
       WriteText(s.Path("shaky/burst.json"),
                 text.substr(0, at) + "\"frameNo\": 7,\n      " + text.substr(at));
     },
     "select --quiet --json {}/shaky",
     2,
     {R"(member \"frameNo\" given twice in one object)", R"("line": 43)", R"("kind": "input")"}},
    // Debug switches that do nothing on a stock host build say so.
    {"DumpOnTheFirstPass",
     Nothing,
     "select --quiet --dump {}/shaky",
     0,
     {"dumps   none: only the eye-open pass writes dump files", "chosen frame: 4"}},
#ifdef FINDSHARP_REFERENCE_DETECTOR
    // The host presets open the reference blink detector: the eye-open pass
    // dumps each frame it hands over, and says where.
    {"DumpWithDetector",
     Nothing,
     "select --quiet --dump {}/faces",
     0,
     {"dumps   6 files in ", "faceRectCrop_0.gray (50176 bytes)", "inputRaw2.raw (138240 bytes)"}},
#else
    {"DumpWithoutDetector",
     Nothing,
     "select --quiet --dump --json {}/faces",
     0,
     {R"("nothingBecause": "nothing can be dumped: the eye-open pass dumps only the frames that it hands to the blink detector, and no detector is loaded")",
      R"("kind": "dump")"}},
#endif
    {"Systrace",
     Nothing,
     "select --quiet --systrace {}/shaky",
     0,
     {"--systrace: on this host the library's trace sections go to the kernel's trace marker "
      "only while a trace collector"}},
    {"DeeplyNestedManifest",
     [](const Scratch& s) { WriteText(s.Path("burst.json"), std::string(100000, '[')); },
     "select --quiet {}/burst.json",
     2,
     {"nested deeper than 8 levels"}},
};

INSTANTIATE_TEST_SUITE_P(Broken, ToolTruthTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TruthCase>& param) {
                           return std::string(param.param.name);
                         });

// synth: its defaults give a burst that chooses a frame; it refuses a
// folder that holds anything unless --force, which removes the earlier
// burst's files and keeps the others; the tuning path is written relative
// to the burst.
TEST(SynthFolderTest, DefaultsForceAndTuningPath) {
  const Scratch scratch;
  const std::string burst = scratch.Path("made");
  const ToolRun made =
      RunTool("synth '" + burst + "' --tuning '" + scratch.Path("tuning.xml") + "' --frames 7");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(ReadText(burst + "/burst.json").find(R"("tuning": "../tuning.xml")"),
            std::string::npos);
  const ToolRun chosen = RunTool("select --quiet '" + burst + "'");
  EXPECT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
  EXPECT_NE(chosen.out.find("chosen frame: "), std::string::npos);

  const ToolRun again = RunTool("synth '" + burst + "' --tuning ../tuning.xml --frames 3");
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;

  WriteText(burst + "/notes.txt", "mine");
  const ToolRun forced = RunTool("synth '" + burst + "' --tuning ../tuning.xml --frames 3 --force");
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_TRUE(std::filesystem::exists(burst + "/notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(burst + "/gyro_2.csv"));
  EXPECT_FALSE(std::filesystem::exists(burst + "/gyro_3.csv"));  // of the 7-frame burst
  EXPECT_FALSE(std::filesystem::exists(burst + "/ois_6.csv"));
}

TEST(SynthFolderTest, TuningPathTooLongForTheLibraryIsRefused) {
  const Scratch scratch;
  const ToolRun run =
      RunTool("synth '" + scratch.Path("made") + "' --tuning " + std::string(250, 'x') + ".xml");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("the library loads tuning files by paths of at most 255"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("made")));
}

// The README's first command is scripts/demo: it replays its default burst
// with `findsharp select --quiet`. The same run still prints the table.
TEST(ReadmeTest, FirstCommandPrintsTheTable) {
  const std::string demo = ReadText(std::string(FINDSHARP_SOURCE) + "/scripts/demo");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(demo, match, std::regex(R"(burst=\$\{1:-([^}]+)\})"))) << demo;
  EXPECT_NE(demo.find("findsharp select --quiet \"$burst\""), std::string::npos) << demo;
  const ToolRun run =
      RunTool("select --quiet '" + std::string(FINDSHARP_SOURCE) + "/" + match[1].str() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(" frameNo  shutter lag   motion px  open eyes eligible   tuning entry "
                         "coverage\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nchosen frame: "), std::string::npos) << run.out;
}

// Frame 5 of the shaky burst is the sharpest, frame 4 wins: both are
// eligible, and frame 4 is closer to the capture request.
TEST(ExplainTest, ShakyBurstShowsWhyFrameFourWins) {
  const ToolRun run = RunTool("select --quiet --explain '" + ExamplePath("shaky") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* words : {
           "best motion   1.4300 px (frame 5)",
           "threshold     lamda 1.25 x 1.4300 px = 1.7876 px; below 3.0 px a frame is eligible",
           "frame 0       not eligible: 39.4874 px is above the threshold 1.7876 px and not below "
           "3.0 px",
           "frame 4       eligible: 2.1686 px is below 3.0 px",
           "frame 5       eligible: 1.4300 px is within the threshold 1.7876 px",
           "order         more open eyes first, then the smaller absolute shutter lag",
           // In order of preference: the eligible frames as ranked, then the rest.
           "preference    4, 5 (eligible); then 0, 1, 2, 3 (not eligible)",
           "chosen        frame 4: the first eligible frame in that order (shutter lag 133 ms "
           "against 166 ms of frame 5)",
           "chosen frame: 4",
       }) {
    EXPECT_NE(run.out.find(words), std::string::npos) << words << "\n" << run.out;
  }
  const ToolRun json = RunTool("select --quiet --json '" + ExamplePath("shaky") + "'");
  const nlohmann::json explain = nlohmann::json::parse(json.out)["explain"];
  EXPECT_EQ(explain["eligible"], nlohmann::json({4, 5}));
  EXPECT_EQ(explain["expectedFrame"], 4);
  EXPECT_EQ(explain["chosenFrame"], 4);
  EXPECT_TRUE(explain["agreesWithLibrary"].get<bool>());
  EXPECT_TRUE(explain["tiedWithFirst"].empty());
}

// Two frames alike in everything the ranking looks at (open eyes, absolute
// shutter lag, score) are a tie: the library's sort may put either first.
TEST(ExplainTest, FramesEqualForTheRankingAreATie) {
  const Scratch scratch;
  SynthSettings settings;
  settings.frames = 2;
  settings.oisHz = 200.0;  // the rear main camera's entry uses OIS
  settings.tuningPath = "../tuning.xml";
  Burst burst = SynthesizeBurst(settings);
  // The same frame twice, 5 ms before and 5 ms after the capture request.
  burst.frames[1] = burst.frames[0];
  burst.frames[1].imageInfo.frameNo = 1;
  const uint64_t request = burst.frames[0].imageInfo.mApkCaptureTime;
  burst.frames[0].imageInfo.mSensorTimesTamp = request - 5000000;
  burst.frames[1].imageInfo.mSensorTimesTamp = request + 5000000;
  const std::string manifest = WriteBurst(burst, scratch.Path("tie"), WriteOptions{});
  const ToolRun run = RunTool("select --quiet --json --explain '" + manifest + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json explain = nlohmann::json::parse(run.out)["explain"];
  EXPECT_EQ(explain["tiedWithFirst"], nlohmann::json({0, 1})) << explain.dump(2);
  EXPECT_TRUE(explain["agreesWithLibrary"].get<bool>());
  const ToolRun text = RunTool("select --quiet --explain '" + manifest + "'");
  EXPECT_NE(text.out.find("tie           frames 0, 1 rank equal"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace findsharp::tool
