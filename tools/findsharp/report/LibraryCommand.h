// SPDX-License-Identifier: Apache-2.0
// What select and score share: their options, loading the burst, switching
// the library's debug switches on before its first call, the warnings that
// --strict turns into exit 2, the dump files of --dump, and the members of
// their JSON documents.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "burst/Burst.h"
#include "burst/TuningFile.h"
#include "replay/LibraryApi.h"
#include "replay/SwitchProperties.h"
#include "report/FrameReport.h"
#include "report/JsonReport.h"

namespace findsharp::tool {

struct LibraryCommandOptions {
  bool json = false;
  bool quiet = false;
  bool strict = false;  // warnings end in exit 2
  SwitchRequest switches;
  std::optional<std::string> tuning;   // replaces the manifest's tuning file
  std::optional<std::string> logFile;  // the library's log goes there instead of stderr
};

// --tuning, --json, --quiet, --strict and the debug switches, with their help
// texts.
void AddLibraryOptions(CLI::App& command, LibraryCommandOptions* options);

// The manifest, with the tuning file of --tuning when given; RAW frames stay
// in their files.
Burst LoadBurst(const std::string& manifest, const LibraryCommandOptions& options);

// Something that makes a result doubtful without making it wrong; printed
// on stderr, listed in JSON, and an exit 2 under --strict.
struct Warning {
  std::string kind;  // "defaults", "coverage", "dump", ...
  std::optional<int> frameNo;
  std::string message;
};

// One warning per camera that no tuning entry matches: the library then
// uses its default calibration.
std::vector<Warning> DefaultsWarnings(const Burst& burst, const std::vector<FrameReport>& frames);

// One warning per frame whose score rests on partial sample coverage, and
// per frame whose score the tool's own run of it does not reproduce.
std::vector<Warning> CoverageWarnings(const std::vector<FrameReport>& frames);

// Sets the switch properties and installs the log observer; before the
// first library call of the process. With logFile the library's lines go
// to that file (UsageError when it cannot be opened); with silent and no
// logFile they go nowhere. Creates the dump folder for --dump
// and says on stderr what --systrace does on this host.
void StartLibrary(const LibraryCommandOptions& options, bool silent = false);

// After the library's calls with --dump: the files written into the dump
// folder since `since`, or why there are none.
struct DumpReport {
  std::string folder;
  std::vector<std::string> files;  // "inputRaw0.raw (1234 bytes)"
  std::string nothingBecause;      // empty when files were written
};
std::optional<DumpReport> ReportDumps(const LibraryCommandOptions& options, bool eyeOpenPass,
                                      bool detectorReady, std::time_t since);
void PrintDumpReport(const DumpReport& report);
OrderedJson DumpJson(const std::optional<DumpReport>& report);

// Prints each warning on stderr.
void PrintWarnings(const std::vector<Warning>& warnings);
OrderedJson WarningsJson(const std::vector<Warning>& warnings);
// The exit code after the warnings: `code`, or 2 under --strict when there
// is any (with a message saying so).
int StrictExitCode(const LibraryCommandOptions& options, const std::vector<Warning>& warnings,
                   int code);

// InputError naming the library file when it lacks the function.
void RequireExport(bool exported, const char* function, const std::string& neededFor);

std::string CalibrationText(const FindSharpAlgoInfo& calibration);
// "param3", or "defaults" when no entry matches.
std::string EntryName(const CameraMatch& match);

// The members of select's and score's documents, all null.
OrderedJson BurstReportSkeleton();

}  // namespace findsharp::tool
