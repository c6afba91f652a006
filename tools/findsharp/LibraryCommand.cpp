/*
 * Carries the steps that the library-driven subcommands have in common, from option parsing to the
 * text of a calibration. A command registers its options here, then loads the burst with any
 * --tuning override, checks the exports it needs and starts the library. StartLibrary has to come
 * before the first library call of the process. The remaining functions turn calibrations and
 * tuning matches into JSON or text.
 */
#include "LibraryCommand.h"

#include <cstdio>
#include <filesystem>

#include "BurstManifest.h"
#include "InputError.h"
#include "LibraryLog.h"
#include "SampleCsv.h"

namespace findsharp::tool {

// CLI11 writes through this pointer while it parses, after this function has returned, so the
// options must outlive the parse.
void AddLibraryOptions(CLI::App& command, LibraryCommandOptions* options) {
  command.add_option_function<std::string>(
      "--tuning", [options](const std::string& path) { options->tuning = path; },
      "use this tuning file instead of the one the manifest names");
  command.add_flag("--json", options->json, "print the result as JSON");
  command.add_flag("--quiet", options->quiet, "do not pass the library's log lines on to stderr");
  command.add_flag("--debug-log", options->switches.debugLog,
                   "switch the library's debug log on for this run");
  command.add_flag("--dump", options->switches.dumpFile,
                   "switch the library's dump files on for this run");
  command.add_flag("--systrace", options->switches.systrace,
                   "switch the library's trace sections on for this run");
  command.add_flag("--bypass", options->switches.bypass,
                   "switch the library's bypass on: it creates no handle");
}

Burst LoadBurst(const std::string& manifest, const LibraryCommandOptions& options, bool loadRaw) {
  ManifestOptions manifestOptions;
  manifestOptions.loadRaw = loadRaw;
  // A burst's folder stands for the manifest that synth writes into it.
  std::error_code ignored;
  // With the error code overload, a path that can't be examined counts as no directory and goes to
  // ReadBurstManifest unchanged instead of throwing here.
  const std::string path = std::filesystem::is_directory(manifest, ignored)
                               ? (std::filesystem::path(manifest) / kDefaultManifestName).string()
                               : manifest;
  Burst burst = ReadBurstManifest(path, manifestOptions);
  // The override replaces tuningPath after the manifest is read, so the manifest is still parsed
  // in full.
  if (options.tuning) {
    if (options.tuning->size() > kMaxTuningPathLength) {
      throw UsageError(
          "--tuning: the library loads tuning files by paths of at most 255 "
          "characters");
    }
    burst.tuningPath = *options.tuning;
  }
  return burst;
}

void StartLibrary(const LibraryCommandOptions& options) {
  SetSwitchProperties(options.switches);
  LogOptions logOptions;
  logOptions.quiet = options.quiet;
  InstallLibraryLogger(logOptions);
}

// Callers pass the result of a null test on the entry point, which turns a missing function into
// an input error before it is called.
void RequireExport(bool exported, const char* function, const std::string& neededFor) {
  if (exported) return;
  const std::string& library = LibraryFunctions().libraryPath;
  throw InputError(library.empty() ? "libfindsharpframe.so" : library, 0, "",
                   std::string("does not export ") + function + ", which " + neededFor + " needs");
}

// Widening a float to double is exact, so 0.1f is written as 0.10000000149011612.
OrderedJson FloatJson(float value) { return static_cast<double>(value); }

OrderedJson CalibrationJson(const FindSharpAlgoInfo& calibration) {
  return {{"mGainX", FloatJson(calibration.mGainX)},
          {"mGainY", FloatJson(calibration.mGainY)},
          {"oisOffsetUs", FloatJson(calibration.oisOffsetUs)},
          {"gyroOffsetUs", FloatJson(calibration.gyroOffsetUs)},
          {"focalLength", FloatJson(calibration.focalLength)},
          {"offsetH", calibration.offsetH},
          {"offsetW", calibration.offsetW},
          {"oisflag", calibration.oisflag}};
}

std::string CalibrationText(const FindSharpAlgoInfo& calibration) {
  return "mGainX " + FloatText(calibration.mGainX) + ", mGainY " + FloatText(calibration.mGainY) +
         ", oisOffsetUs " + FloatText(calibration.oisOffsetUs) + ", gyroOffsetUs " +
         FloatText(calibration.gyroOffsetUs) + ", focalLength " +
         FloatText(calibration.focalLength) + ", offsetH " + std::to_string(calibration.offsetH) +
         ", offsetW " + std::to_string(calibration.offsetW) + ", oisflag " +
         std::to_string(calibration.oisflag);
}

// The test is for presence, not value: entry 0 gives "param0".
std::string EntryName(const CameraMatch& match) {
  return match.entry ? "param" + std::to_string(*match.entry) : "defaults";
}

}  // namespace findsharp::tool
