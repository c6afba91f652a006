/*
 * Builds what select reports for one burst and turns it into JSON. SelectFrame checks the burst,
 * the tuning file and the library's entry points first, then starts the library, replays the burst
 * and gathers one row per frame. MarkEligible runs last, since it needs the scores of all rows to
 * find the best one. The rows keep the order of the burst's frames, and SelectJson relies on that
 * to pair each row with its replay outcome by index.
 */
#include "SelectReport.h"

#include "InputError.h"

namespace findsharp::tool {
namespace {

// Which frames the choice could take: those within lamda of the best score
// of the ranked frames, or sharp enough on their own. This restates the
// ranking only to show it; the chosen frame is the library's answer.
std::optional<float> MarkEligible(std::vector<SelectRow>* rows, float lamda) {
  float best = 999999.0f;
  bool anyRanked = false;
  for (const SelectRow& row : *rows) {
    // The floor test also drops a NaN score, as an ordered comparison with NaN is false.
    if (row.ranked && row.scored && row.motion > kScoreFloor) {
      anyRanked = true;
      if (row.motion < best) best = row.motion;
    }
  }
  const float threshold = static_cast<float>(lamda * best);
  for (SelectRow& row : *rows) {
    // With lamda 1.25 and a best score of 4.0 the threshold is 5.0, so 4.8 is eligible and 5.2 is
    // not. With a best of 2.0 it is 2.5, yet 2.9 still counts because it lies below kSharpEnough.
    // When no ranked frame has a score above the floor, one of the first three tests fails for
    // every row, so the threshold made from the starting value of best lets nothing in.
    row.eligible = row.ranked && row.scored && row.motion > kScoreFloor &&
                   (row.motion <= threshold || row.motion < kSharpEnough);
  }
  if (!anyRanked) return std::nullopt;
  return threshold;
}

}  // namespace

SelectReport SelectFrame(const Burst& burst, bool firstPassOnly,
                         const LibraryCommandOptions& options) {
  if (burst.frames.size() < static_cast<size_t>(kMinBurstFrames)) {
    throw InputError(burst.manifestPath, burst.framesLine, "frames",
                     "select needs a burst of 2 to 10 frames; score takes a single frame");
  }
  const TuningFile tuning(burst.tuningPath);
  SelectReport report;
  report.pass = burst.CarriesFaces() && !firstPassOnly ? Pass::kEyeOpen : Pass::kFirst;
  const LibraryEntryPoints& functions = LibraryFunctions();
  if (report.pass == Pass::kEyeOpen) {
    RequireExport(functions.processWithEyeOpen != nullptr, "FindsharpframeProcessWithEyeOpen",
                  "a burst with RAW frames and faces (--first-pass replays it without them)");
  } else {
    RequireExport(functions.process != nullptr, "FindsharpframeProcess", "select");
  }
  // Checked whichever pass was picked, since the rows take their scores from the second pass.
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond",
                "the per-frame scores");

  StartLibrary(options);
  report.outcome = ReplayBurst(burst, report.pass, functions);
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const BurstFrame& frame = burst.frames[i];
    const FrameOutcome& frameOutcome = report.outcome.frames[i];
    SelectRow row;
    row.frameNo = frame.imageInfo.frameNo;
    row.shutterLag = ShutterLag(frame.imageInfo);
    row.ranked = frameOutcome.recordedEyeOpen.has_value();
    row.openEyes = frameOutcome.recordedEyeOpen;
    // A result of 0 counts as a score only if the library handle was created; motion is filled in
    // either way, so readers must test scored first.
    row.scored = frameOutcome.secondPassResult == 0 && report.outcome.handleCreated;
    row.motion = frameOutcome.secondPass.angularVelocity;
    row.entry =
        tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    report.rows.push_back(row);
  }
  report.lamda = tuning.lamda();
  report.lamdaFromFile = tuning.lamdaFromFile();
  report.threshold = MarkEligible(&report.rows, report.lamda);
  report.chosen = report.outcome.handleCreated && report.outcome.result != FINDSHARP_NO_FRAME;
  return report;
}

OrderedJson SelectJson(const Burst& burst, const SelectReport& report) {
  const ReplayOutcome& outcome = report.outcome;
  OrderedJson json = OrderedJson::object();
  json["burst"] = burst.manifestPath;
  json["tuning"] = burst.tuningPath;
  json["pass"] = report.pass == Pass::kEyeOpen ? "eye-open" : "first";
  json["lamda"] = FloatJson(report.lamda);
  json["lamdaFromFile"] = report.lamdaFromFile;
  json["handleCreated"] = outcome.handleCreated;
  if (report.pass == Pass::kEyeOpen) json["detectorReady"] = outcome.detectorReady;
  OrderedJson frames = OrderedJson::array();
  for (size_t i = 0; i < report.rows.size(); ++i) {
    const SelectRow& row = report.rows[i];
    const FrameOutcome& frameOutcome = outcome.frames[i];
    // Values that do not exist are written as null rather than left out, so each frame object has
    // the same keys.
    OrderedJson frame = OrderedJson::object();
    frame["frameNo"] = row.frameNo;
    frame["shutterLag"] = row.shutterLag;
    frame["passResult"] = frameOutcome.passResult;
    frame["ranked"] = row.ranked;
    frame["openEyes"] = row.openEyes ? OrderedJson(*row.openEyes) : OrderedJson();
    frame["secondPassResult"] = frameOutcome.secondPassResult;
    frame["motion"] = row.scored ? FloatJson(row.motion) : OrderedJson();
    frame["eligible"] = row.eligible;
    frame["tuningEntry"] = row.entry.entry ? OrderedJson(*row.entry.entry) : OrderedJson();
    frame["calibration"] =
        row.scored ? CalibrationJson(frameOutcome.secondPass.algoInfo) : OrderedJson();
    frames.push_back(frame);
  }
  json["frames"] = frames;
  json["result"] = outcome.result;
  json["chosenFrame"] = report.chosen ? OrderedJson(outcome.result) : OrderedJson();
  return json;
}

}  // namespace findsharp::tool
