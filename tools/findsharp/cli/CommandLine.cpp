// SPDX-License-Identifier: Apache-2.0
#include "cli/CommandLine.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "cli/Commands.h"
#include "image/ImageWork.h"
#include "replay/LibraryApi.h"
#include "replay/LibraryLog.h"
#include "report/JsonReport.h"

namespace findsharp::tool {
namespace {

// Turns argv into one exit code: the CLI11 parser is built, the arguments are parsed, and the
// chosen subcommand's work runs afterwards. Parse and run meet in one static function object: a
// subcommand's callback merely stores its action there, and RunCommandLine takes it out and calls
// it. Failures of either step go through ReportError, which writes to stderr and, for a command
// with a JSON skeleton and --json, a document to stdout. The library's log is committed after the
// action, whether it succeeded or threw.
constexpr char kFooter[] =
    "\nExit status: 0 a frame was chosen (or scored, or the file read), 1 none was,\n"
    "2 usage or input error. `findsharp help COMMAND` or `findsharp COMMAND --help`\n"
    "lists a command's options.";

// The slot outlives any one CLI::App, so RunCommandLine empties it before each parse.
std::function<int()>& PendingAction() {
  static std::function<int()> action;
  return action;
}

// The innermost subcommand that the command line named, or the app itself.
const CLI::App* SelectedCommand(const CLI::App& app) {
  // get_subcommands() without a filter lists the subcommands met in the parse, so this also works
  // after a parse that failed halfway.
  const CLI::App* command = &app;
  while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
  return command;
}

std::string CommandPrefix(const CLI::App& app) {
  const CLI::App* command = SelectedCommand(app);
  return command == &app ? std::string() : command->get_name() + ": ";
}

std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* command = SelectedCommand(app);
  // CLI11 keeps unmatched arguments with the command that was reading them, hence remaining() on
  // the selected command. The first one is named, as an option if it starts with '-' and is longer
  // than that: "-x" gives "unknown option -x", a lone "-" gives "unexpected argument '-'".
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<std::string> extras = command->remaining();
    if (!extras.empty()) {
      const std::string& first = extras.front();
      return first.size() > 1 && first[0] == '-' ? "unknown option " + first
                                                 : "unexpected argument '" + first + "'";
    }
  }
  // A mistyped command arrives as RequiredError, because CLI11 checks for the required subcommand
  // before it checks for leftovers. The leftovers are therefore looked at first: "findsharp selct"
  // gives "unknown command 'selct'", and only a line without any gives "a command is needed".
  if (command == &app) {
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
      const std::string& first = extras.front();
      return first.size() > 1 && first[0] == '-' ? "unknown option " + first
                                                 : "unknown command '" + first + "'";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return "a command is needed";
  }
  return error.what();
}

// The version in the loaded library's file name: libfindsharpframe.so.MAJOR
// links to libfindsharpframe.so.MAJOR.MINOR.PATCH. Empty when the file's
// name carries no version.
std::string LoadedLibraryVersion(const std::string& library) {
  // With an error_code, canonical() returns an empty path instead of throwing, so a file that
  // cannot be resolved ends in the empty result below.
  std::error_code error;
  const std::string file = std::filesystem::canonical(library, error).filename().string();
  const std::string stem = "libfindsharpframe.so.";
  if (error || file.compare(0, stem.size(), stem) != 0) return "";
  return file.substr(stem.size());
}

// Handed to CLI11 as a function, so the library is asked for its path only when --version is
// given.
std::string VersionText() {
  const std::string& library = LibraryFunctions().libraryPath;
  const std::string loaded = library.empty() ? "" : LoadedLibraryVersion(library);
  return std::string("findsharp ") + ToolVersion() + "\nlibfindsharpframe " + LibraryVersion() +
         " (built with; loaded from " + (library.empty() ? "an unknown file" : library) +
         (loaded.empty() ? "" : ", version " + loaded) + ")";
}

// Whether the command line asks the command for JSON.
bool AsksForJson(int argc, const char* const* argv) {
  // Reads the raw arguments because a failed parse may not have reached the flag. The scan starts
  // at 2, past the program and the subcommand's name.
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--json") return true;
  }
  return false;
}

// The error on stderr and, when the command prints JSON and was asked to,
// its document with the error on stdout.
void ReportError(const CLI::App& app, bool json, const std::string& text, const std::string& kind,
                 const std::string& file = "", int line = 0, const std::string& field = "") {
  std::fprintf(stderr, "%s", text.c_str());
  const CLI::App* command = SelectedCommand(app);
  const std::function<OrderedJson()>* skeleton = JsonSkeletonOf(*command);
  if (!json || skeleton == nullptr) return;
  // The document gets the first line only, without the "findsharp: " prefix of 11 characters:
  // "findsharp: select: unknown option -x" followed by the usage hint becomes "select: unknown
  // option -x".
  std::string message = text.substr(0, text.find('\n'));
  if (message.compare(0, 11, "findsharp: ") == 0) message = message.substr(11);
  OrderedJson document = JsonDocumentOf(command->get_name(), (*skeleton)());
  document["error"] = ErrorJson(kind, message, file, line, field);
  try {
    PrintJson(document);
  } catch (const OutputError&) {
    // stdout itself failed: the text on stderr stands, and the check at
    // exit names the cause.
  }
}

}  // namespace

// A command has a single footer and setting it replaces the inherited one, so the exit status text
// is appended again here.
void SetCommandDetails(CLI::App& command, const std::string& details) {
  command.footer("\n" + details + "\n" + kFooter);
}

// CLI11 calls the callback inside parse(). Storing the action instead of running it keeps the
// command's own exceptions out of the parse error handlers.
void SetCommandAction(CLI::App& command, std::function<int()> action) {
  command.callback([action = std::move(action)] { PendingAction() = action; });
}

// The target stays empty when the option is absent, which tells "not given" from an empty text. It
// is a raw pointer, so its owner must live until the parse is over.
void AddText(CLI::App& command, const std::string& name, std::optional<std::string>* target,
             const std::string& help, const std::string& typeName) {
  command
      .add_option_function<std::string>(
          name, [target](const std::string& text) { *target = text; }, help)
      ->type_name(typeName);
}

void AddHelpCommand(CLI::App& app) {
  auto topic = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("help", "this text, or a command's options");
  command->add_option("COMMAND", *topic, "the command to describe");
  CLI::App* root = &app;
  SetCommandAction(*command, [root, topic] {
    if (topic->empty()) {
      std::fputs(root->help().c_str(), stdout);
      return 0;
    }
    // The empty filter selects every registered subcommand, not just the parsed ones.
    for (const CLI::App* sub : root->get_subcommands({})) {
      if (sub->get_name() == *topic) {
        std::fputs(sub->help(root->get_name()).c_str(), stdout);
        return 0;
      }
    }
    throw UsageError("help: no command '" + *topic + "'");
  });
}

std::unique_ptr<CLI::App> BuildCommandLine() {
  // Skeletons are held outside the app, so those of an earlier build are dropped before the
  // commands register theirs.
  ForgetJsonSkeletons();
  auto app = std::make_unique<CLI::App>(
      "The library's frame choice on a desktop, on recorded or synthetic bursts.", "findsharp");
  app->set_version_flag("--version", &VersionText, "the tool's and the library's versions");
  app->require_subcommand(1);
  // Set before the commands are added, since a CLI11 subcommand copies its parent's footer when
  // created; help, which sets no details, gets its exit status text this way.
  app->footer(kFooter);
  AddSelectCommand(*app);
  AddScoreCommand(*app);
  AddCheckTuningCommand(*app);
  AddSynthCommand(*app);
  AddCompareCommand(*app);
  AddSummarizeCommand(*app);
  AddEvaluateCommand(*app);
  AddPreviewCommand(*app);
  AddImportCommand(*app);
  AddExportCommand(*app);
  AddCalibrateCommand(*app);
  AddHelpCommand(*app);
  return app;
}

int RunCommandLine(int argc, const char* const* argv) {
  PendingAction() = nullptr;
  RememberCommandLine(argc, argv);
  std::unique_ptr<CLI::App> app;
  try {
    app = BuildCommandLine();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "findsharp: %s\n", error.what());
    return 2;
  }
  if (argc < 2) {
    std::fputs(app->help().c_str(), stderr);
    return 2;
  }
  try {
    // CLI::Success derives from CLI::ParseError, so its handler has to come first; otherwise
    // --help would be reported as a usage error.
    app->parse(argc, argv);
  } catch (const CLI::Success& success) {
    // --help, -h and --version: printed on stdout.
    return app->exit(success) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& error) {
    const std::string prefix = CommandPrefix(*app);
    const CLI::App* command = SelectedCommand(*app);
    ReportError(*app, AsksForJson(argc, argv),
                "findsharp: " + prefix + ParseErrorText(*app, error) + "\n(findsharp " +
                    (command == app.get() ? "" : command->get_name() + " ") +
                    "--help shows the usage)\n",
                "usage");
    return 2;
  }
  const std::function<int()> action = PendingAction();
  if (!action) return 2;
  const CLI::App* command = SelectedCommand(*app);
  const bool json = AsksForJson(argc, argv);
  // The log file is finished whatever the command's outcome: it holds the
  // lines that explain a failure too.
  const auto finishLog = [&](bool asJson) {
    try {
      CommitLibraryLog();
      return true;
    } catch (const OutputError& error) {
      ReportError(*app, asJson, std::string("findsharp: --log: ") + error.what() + "\n", "output",
                  error.path());
      return false;
    }
  };
  try {
    const int code = action();
    // The action's code counts only if the log could be finished; a log failure turns even a 0
    // into 2.
    return finishLog(json) ? code : 2;
  } catch (const UsageError& error) {
    ReportError(*app, json,
                std::string("findsharp: ") + error.what() + "\n(findsharp " + command->get_name() +
                    " --help shows the usage)\n",
                "usage");
  } catch (const InputError& error) {
    ReportError(*app, json, std::string("findsharp: ") + error.what() + "\n", "input", error.file(),
                error.line(), error.field());
  } catch (const OutputError& error) {
    if (error.path() == kStandardOutputName) StandardOutputFailureReported();
    ReportError(*app, json, std::string("findsharp: ") + error.what() + "\n", "output",
                error.path());
  } catch (const std::bad_alloc&) {
    ReportError(*app, json, "findsharp: out of memory\n", "internal");
  } catch (const std::exception& error) {
    ReportError(*app, json, std::string("findsharp: ") + error.what() + "\n", "internal");
  }
  // The failure has already been reported, with its JSON document if one was asked for, so a log
  // failure here adds only a line on stderr.
  finishLog(false);
  return 2;
}

}  // namespace findsharp::tool
