// findsharp select BURST: the burst through the first pass (or the eye-open
// pass when its frames carry RAW data and faces), one row per frame and the
// chosen frame.
#include <cstdio>
#include <iostream>

#include "BurstReplay.h"
#include "Commands.h"
#include "InputError.h"
#include "LibraryCommand.h"
#include "SampleCsv.h"

namespace findsharp::tool {
namespace {

// The ranking's limits: scores at or below the floor never count, scores
// below the sharpness limit are always eligible.
constexpr float kScoreFloor = 1.1920929e-07f;
constexpr float kSharpEnough = 3.0f;

// One line of the table and one element of the JSON frames. RunSelect fills in everything but
// eligible, which MarkEligible sets once all rows exist, as it depends on the best score among
// them.
struct FrameRow {
  int frameNo = 0;
  int64_t shutterLag = 0;
  bool ranked = false;  // the library recorded the frame for the choice
  bool scored = false;  // its second pass succeeded
  float motion = 0.0f;
  std::optional<int> openEyes;
  bool eligible = false;
  CameraMatch entry;
  // Points into the ReplayOutcome, which must outlive the rows.
  const FrameOutcome* outcome = nullptr;
};

// Which frames the choice could take: those within lamda of the best score
// of the ranked frames, or sharp enough on their own. This restates the
// ranking only to show it; the chosen frame is the library's answer.
void MarkEligible(std::vector<FrameRow>* rows, float lamda) {
  // Start value above the scores expected. If no row qualifies it stays, but then no row becomes
  // eligible either, since the second loop repeats the ranked, scored and floor tests.
  float best = 999999.0f;
  for (const FrameRow& row : *rows) {
    if (row.ranked && row.scored && row.motion > kScoreFloor && row.motion < best) {
      best = row.motion;
    }
  }
  // With lamda 1.2 and scores 4.0, 4.5 and 6.0, best is 4.0 and the threshold 4.8, so the first
  // two are eligible. With 2.0, 2.9 and 5.0 the threshold is 2.4, yet 2.9 is eligible too because
  // it lies below kSharpEnough.
  const float threshold = static_cast<float>(lamda * best);
  for (FrameRow& row : *rows) {
    row.eligible = row.ranked && row.scored && row.motion > kScoreFloor &&
                   (row.motion <= threshold || row.motion < kSharpEnough);
  }
}

// A recorded count of zero prints as "0"; the dash is kept for a frame without a count.
std::string Cell(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

// Prints the burst, the tuning and one row per frame; RunSelect adds the closing line about the
// choice. The widths in the heading's format match those of the rows, so change both together.
void PrintTable(const Burst& burst, const ReplayOutcome& outcome, const TuningFile& tuning,
                const std::vector<FrameRow>& rows, const std::string& pathName) {
  std::printf("burst   %s: %zu frames, %s\n", burst.manifestPath.c_str(), burst.frames.size(),
              pathName.c_str());
  std::printf("tuning  %s, lamda %s%s\n", burst.tuningPath.c_str(),
              FloatText(tuning.lamda()).c_str(),
              tuning.lamdaFromFile() ? "" : " (default: the file gives none)");
  if (outcome.pass == Pass::kEyeOpen) {
    std::printf("blink detector %s\n",
                outcome.detectorReady ? "ready" : "not available: every frame counts 0 open eyes");
  }
  std::printf("\n%8s %12s %11s %10s %-10s %s\n", "frameNo", "shutter lag", "motion px", "open eyes",
              "eligible", "tuning entry");
  for (const FrameRow& row : rows) {
    // snprintf cuts off a number too long for the buffer instead of writing past its end.
    char motion[32];
    if (row.scored) {
      std::snprintf(motion, sizeof(motion), "%.4f", static_cast<double>(row.motion));
    } else {
      std::snprintf(motion, sizeof(motion), "failed");
    }
    // "not ranked" is tested first, to tell a frame the library never recorded from one that was
    // ranked but fell outside the limits.
    const char* eligible = !row.ranked ? "not ranked" : row.eligible ? "yes" : "no";
    // The cast matches %lld on platforms where int64_t is a plain long. The strings from Cell and
    // EntryName are temporaries that live until printf returns, so their c_str() pointers hold for
    // the call.
    std::printf("%8d %12lld %11s %10s %-10s %s\n", row.frameNo,
                static_cast<long long>(row.shutterLag), motion,
                outcome.pass == Pass::kEyeOpen ? Cell(row.openEyes).c_str() : "-", eligible,
                EntryName(row.entry).c_str());
  }
  std::printf("\n");
}

struct SelectOptions {
  LibraryCommandOptions library;
  bool firstPassOnly = false;
  std::string manifest;
};

// Replays the whole burst first and then builds rows from the outcome, so the table explains a
// choice that has already been made. Nothing computed for the rows feeds back into the library's
// answer.
int RunSelect(const SelectOptions& selectOptions) {
  const LibraryCommandOptions& options = selectOptions.library;
  const bool firstPassOnly = selectOptions.firstPassOnly;
  const std::string& manifest = selectOptions.manifest;

  // RAW data is loaded even with --first-pass, as the pass is picked only after the burst has been
  // read.
  const Burst burst = LoadBurst(manifest, options, true);
  if (burst.frames.size() < static_cast<size_t>(kMinBurstFrames)) {
    throw InputError(manifest, burst.framesLine, "frames",
                     "select needs a burst of 2 to 10 frames; score takes a single frame");
  }
  const TuningFile tuning(burst.tuningPath);
  // The condition groups as (faces and not firstPassOnly), since ?: binds more loosely than &&.
  const Pass pass = burst.CarriesFaces() && !firstPassOnly ? Pass::kEyeOpen : Pass::kFirst;
  const LibraryEntryPoints& functions = LibraryFunctions();
  // Only the entry point of the pass in use is required, so a library without the eye-open
  // function can still replay a burst through the first pass.
  if (pass == Pass::kEyeOpen) {
    RequireExport(functions.processWithEyeOpen != nullptr, "FindsharpframeProcessWithEyeOpen",
                  "a burst with RAW frames and faces (--first-pass replays it without them)");
  } else {
    RequireExport(functions.process != nullptr, "FindsharpframeProcess", "select");
  }
  // Needed for either pass, because motion and calibration in the rows come from the second pass.
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond",
                "the per-frame scores");

  // Must come before ReplayBurst, so that the switches and the log observer are in place when the
  // library is first called.
  StartLibrary(options);
  const ReplayOutcome outcome = ReplayBurst(burst, pass, functions);

  std::vector<FrameRow> rows;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const BurstFrame& frame = burst.frames[i];
    // Outcomes are matched to frames by position, so ReplayOutcome must hold one entry per burst
    // frame in the same order.
    const FrameOutcome& frameOutcome = outcome.frames[i];
    FrameRow row;
    row.frameNo = frame.imageInfo.frameNo;
    row.shutterLag = ShutterLag(frame.imageInfo);
    // A recorded eye count is the sign that the library ranked the frame, whatever its value: a
    // count of 0 is still ranked.
    row.ranked = frameOutcome.recordedEyeOpen.has_value();
    row.openEyes = frameOutcome.recordedEyeOpen;
    // A result of 0 counts as a score only if a handle was created; otherwise motion is shown as
    // failed and written as null.
    row.scored = frameOutcome.secondPassResult == 0 && outcome.handleCreated;
    row.motion = frameOutcome.secondPass.angularVelocity;
    row.entry =
        tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    // frameOutcome is a reference into outcome, which lives to the end of this function, so
    // copying the row into the vector leaves the pointer valid.
    row.outcome = &frameOutcome;
    rows.push_back(row);
  }
  // Runs after the loop because the threshold needs the best score of all rows.
  MarkEligible(&rows, tuning.lamda());

  // The result is a frame number when a frame was chosen, so it is compared with
  // FINDSHARP_NO_FRAME rather than with zero. Without a handle it is no choice, whatever its
  // value.
  const bool chosen = outcome.handleCreated && outcome.result != FINDSHARP_NO_FRAME;
  const std::string pathName = pass == Pass::kEyeOpen
                                   ? "eye-open pass (FindsharpframeProcessWithEyeOpen)"
                                   : "first pass (FindsharpframeProcess)";
  if (options.json) {
    OrderedJson report = OrderedJson::object();
    report["burst"] = burst.manifestPath;
    report["tuning"] = burst.tuningPath;
    report["pass"] = pass == Pass::kEyeOpen ? "eye-open" : "first";
    report["lamda"] = FloatJson(tuning.lamda());
    report["lamdaFromFile"] = tuning.lamdaFromFile();
    report["handleCreated"] = outcome.handleCreated;
    if (pass == Pass::kEyeOpen) report["detectorReady"] = outcome.detectorReady;
    OrderedJson frames = OrderedJson::array();
    for (const FrameRow& row : rows) {
      OrderedJson frame = OrderedJson::object();
      frame["frameNo"] = row.frameNo;
      frame["shutterLag"] = row.shutterLag;
      frame["passResult"] = row.outcome->passResult;
      frame["ranked"] = row.ranked;
      // A default OrderedJson is null, so a missing value keeps its key and differs from a real 0.
      // The same goes for motion, tuningEntry, calibration and chosenFrame.
      frame["openEyes"] = row.openEyes ? OrderedJson(*row.openEyes) : OrderedJson();
      frame["secondPassResult"] = row.outcome->secondPassResult;
      frame["motion"] = row.scored ? FloatJson(row.motion) : OrderedJson();
      frame["eligible"] = row.eligible;
      frame["tuningEntry"] = row.entry.entry ? OrderedJson(*row.entry.entry) : OrderedJson();
      frame["calibration"] =
          row.scored ? CalibrationJson(row.outcome->secondPass.algoInfo) : OrderedJson();
      frames.push_back(frame);
    }
    report["frames"] = frames;
    // The raw return value is always written; chosenFrame repeats it only when it names a choice.
    report["result"] = outcome.result;
    report["chosenFrame"] = chosen ? OrderedJson(outcome.result) : OrderedJson();
    std::cout << report.dump(2) << '\n';
  } else {
    PrintTable(burst, outcome, tuning, rows, pathName);
    // The missing handle is handled first, since the ranking messages below would give the wrong
    // reason for it.
    if (!outcome.handleCreated) {
      std::printf(
          "no frame chosen: the library created no handle (bypass switch on?); its "
          "calls returned %d\n",
          outcome.result);
    } else if (chosen) {
      std::printf("chosen frame: %d\n", outcome.result);
    } else {
      // Tells an incomplete burst from one where no frame qualified: with 1 unranked row out of 5,
      // the message says that 1 of the 5 frames failed before the ranking.
      size_t unranked = 0;
      for (const FrameRow& row : rows) unranked += row.ranked ? 0 : 1;
      if (unranked > 0) {
        std::printf(
            "no frame chosen: %zu of the %zu frames failed before the ranking, so the "
            "burst stayed incomplete; the library returned %d\n",
            unranked, rows.size(), outcome.result);
      } else {
        std::printf("no frame chosen: none qualified; the library returned %d\n", outcome.result);
      }
    }
  }
  std::fflush(stdout);
  // Both output forms share this exit code, so scripts can test it without reading the report.
  return chosen ? 0 : 1;
}

}  // namespace

// The options live in a shared_ptr because CLI11 writes to them, and the action reads them, after
// this function has returned.
void AddSelectCommand(CLI::App& app) {
  auto options = std::make_shared<SelectOptions>();
  CLI::App* command = app.add_subcommand(
      "select", "replay a burst through the library: one row per frame and the chosen frame");
  SetCommandDetails(*command,
                    "Replays a burst through the library: one row per frame and the chosen frame.\n"
                    "Bursts with RAW frames and faces go through the eye-open pass unless\n"
                    "--first-pass is given. Exit 0 when a frame was chosen, 1 when none was.");
  command->add_option("BURST", options->manifest, "the burst's folder or its manifest")->required();
  AddLibraryOptions(*command, &options->library);
  command->add_flag("--first-pass", options->firstPassOnly,
                    "replay through FindsharpframeProcess even when the frames carry faces");
  SetCommandAction(*command, [options] { return RunSelect(*options); });
}

}  // namespace findsharp::tool
