// What select and score share: their options, loading the burst, switching
// the library's debug switches on before its first call, and showing a
// calibration.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "Burst.h"
#include "LibraryApi.h"
#include "SwitchProperties.h"
#include "TuningFile.h"

namespace findsharp::tool {

struct LibraryCommandOptions {
  bool json = false;
  bool quiet = false;
  SwitchRequest switches;
  std::optional<std::string> tuning;  // replaces the manifest's tuning file
};

// --tuning, --json, --quiet and the debug switches, with their help texts.
void AddLibraryOptions(CLI::App& command, LibraryCommandOptions* options);

// The manifest, with the tuning file of --tuning when given.
Burst LoadBurst(const std::string& manifest, const LibraryCommandOptions& options, bool loadRaw);

// Sets the switch properties and installs the log observer; before the
// first library call of the process.
void StartLibrary(const LibraryCommandOptions& options);

// InputError naming the library file when it lacks the function.
void RequireExport(bool exported, const char* function, const std::string& neededFor);

using OrderedJson = nlohmann::ordered_json;
OrderedJson CalibrationJson(const FindSharpAlgoInfo& calibration);
std::string CalibrationText(const FindSharpAlgoInfo& calibration);
// "param3", or "defaults" when no entry matches.
std::string EntryName(const CameraMatch& match);
// A float as JSON, exactly: reading it back as a double and rounding to float
// gives the same bits.
OrderedJson FloatJson(float value);

}  // namespace findsharp::tool
