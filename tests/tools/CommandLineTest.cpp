// SPDX-License-Identifier: Apache-2.0
// findsharp's command line: help for the tool and for every command, the
// versions, and usage errors that end in exit 2 with one message.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "cli/CommandLine.h"

namespace findsharp::tool {
namespace {

using test::RunTool;
using test::ToolRun;

// Every option of every command, as its help prints it: each of the three
// ways of asking shows all of them, on stdout, with exit 0.
TEST(CommandLineTest, EveryCommandsHelpListsEachOfItsOptions) {
  // The expectations come from the parser's own command and option objects, so a command or option
  // added there is checked here without a change to this test.
  const std::unique_ptr<CLI::App> app = BuildCommandLine();
  const ToolRun top = RunTool("--help");
  ASSERT_EQ(top.exitCode, 0) << top.err;
  // The empty filter makes CLI11 return every subcommand defined; without an argument
  // get_subcommands returns just those that a parse has met, and nothing has been parsed here.
  for (const CLI::App* command : app->get_subcommands({})) {
    const std::string name = command->get_name();
    EXPECT_NE(top.out.find(name), std::string::npos) << name;
    for (const std::string& ask : {name + " --help", name + " -h", "help " + name}) {
      const ToolRun run = RunTool(ask);
      ASSERT_EQ(run.exitCode, 0) << ask << "\n" << run.err;
      EXPECT_NE(run.out.find("Usage: findsharp " + name), std::string::npos) << ask;
      for (const CLI::Option* option : command->get_options()) {
        // CLI11 keeps long names without their dashes, so these are put back for the search. A
        // positional argument has no long name and passes through this loop unchecked.
        for (const std::string& longName : option->get_lnames()) {
          EXPECT_NE(run.out.find("--" + longName), std::string::npos) << ask << ": --" << longName;
        }
      }
    }
  }
}

// The model's options that docs/burst-format.md describes.
TEST(CommandLineTest, SynthHelpNamesTheModelsOptions) {
  const ToolRun run = RunTool("synth --help");
  ASSERT_EQ(run.exitCode, 0);
  for (const char* option : {"--preset",
                             "--tuning",
                             "--description",
                             "--inline",
                             "--frames",
                             "--first-frame-no",
                             "--first-frame-us",
                             "--frame-interval-us",
                             "--exposure-us",
                             "--readout-us",
                             "--size",
                             "--camera",
                             "--request-offset-us",
                             "--gyro-hz",
                             "--ois-hz",
                             "--gyro-offset-us",
                             "--ois-offset-us",
                             "--ois-compensation",
                             "--focal-px",
                             "--ois-gain",
                             "--tremor-hz",
                             "--tremor-rad-s",
                             "--drift-rad-s",
                             "--noise-rad-s",
                             "--press-rad-s",
                             "--press-width-ms",
                             "--faces",
                             "--raw-bit",
                             "--bayer",
                             "--seed"}) {
    // The space after the name stops a longer option that merely begins with it from counting as a
    // match.
    EXPECT_NE(run.out.find(std::string(option) + " "), std::string::npos) << option;
  }
}

TEST(CommandLineTest, VersionNamesTheToolAndTheLibrary) {
  const ToolRun run = RunTool("--version");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The newline makes the tool's version end its line, so extra text after it fails. The library's
  // version is matched without one, which leaves room for more on that line.
  EXPECT_NE(run.out.find(std::string("findsharp ") + ToolVersion() + "\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(std::string("libfindsharpframe ") + LibraryVersion()), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("libfindsharpframe.so"), std::string::npos) << run.out;
}

TEST(CommandLineTest, NoArgumentsPrintsTheUsageOnStderr) {
  const ToolRun run = RunTool("");
  EXPECT_EQ(run.exitCode, 2);
  // The usage goes to stderr alone, so a script that reads stdout gets nothing it could take for a
  // result.
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("Usage: findsharp"), std::string::npos);
}

struct UsageCase {
  const char* arguments;
  const char* message;  // the start of stderr
};

TEST(CommandLineTest, UsageErrorsExitWithTwoAndOneMessage) {
  // Each line is meant to hold one fault: "--preset wobbly" comes with a tuning file so that the
  // missing one is not what gets reported. 2147483648 is one more than a 32-bit signed int holds,
  // and must be refused rather than wrapped. "score --frame burst" leaves open whether the option
  // takes "burst" as its value, so its expected text stops at the command's name.
  const UsageCase cases[] = {
      {"frob", "findsharp: unknown command 'frob'"},
      {"--frob", "findsharp: unknown option --frob"},
      {"help frob", "findsharp: help: no command 'frob'"},
      {"select", "findsharp: select: BURST is required"},
      // Many bursts: each path must exist.
      {"select a b", "findsharp: no such file or folder: a"},
      {"score --frame x burst", "findsharp: score: --frame expects a whole number"},
      {"score --frame 2147483648 burst", "findsharp: score: --frame expects a whole number"},
      {"score --frame burst", "findsharp: score: "},
      {"synth out --frames 11", "findsharp: synth: --frames expects a whole number from 1 to 10"},
      {"synth out --gyro-hz 0x10", "findsharp: synth: --gyro-hz expects a number"},
      {"synth out --gyro-hz nan", "findsharp: synth: --gyro-hz expects a number"},
      {"synth out --gyro-hz 1,5", "findsharp: synth: --gyro-hz expects a number"},
      {"synth out --frames 2 --frames 3", "findsharp: synth: --frames"},
      {"synth out --preset wobbly --tuning t.xml", "findsharp: synth: --preset expects"},
      {"synth out", "findsharp: synth: --tuning PATH is needed"},
      {"check-tuning --json", "findsharp: check-tuning: FILE is required"},
  };
  for (const UsageCase& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.out << run.err;
    // rfind with position 0 can match at the start alone: it returns 0 when stderr begins with the
    // message and npos otherwise.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("--help shows the usage"), std::string::npos) << c.arguments;
    // The search starts at index 1 to step over the prefix of the first message; a further
    // "findsharp: " would mean that a second message was printed.
    EXPECT_EQ(run.err.find("findsharp: ", 1), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

// Asked for JSON, a command that fails still prints its document, with
// the error and every member of the command null.
TEST(CommandLineTest, ErrorsGiveAJsonDocumentWhenAskedFor) {
  // The kind tells a wrong command line ("usage") from a file that cannot be used ("input"). The
  // messages carry no "findsharp: " prefix, unlike those on stderr.
  const struct {
    const char* arguments;
    const char* kind;
    const char* message;
  } cases[] = {
      {"select --json --frob burst", "usage", "select: unknown option --frob"},
      {"score --json --frame x burst", "usage", "score: --frame expects a whole number"},
      {"check-tuning --json /nonexistent/t.xml", "input",
       "/nonexistent/t.xml: the library cannot load it: cannot open: missing"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    // ordered_json keeps the members in the order printed, which the loop below relies on; the
    // plain json type sorts them by key. Text that is not JSON, such as an empty stdout, makes
    // parse throw and fails the test.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(document["schema"], 1);
    EXPECT_EQ(document["error"]["kind"], c.kind) << c.arguments;
    EXPECT_EQ(document["error"]["message"].get<std::string>().rfind(c.message, 0), 0u)
        << document["error"]["message"];
    size_t members = 0;
    bool afterError = false;
    for (const auto& member : document.items()) {
      if (afterError) {
        EXPECT_TRUE(member.value().is_null()) << c.arguments << ": " << member.key();
        ++members;
      }
      // The flag is set after the check, so "error" itself is not expected to be null. With
      // members schema, error, a, b the loop skips the first two and counts a and b.
      afterError = afterError || member.key() == "error";
    }
    // Without this an error placed last would pass, as the loop would have checked no member.
    EXPECT_GT(members, 0u) << c.arguments;
  }
  // Without --json, stdout stays empty.
  EXPECT_TRUE(RunTool("select --frob burst").out.empty());
}

// Signed values, "--name=value" and numbers that the C locale reads; the
// synthetic burst is written, so the values were taken.
TEST(CommandLineTest, NumbersTakeSignsAndBothSpellings) {
  test::ScratchFolder folder;
  // -5000 stands as a word of its own and must be read as the value, not as an unknown option. The
  // other spellings are a negative fraction after "=", a plus sign, a fraction without a leading
  // zero, and an exponent (4e2 is 400).
  const ToolRun run = RunTool("synth '" + folder.path() +
                              "/burst' --tuning t.xml --request-offset-us -5000 "
                              "--gyro-offset-us=-3.5 --frames +3 --ois-compensation .5 "
                              "--gyro-hz 4e2");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("3 frames"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace findsharp::tool
