// SPDX-License-Identifier: Apache-2.0
// Every file and stream that the tool writes, written where it cannot be:
// stdout on /dev/full, a file past RLIMIT_FSIZE (set in the child only, with
// SIGXFSZ ignored, so that a write fails with EFBIG the way a full disk fails
// with ENOSPC), and a path whose folder is a regular file (ENOTDIR, which
// holds for root too). Each command must exit with its code, name the path
// and the cause, and leave nothing short under the final name.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"

namespace findsharp::tool::test {
namespace {

namespace fs = std::filesystem;

enum class Failure {
  kStdoutFull,      // stdout is /dev/full
  kFileTooLarge,    // files may not grow past the size limit of the case; stdout is /dev/null
  kStdoutTooLarge,  // the same, with stdout on a file
  kNotAFolder,      // the case's paths under {S}/plain, a regular file
};

// The temporaries that a checked write leaves only when something is wrong.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

struct OutputCase {
  const char* name;
  std::string arguments;  // {S}: the scratch folder, {E}: the examples
  Failure failure;
  rlim_t sizeLimit;       // with kFileTooLarge
  const char* finalPath;  // what must not be left short ({S}...); empty: stdout only
  int exitCode;
  const char* message;  // part of stderr
  // Further checks on the run and the scratch folder.
  std::function<void(const LimitedRun&, const std::string&)> check = nullptr;
};

std::string Expand(std::string text, const std::string& scratch) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{S}", scratch}, {"{E}", FINDSHARP_EXAMPLES}}) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

constexpr char kImportInputs[] =
    " --gyro {S}/in/gyro.log --frames {S}/in/frames.csv --size 4000x3000 --tuning ../tuning.xml "
    "--margin-us 700";

// Every line of the batch's stdout is a whole JSON document, and there are as
// many as stderr says were written.
void WholeLinesOnly(const LimitedRun& run, const std::string&) {
  size_t lines = 0;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line); ++lines) {
    EXPECT_TRUE(nlohmann::json::accept(line)) << "line " << lines << " is cut: " << line;
  }
  EXPECT_FALSE(run.out.empty() || run.out.back() != '\n') << "the last line is cut";
  EXPECT_NE(run.err.find("(" + std::to_string(lines) + " of 4 results written)"), std::string::npos)
      << run.err;
}

#ifdef FINDSHARP_IMAGES
bool IsWholePng(const std::string& path) {
  const std::string bytes = ReadText(path);
  static const std::string kEnd("IEND\xae\x42\x60\x82", 8);
  return bytes.size() > 8 && bytes.compare(0, 4, "\x89PNG") == 0 &&
         bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

void WholePngsOnly(const LimitedRun&, const std::string& scratch) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(scratch + "/preview", error)) {
    EXPECT_TRUE(IsWholePng(entry.path().string())) << entry.path();
  }
}
#endif

const std::vector<OutputCase>& Cases() {
  static const std::vector<OutputCase> cases = {
      {"select_text", "select --quiet {E}/shaky", Failure::kStdoutFull, 0, "", 2,
       "findsharp: cannot write standard output: No space left on device"},
      {"select_json", "select --json --quiet {E}/shaky", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device"},
      {"score_json", "score --json --quiet {E}/shaky", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device"},
      {"check_tuning_json", "check-tuning --json {E}/tuning.xml", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device"},
      {"select_batch", "select --jsonl -j 2 {E}", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device (0 of 4 results written)"},
      {"select_batch_cut", "select --jsonl -j 2 {E}", Failure::kStdoutTooLarge, 12000, "", 1,
       "cannot write standard output: File too large", WholeLinesOnly},
      {"summary", "select {E} --summary {S}/summary.json", Failure::kFileTooLarge, 300,
       "{S}/summary.json", 2, "cannot write {S}/summary.json: File too large"},
      {"summary_folder", "select {E} --summary {S}/plain/summary.json", Failure::kNotAFolder, 0,
       "{S}/plain/summary.json", 2, "cannot write {S}/plain/summary.json: Not a directory"},
      {"log", "select {E}/shaky --log {S}/library.log", Failure::kFileTooLarge, 2000,
       "{S}/library.log", 2, "--log: cannot write {S}/library.log: File too large"},
      {"log_folder", "select {E}/shaky --log {S}/plain/library.log", Failure::kNotAFolder, 0,
       "{S}/plain/library.log", 2, "cannot write {S}/plain/library.log: Not a directory"},
      {"synth", "synth {S}/synth --preset shaky --tuning ../tuning.xml", Failure::kFileTooLarge,
       2000, "{S}/synth", 2, "File too large"},
      {"synth_stdout", "synth {S}/synth --preset shaky --tuning ../tuning.xml",
       Failure::kStdoutFull, 0, "", 2, "cannot write standard output: No space left on device"},
      {"synth_folder", "synth {S}/plain/synth --preset shaky --tuning ../tuning.xml",
       Failure::kNotAFolder, 0, "{S}/plain/synth", 2, "Not a directory"},
      {"import", std::string("import {S}/imported") + kImportInputs, Failure::kFileTooLarge, 2000,
       "{S}/imported", 2, "File too large"},
      {"import_folder", std::string("import {S}/plain/imported") + kImportInputs,
       Failure::kNotAFolder, 0, "{S}/plain/imported", 2, "Not a directory"},
      {"export", "export {E}/shaky -o {S}/exported.log", Failure::kFileTooLarge, 2000,
       "{S}/exported.log", 2, "cannot write {S}/exported.log: File too large"},
      {"export_frames",
       "export {E}/shaky -o {S}/plain/exported.log --frames-csv {S}/exported_frames.csv",
       Failure::kNotAFolder, 0, "{S}/exported_frames.csv", 2,
       "cannot write {S}/plain/exported.log: Not a directory"},
      {"export_stdout", "export {E}/shaky -o -", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device"},
#ifdef FINDSHARP_IMAGES
      {"evaluate", "evaluate {E}/rendered", Failure::kStdoutFull, 0, "", 2,
       "cannot write standard output: No space left on device"},
      {"preview", "preview {E}/rendered -o {S}/preview", Failure::kFileTooLarge, 140000,
       "{S}/preview/contact_sheet.png", 2, "File too large", WholePngsOnly},
      {"preview_folder", "preview {E}/rendered -o {S}/plain/preview", Failure::kNotAFolder, 0,
       "{S}/plain/preview", 2, "Not a directory"},
      {"calibrate_write",
       "calibrate {S}/cal/burst_00 {S}/cal/burst_01 {S}/cal/burst_02 --write "
       "{S}/plain/calibrated.xml",
       Failure::kNotAFolder, 0, "{S}/plain/calibrated.xml", 2,
       "cannot write {S}/plain/calibrated.xml: Not a directory"},
      {"calibrate_plot",
       "calibrate {S}/cal/burst_00 {S}/cal/burst_01 {S}/cal/burst_02 --plot {S}/calibration.png",
       Failure::kFileTooLarge, 4000, "{S}/calibration.png", 2,
       "cannot write {S}/calibration.png: File too large"},
#endif
  };
  return cases;
}

class OutputFailureTest : public ::testing::TestWithParam<size_t> {};

TEST_P(OutputFailureTest, ExitsNamingThePathAndTheCauseAndLeavesNothingShort) {
  const OutputCase& c = Cases()[GetParam()];
  ScratchFolder scratch;
  const std::string s = scratch.path();
  scratch.Write("plain", "a file, not a folder\n");
  scratch.Write("tuning.xml", ReadText(std::string(FINDSHARP_EXAMPLES) + "/tuning.xml"));
#ifdef FINDSHARP_IMAGES
  // Three rendered bursts of one camera, for calibrate.
  if (std::string(c.arguments).rfind("calibrate", 0) == 0) {
    const ToolRun rendered = RunTool("synth " + s +
                                     "/cal --count 3 --preset shaky --size 320x240 --focal-px 400 "
                                     "--camera 0,0,3,icm42688 --render chart --tuning " +
                                     s + "/tuning.xml");
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  }
#endif
  fs::create_directories(s + "/in");
  const ToolRun exported = RunTool("export " + ExamplePath("shaky") + " -o " + s +
                                   "/in/gyro.log --frames-csv " + s + "/in/frames.csv");
  ASSERT_EQ(exported.exitCode, 0) << exported.err;

  const std::string stdoutPath = c.failure == Failure::kStdoutFull     ? "/dev/full"
                                 : c.failure == Failure::kFileTooLarge ? "/dev/null"
                                                                       : s + "/stdout";
  const bool limited = c.failure == Failure::kFileTooLarge || c.failure == Failure::kStdoutTooLarge;
  const LimitedRun run = RunToolLimited(Words(Expand(c.arguments, s)), stdoutPath, s + "/stderr",
                                        RLIMIT_FSIZE, limited ? c.sizeLimit : 0);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(Expand(c.message, s)), std::string::npos) << run.err;
  const std::string finalPath = Expand(c.finalPath, s);
  if (!finalPath.empty()) {
    EXPECT_FALSE(fs::exists(finalPath)) << finalPath << " was left";
  }
  EXPECT_EQ(Leftovers(s), std::vector<std::string>());
  if (c.check) c.check(run, s);
}

INSTANTIATE_TEST_SUITE_P(Commands, OutputFailureTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return std::string(Cases()[param.param].name);
                         });

// A burst imported into a folder that holds one replaces it whole: the
// files that only the earlier burst named go; a failed import leaves the
// earlier burst as it was.
TEST(ImportReplaceTest, ReplacesTheBurstWholeAndKeepsItWhenTheImportFails) {
  ScratchFolder scratch;
  const std::string s = scratch.path();
  scratch.Write("tuning.xml", ReadText(std::string(FINDSHARP_EXAMPLES) + "/tuning.xml"));
  fs::create_directories(s + "/in");
  ToolRun run = RunTool("export " + ExamplePath("shaky") + " -o " + s +
                        "/in/gyro.log --frames-csv " + s + "/in/frames.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string import = "import " + s + "/burst" + Expand(kImportInputs, s);
  run = RunTool(import);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(fs::exists(s + "/burst/gyro_0.csv"));
  scratch.Write("burst/notes.txt", "kept\n");

  const std::string before = ReadText(s + "/burst/burst.json");
  const LimitedRun failed =
      RunToolLimited(Words(import + " --inline"), s + "/stdout", s + "/stderr", RLIMIT_FSIZE, 4000);
  EXPECT_EQ(failed.exitCode, 2) << failed.err;
  EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadText(s + "/burst/burst.json"), before);
  EXPECT_TRUE(fs::exists(s + "/burst/gyro_0.csv"));
  EXPECT_EQ(Leftovers(s), std::vector<std::string>());

  run = RunTool(import + " --inline");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const auto& entry : fs::directory_iterator(s + "/burst")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "burst.json" || name == "notes.txt") << name << " was left";
  }
  run = RunTool("select --quiet " + s + "/burst");
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
}  // namespace findsharp::tool::test
