// findsharp score BURST [--frame N]: the second pass for one frame (or each
// frame): the calibration in effect and the angular velocity.
#include <cstdio>
#include <iostream>

#include "BurstReplay.h"
#include "Commands.h"
#include "InputError.h"
#include "LibraryCommand.h"
#include "SampleCsv.h"

namespace findsharp::tool {

namespace {

struct ScoreOptions {
  LibraryCommandOptions library;
  std::optional<long long> frameNo;
  std::string manifest;
};

int RunScore(const ScoreOptions& scoreOptions) {
  const LibraryCommandOptions& options = scoreOptions.library;
  const std::optional<long long>& frameNo = scoreOptions.frameNo;
  const std::string& manifest = scoreOptions.manifest;

  // The second pass reads no RAW data.
  const Burst burst = LoadBurst(manifest, options, false);
  std::vector<size_t> chosen;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    if (!frameNo || burst.frames[i].imageInfo.frameNo == *frameNo) chosen.push_back(i);
  }
  if (chosen.empty()) {
    throw UsageError("score: " + manifest + " has no frame with frameNo " +
                     std::to_string(*frameNo));
  }
  const TuningFile tuning(burst.tuningPath);
  const LibraryEntryPoints& functions = LibraryFunctions();
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond", "score");

  StartLibrary(options);
  LibraryHandle handle(false);
  bool allScored = handle.get() != nullptr;
  OrderedJson frames = OrderedJson::array();
  for (size_t index : chosen) {
    const BurstFrame& frame = burst.frames[index];
    const FrameOutcome outcome = ScoreFrame(handle.get(), burst, index, functions);
    const bool scored = handle.get() != nullptr && outcome.secondPassResult == 0;
    allScored = allScored && scored;
    const CameraMatch entry =
        tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    if (options.json) {
      OrderedJson report = OrderedJson::object();
      report["frameNo"] = frame.imageInfo.frameNo;
      report["result"] = outcome.secondPassResult;
      report["tuningEntry"] = entry.entry ? OrderedJson(*entry.entry) : OrderedJson();
      report["calibration"] = scored ? CalibrationJson(outcome.secondPass.algoInfo) : OrderedJson();
      report["angularVelocity"] =
          scored ? FloatJson(outcome.secondPass.angularVelocity) : OrderedJson();
      frames.push_back(report);
      continue;
    }
    std::printf("frameNo %d (%s line %d)\n", frame.imageInfo.frameNo, manifest.c_str(),
                frame.manifestLine);
    if (handle.get() == nullptr) {
      std::printf("  not scored: the library created no handle (bypass switch on?)\n");
    } else if (!scored) {
      std::printf(
          "  not scored: the second pass returned %d (the frame's input check or the "
          "tuning file failed)\n",
          outcome.secondPassResult);
    } else {
      std::printf("  tuning entry      %s of %s\n", EntryName(entry).c_str(),
                  burst.tuningPath.c_str());
      std::printf("  calibration       %s\n", CalibrationText(outcome.secondPass.algoInfo).c_str());
      std::printf("  angular velocity  %s px\n",
                  FloatText(outcome.secondPass.angularVelocity).c_str());
    }
  }
  if (options.json) {
    OrderedJson report = OrderedJson::object();
    report["burst"] = burst.manifestPath;
    report["tuning"] = burst.tuningPath;
    report["handleCreated"] = handle.get() != nullptr;
    report["frames"] = frames;
    std::cout << report.dump(2) << '\n';
  }
  std::fflush(stdout);
  return allScored ? 0 : 1;
}

}  // namespace

void AddScoreCommand(CLI::App& app) {
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* command = app.add_subcommand(
      "score", "the second pass per frame: the calibration in effect and the angular velocity");
  SetCommandDetails(
      *command,
      "Runs the second pass for each frame (or the one of --frame): the calibration\n"
      "in effect and the angular velocity. Exit 0 when every frame was scored, 1 when\n"
      "one was not.");
  command->add_option("BURST", options->manifest, "the burst's folder or its manifest")->required();
  AddLibraryOptions(*command, &options->library);
  AddInteger(*command, "--frame", &options->frameNo, INT32_MIN, INT32_MAX,
             "score only the frame with this frameNo");
  SetCommandAction(*command, [options] { return RunScore(*options); });
}

}  // namespace findsharp::tool
