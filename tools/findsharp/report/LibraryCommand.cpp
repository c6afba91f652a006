// SPDX-License-Identifier: Apache-2.0
#include "report/LibraryCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "replay/LibraryLog.h"

namespace findsharp::tool {
namespace {

// Where the library writes its dump files: fixed when the library is built.
constexpr char kDumpFolder[] = FINDSHARP_DUMP_DIR;

// Holds what the commands that run the library have in common, from their options to their exit
// code. AddLibraryOptions ties the command line to one options struct, which the later steps read.
// LoadBurst reads the input, StartLibrary sets the switches and the logger before the library does
// its work, and ReportDumps looks at the dump folder afterwards. The warnings gathered from the
// frame reports go to stderr, into the JSON and into StrictExitCode, which can turn a finished run
// into exit 2.
std::string CameraText(const BurstFrame& frame) {
  const ImageInfo& info = frame.imageInfo;
  return "deviceType " + FloatText(info.deviceType) + ", frontFlag " + FloatText(info.frontFlag) +
         ", cameraID " + FloatText(info.cameraID) + ", device " +
         (frame.deviceName ? "'" + *frame.deviceName + "'" : std::string("none"));
}

// Accepts a known prefix, at least one digit and the matching suffix, so that other files in the
// folder are not listed. "inputRaw12.raw" passes; "inputRaw1a.raw" does not, nor does
// "inputRaw.raw", whose 12 characters are all prefix and suffix.
bool IsDumpName(const std::string& name) {
  const auto numbered = [&](const char* prefix, const char* suffix) {
    const size_t p = std::strlen(prefix);
    const size_t s = std::strlen(suffix);
    // The length is tested first: it keeps the subtraction for the suffix from wrapping below zero
    // on a short name.
    if (name.size() <= p + s || name.compare(0, p, prefix) != 0 ||
        name.compare(name.size() - s, s, suffix) != 0) {
      return false;
    }
    for (size_t i = p; i < name.size() - s; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
  };
  return numbered("inputRaw", ".raw") || numbered("faceRectCrop_", ".gray");
}

}  // namespace

// The callbacks and flags write through the options pointer while the command line is parsed, so
// the struct must outlive the command's parsing. A tuning or log path that is not given stays
// unset, which later code tests for.
void AddLibraryOptions(CLI::App& command, LibraryCommandOptions* options) {
  command
      .add_option_function<std::string>(
          "--tuning", [options](const std::string& path) { options->tuning = path; },
          "use this tuning file instead of the one the manifest names")
      ->type_name("FILE");
  command.add_flag("--json", options->json, "print the result as JSON (docs/json-schema.md)");
  command.add_flag("--quiet", options->quiet, "do not pass the library's log lines on to stderr");
  command
      .add_option_function<std::string>(
          "--log", [options](const std::string& path) { options->logFile = path; },
          "write the library's log lines to this file instead of stderr (with many bursts "
          "each line starts with its burst; without --log they go nowhere then)")
      ->type_name("FILE");
  command.add_flag("--strict", options->strict,
                   "exit 2 when there is any warning (partial sample coverage, no tuning entry "
                   "for the camera, ...)");
  command.add_flag("--debug-log", options->switches.debugLog,
                   "switch the library's debug log on for this run");
  command.add_flag("--dump", options->switches.dumpFile,
                   "switch the library's dump files on for this run (the folder is created "
                   "when missing; the tool lists what was written)");
  command.add_flag("--systrace", options->switches.systrace,
                   "switch the library's trace sections on for this run");
  command.add_flag("--bypass", options->switches.bypass,
                   "switch the library's bypass on: it creates no handle");
}

Burst LoadBurst(const std::string& manifest, const LibraryCommandOptions& options) {
  // A burst's folder stands for the manifest that synth writes into it.
  std::error_code ignored;
  // With an error code passed in, a path that does not exist is simply no folder and does not
  // throw here. It goes on unchanged to ReadBurstManifest.
  const std::string path = std::filesystem::is_directory(manifest, ignored)
                               ? (std::filesystem::path(manifest) / kDefaultManifestName).string()
                               : manifest;
  Burst burst = ReadBurstManifest(path);
  // The option is applied after the manifest is read, so it wins over the tuning file named there.
  // The length is checked here so that a path too long for the library is refused as a usage error
  // before any frame is run.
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

// Pairs reports and frames by position, so both lists must be in the same order. If one is
// shorter, the surplus of the other is passed over.
std::vector<Warning> DefaultsWarnings(const Burst& burst, const std::vector<FrameReport>& frames) {
  std::vector<Warning> warnings;
  std::set<std::string> cameras;
  for (size_t i = 0; i < frames.size() && i < burst.frames.size(); ++i) {
    if (frames[i].entry.entry) continue;
    const std::string camera = CameraText(burst.frames[i]);
    // Each distinct camera is reported once, under the first frame that has it: ten frames from
    // one unmatched camera give one warning, not ten.
    if (!cameras.insert(camera).second) continue;
    warnings.push_back({"defaults", frames[i].frameNo,
                        "no entry of " + burst.tuningPath + " matches the camera of frame " +
                            std::to_string(frames[i].frameNo) + " (" + camera +
                            "): the library uses its default calibration (findsharp check-tuning " +
                            burst.tuningPath + " shows every entry and what is wrong with it)"});
  }
  return warnings;
}

// A frame can give two warnings, one for partial coverage and one for a score that differs from
// the library's. Frames without coverage give none.
std::vector<Warning> CoverageWarnings(const std::vector<FrameReport>& frames) {
  std::vector<Warning> warnings;
  for (const FrameReport& frame : frames) {
    if (!frame.coverage) continue;
    const std::string partial = CoverageWarning(frame.frameNo, *frame.coverage);
    if (!partial.empty()) warnings.push_back({"coverage", frame.frameNo, partial});
    // The scores are compared exactly, without a tolerance, because both are meant to come from
    // the same computation. Frames that were not scored are left out, since their motion is only
    // the initial 0.
    if (frame.scored && frame.coverage->score && *frame.coverage->score != frame.motion) {
      warnings.push_back(
          {"coverage", frame.frameNo,
           "frame " + std::to_string(frame.frameNo) + ": the tool's run of the score gives " +
               PixelText(*frame.coverage->score) + " px, the library's " + PixelText(frame.motion) +
               " px: the coverage shown may not be what the library saw"});
    }
  }
  return warnings;
}

// The folder is prepared before the switches are set, so it is there when dumping is turned on.
// Passing silent quiets the logger just as --quiet does, but the notes printed here still appear.
void StartLibrary(const LibraryCommandOptions& options, bool silent) {
  if (options.switches.dumpFile) {
    std::error_code error;
    const std::filesystem::path folder(kDumpFolder);
    if (!std::filesystem::exists(folder, error)) {
      // Only the owner may read what the library dumps: RAW frames and faces.
      if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
        std::fprintf(stderr, "findsharp: --dump: created the dump folder %s\n", kDumpFolder);
      } else {
        // A failure here is only reported and the run goes on. ReportDumps then finds no files and
        // gives a reason for that.
        std::fprintf(stderr, "findsharp: --dump: cannot create the dump folder %s: %s\n",
                     kDumpFolder, error.message().c_str());
      }
    }
  }
  if (options.switches.systrace) {
    std::fprintf(stderr,
                 "findsharp: --systrace: on this host the library's trace sections go to the "
                 "kernel's trace marker only while a trace collector (atrace, perfetto) has "
                 "the camera tag enabled; otherwise they go nowhere\n");
  }
  SetSwitchProperties(options.switches);
  LogOptions logOptions;
  logOptions.quiet = options.quiet || silent;
  if (options.logFile) {
    // Written until the command ends (CommitLibraryLog), under a temporary
    // name until then.
    static std::unique_ptr<OutputFile> log;
    // The logger gets a plain pointer that it uses after this function returns, so the file is
    // held in a static and not in a local variable.
    log = std::make_unique<OutputFile>(*options.logFile);
    logOptions.file = log.get();
  }
  InstallLibraryLogger(logOptions);
}

// An empty result means that dumps were not asked for. Otherwise the report holds either files or
// the reason why there are none, never both.
std::optional<DumpReport> ReportDumps(const LibraryCommandOptions& options, bool eyeOpenPass,
                                      bool detectorReady, std::time_t since) {
  if (!options.switches.dumpFile) return std::nullopt;
  DumpReport report;
  report.folder = kDumpFolder;
  std::error_code error;
  // With an error code passed in, a folder that is missing or cannot be read gives an empty loop
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(kDumpFolder, error)) {
    const std::string name = entry.path().filename().string();
    struct stat info {};
    // The tests run in this order because info is filled only when lstat succeeds. lstat does not
    // follow links, so a symbolic link is not a regular file here and is skipped. Files last
    // changed before since are left over from earlier runs; one changed in that same second still
    // counts.
    if (!IsDumpName(name) || lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_mtime < since) {
      continue;
    }
    report.files.push_back(name + " (" + std::to_string(info.st_size) + " bytes)");
  }
  // The folder is read in no particular order, so the names are sorted to give a stable list. The
  // sort is by text: "inputRaw10.raw" comes before "inputRaw2.raw".
  std::sort(report.files.begin(), report.files.end());
  if (!report.files.empty()) return report;
  // The causes are tested from the broadest down: a run without the eye-open pass is explained by
  // that alone, whether or not a detector is loaded. Only when both are in place is the reader
  // sent to the library's log.
  if (!eyeOpenPass) {
    report.nothingBecause =
        "only the eye-open pass writes dump files (its RAW frames and face crops), and this "
        "run used the first pass";
  } else if (!detectorReady) {
    report.nothingBecause =
        "nothing can be dumped: the eye-open pass dumps only the frames that it hands to the "
        "blink detector, and no detector is loaded";
  } else {
    report.nothingBecause =
        "the library wrote no dump file into " + report.folder + " (see its log for the reason)";
  }
  return report;
}

void PrintDumpReport(const DumpReport& report) {
  if (report.files.empty()) {
    std::printf("dumps   none: %s\n", report.nothingBecause.c_str());
    return;
  }
  std::printf("dumps   %zu files in %s:", report.files.size(), report.folder.c_str());
  for (const std::string& file : report.files) std::printf(" %s", file.c_str());
  std::printf("\n");
}

// Null means that --dump was not given. When it was given but nothing was written, the result is
// an object with an empty files list and the reason.
OrderedJson DumpJson(const std::optional<DumpReport>& report) {
  if (!report) return nullptr;
  return {{"folder", report->folder},
          {"files", report->files},
          {"nothingBecause",
           report->nothingBecause.empty() ? OrderedJson() : OrderedJson(report->nothingBecause)}};
}

// Warnings go to stderr, so they do not mix with a JSON document on stdout.
void PrintWarnings(const std::vector<Warning>& warnings) {
  for (const Warning& warning : warnings) {
    std::fprintf(stderr, "findsharp: warning: %s\n", warning.message.c_str());
  }
}

OrderedJson WarningsJson(const std::vector<Warning>& warnings) {
  // Starting from an explicit array makes a run without warnings print [] and not null.
  OrderedJson list = OrderedJson::array();
  for (const Warning& warning : warnings) {
    list.push_back({{"kind", warning.kind},
                    {"frameNo", warning.frameNo ? OrderedJson(*warning.frameNo) : OrderedJson()},
                    {"message", warning.message}});
  }
  return list;
}

// Without --strict, or without warnings, the code passes through unchanged. Otherwise 2 replaces
// it, whatever it was.
int StrictExitCode(const LibraryCommandOptions& options, const std::vector<Warning>& warnings,
                   int code) {
  if (!options.strict || warnings.empty()) return code;
  std::fprintf(stderr, "findsharp: --strict: %zu warning%s, exit 2\n", warnings.size(),
               warnings.size() == 1 ? "" : "s");
  return 2;
}

// Meant to be called before the function is used: a library that lacks it then ends in an input
// error naming both the function and what needs it. When the library's path is not known, its
// plain file name stands in.
void RequireExport(bool exported, const char* function, const std::string& neededFor) {
  if (exported) return;
  const std::string& library = LibraryFunctions().libraryPath;
  throw InputError(library.empty() ? "libfindsharpframe.so" : library, 0, "",
                   std::string("does not export ") + function + ", which " + neededFor + " needs");
}

std::string CalibrationText(const FindSharpAlgoInfo& calibration) {
  return "mGainX " + FloatText(calibration.mGainX) + ", mGainY " + FloatText(calibration.mGainY) +
         ", oisOffsetUs " + FloatText(calibration.oisOffsetUs) + ", gyroOffsetUs " +
         FloatText(calibration.gyroOffsetUs) + ", focalLength " +
         FloatText(calibration.focalLength) + ", offsetH " + std::to_string(calibration.offsetH) +
         ", offsetW " + std::to_string(calibration.offsetW) + ", oisflag " +
         std::to_string(calibration.oisflag);
}

// The test is whether an entry is present, not its number, so entry 0 gives "param0" and only a
// camera without a match gives "defaults".
std::string EntryName(const CameraMatch& match) {
  return match.entry ? "param" + std::to_string(*match.entry) : "defaults";
}

// The names appear in the printed document in this order. A member added to the normal report has
// to be added here too, or it would be absent from the document printed on an error.
OrderedJson BurstReportSkeleton() {
  OrderedJson members = OrderedJson::object();
  for (const char* name :
       {"burst", "tuning", "pass", "lamda", "lamdaFromFile", "handleCreated", "detectorReady",
        "detectorLibrary", "frames", "explain", "result", "chosenFrame", "dumps", "warnings"}) {
    members[name] = nullptr;
  }
  return members;
}

}  // namespace findsharp::tool
