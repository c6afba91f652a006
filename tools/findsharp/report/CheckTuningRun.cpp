// SPDX-License-Identifier: Apache-2.0
#include "report/CheckTuningRun.h"

#include <cstdio>
#include <sstream>

#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/SampleCsv.h"
#include "burst/TuningFile.h"
#include "report/LibraryCommand.h"
#include "report/ZeroReadings.h"

namespace findsharp::tool {
namespace {

// One --camera argument. Only the three key fields of imageInfo are filled in, the rest stay zero;
// deviceName is absent when the argument has three parts, which differs from an empty name.
struct Camera {
  std::string text;  // as given
  ImageInfo imageInfo{};
  std::optional<std::string> deviceName;
};

// Splits the argument at its commas and throws UsageError unless that gives three or four parts of
// which the first three are numbers. For example, "1,0,2" gives three keys and no device name,
// while "1,0,2,x" also sets the device name to "x".
Camera ParseCamera(const std::string& text) {
  Camera camera;
  camera.text = text;
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  // getline yields no part after a final comma, so the empty one is added by hand. "1,0,2," thus
  // has four parts and asks for an empty device name, instead of passing as the three-part form.
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  if (parts.size() < 3 || parts.size() > 4) {
    throw UsageError(
        "check-tuning: --camera expects deviceType,frontFlag,cameraID[,deviceName], "
        "got '" +
        text + "'");
  }
  float keys[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!ParseFloatText(parts[i], &keys[i])) {
      throw UsageError("check-tuning: --camera '" + text + "': '" + parts[i] + "' is not a number");
    }
  }
  camera.imageInfo.deviceType = keys[0];
  camera.imageInfo.frontFlag = keys[1];
  camera.imageInfo.cameraID = keys[2];
  if (parts.size() == 4) camera.deviceName = parts[3];
  return camera;
}

// Passes the numeric keys through TruncateToInt32, as KeysJson does, so that the text and JSON
// reports show the same values for an entry.
std::string KeysText(const CalibrationEntry& slots) {
  return "deviceType " + std::to_string(TruncateToInt32(slots.numbers[kKeyDeviceType])) +
         ", frontFlag " + std::to_string(TruncateToInt32(slots.numbers[kKeyFrontFlag])) +
         ", cameraID " + std::to_string(TruncateToInt32(slots.numbers[kKeyCameraId])) +
         ", device '" + slots.words[kKeyDeviceName] + "'";
}

OrderedJson KeysJson(const CalibrationEntry& slots) {
  return {{"deviceType", TruncateToInt32(slots.numbers[kKeyDeviceType])},
          {"frontFlag", TruncateToInt32(slots.numbers[kKeyFrontFlag])},
          {"cameraID", TruncateToInt32(slots.numbers[kKeyCameraId])},
          {"deviceName", slots.words[kKeyDeviceName]}};
}

// A burst's frames against the tuning file: the entry each frame gets and
// the readings that the entry's coverage test would take as missing.
struct FrameCheck {
  int frameNo = 0;
  CameraMatch match;
  ZeroReadings zeros;
  std::vector<std::string> warnings;
};

// Matches each frame of one burst against the tuning file and collects warnings about zero
// readings. The checks come back in frame order; the burst is loaded with default options and no
// handle is created or frame replayed here.
std::vector<FrameCheck> CheckBurst(const TuningFile& tuning, const std::string& manifest) {
  LibraryCommandOptions options;
  const Burst burst = LoadBurst(manifest, options);
  std::vector<FrameCheck> checks;
  for (const BurstFrame& frame : burst.frames) {
    FrameCheck check;
    check.frameNo = frame.imageInfo.frameNo;
    check.match =
        tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    // The counts are kept whether or not they lead to a warning, since the JSON report gives both
    // for every frame.
    check.zeros = CountZeroReadings(frame);
    if (check.zeros.gyroX > 0) {
      check.warnings.push_back(std::to_string(check.zeros.gyroX) + " of " +
                               std::to_string(check.zeros.gyroSamples) +
                               " gyro samples read exactly 0 about X: cells whose X angle stays "
                               "exactly 0 count as uncovered");
    }
    // OIS zeros matter only when the frame's matched calibration has oisflag 2, so the match must
    // be made before this test. With another oisflag the count still appears in the JSON report,
    // without a warning.
    if (check.zeros.oisX > 0 && check.match.calibration.oisflag == 2) {
      check.warnings.push_back(std::to_string(check.zeros.oisX) + " of " +
                               std::to_string(check.zeros.oisSamples) +
                               " OIS samples read exactly 0 on X, and " + EntryName(check.match) +
                               " has oisflag 2: cells whose OIS X shift is exactly 0 count as "
                               "uncovered");
    }
    checks.push_back(check);
  }
  return checks;
}

}  // namespace

// Does all parsing, loading and checking before it prints anything, so that an exception from
// those steps leaves no half-written report. The JSON and text branches then present the same
// data, and both end with the same exit code.
int RunCheckTuning(const CheckTuningOptions& options) {
  const bool json = options.json;
  std::vector<Camera> cameras;
  for (const std::string& text : options.cameras) cameras.push_back(ParseCamera(text));
  const std::string& path = options.path;

  const TuningFile tuning(path);
  std::vector<std::vector<FrameCheck>> burstChecks;
  for (const std::string& burst : options.bursts) burstChecks.push_back(CheckBurst(tuning, burst));
  // entries() also lists entries that the file does not have, marked by found being false. They
  // are left out of this count and skipped by both reports.
  size_t present = 0;
  for (const EntryReport& entry : tuning.entries()) present += entry.found ? 1 : 0;

  const std::vector<TuningFinding> findings = tuning.Findings();
  // Findings change the exit code only under strict: three findings give 1 with it and 0 without
  // it. Burst warnings are not findings and do not affect the code.
  const int code = options.strict && !findings.empty() ? 1 : 0;
  if (json) {
    // Starts from the skeleton, which already holds each member as null. A name assigned below
    // must match one there, or the skeleton no longer describes the report.
    OrderedJson report = CheckTuningSkeleton();
    report["tuning"] = path;
    report["lamda"] = FloatJson(tuning.lamda());
    report["lamdaFromFile"] = tuning.lamdaFromFile();
    OrderedJson entries = OrderedJson::array();
    for (const EntryReport& entry : tuning.entries()) {
      if (!entry.found) continue;
      OrderedJson item = OrderedJson::object();
      item["entry"] = entry.index;
      item["line"] = entry.line;
      item["complete"] = entry.complete;
      item["keys"] = KeysJson(entry.slots);
      item["calibration"] = CalibrationJson(entry.calibration);
      // An empty neverChosen text means that there is no reason to report, which becomes null and
      // not an empty string.
      item["neverChosen"] =
          entry.neverChosen.empty() ? OrderedJson() : OrderedJson(entry.neverChosen);
      entries.push_back(item);
    }
    report["entries"] = entries;
    OrderedJson unread = OrderedJson::array();
    for (const UnreadElement& element : tuning.unread()) {
      unread.push_back(
          {{"element", element.name}, {"line", element.line}, {"reason", element.reason}});
    }
    report["neverRead"] = unread;
    OrderedJson cameraReports = OrderedJson::array();
    for (const Camera& camera : cameras) {
      const CameraMatch match = tuning.EntryFor(
          camera.imageInfo, camera.deviceName ? camera.deviceName->c_str() : nullptr);
      // A camera that matches no entry gets a null entry but still a calibration: the match then
      // carries the defaults, as the text report says.
      cameraReports.push_back({{"camera", camera.text},
                               {"entry", match.entry ? OrderedJson(*match.entry) : OrderedJson()},
                               {"calibration", CalibrationJson(match.calibration)}});
    }
    report["cameras"] = cameraReports;
    OrderedJson findingList = OrderedJson::array();
    for (const TuningFinding& finding : findings) {
      // A line number of 0 or less stands for a finding without a place in the file: null here,
      // and no "line" prefix in the text report.
      findingList.push_back({{"line", finding.line > 0 ? OrderedJson(finding.line) : OrderedJson()},
                             {"where", finding.where},
                             {"message", finding.message}});
    }
    report["findings"] = findingList;
    // Without bursts the member stays null, so a reader can tell that no burst was asked for.
    report["bursts"] = nullptr;
    if (!options.bursts.empty()) {
      OrderedJson burstReports = OrderedJson::array();
      for (size_t b = 0; b < options.bursts.size(); ++b) {
        OrderedJson frames = OrderedJson::array();
        // burstChecks was filled by walking options.bursts in order, so the same index b gives a
        // burst's path and its checks. The text report relies on this too.
        for (const FrameCheck& check : burstChecks[b]) {
          frames.push_back(
              {{"frameNo", check.frameNo},
               {"entry", check.match.entry ? OrderedJson(*check.match.entry) : OrderedJson()},
               {"gyroZeroX", check.zeros.gyroX},
               {"oisZeroX", check.zeros.oisX},
               {"warnings", check.warnings}});
        }
        burstReports.push_back({{"burst", options.bursts[b]}, {"frames", frames}});
      }
      report["bursts"] = burstReports;
    }
    PrintJson(JsonDocumentOf("check-tuning", report));
    // Returning here keeps the text report below out of the JSON output.
    return code;
  }

  std::printf("tuning file %s\n", path.c_str());
  std::printf("lamda %s%s\n", FloatText(tuning.lamda()).c_str(),
              tuning.lamdaFromFile() ? "" : " (default: the file gives none)");
  std::printf("\n%zu of the %d calibration entries param0 to param26 are present\n", present,
              kCalibrationEntryCount);
  for (const EntryReport& entry : tuning.entries()) {
    if (!entry.found) continue;
    std::printf("param%-3d line %-5d %s\n", entry.index, entry.line, KeysText(entry.slots).c_str());
    std::printf("                    %s\n", CalibrationText(entry.calibration).c_str());
    if (!entry.neverChosen.empty()) {
      std::printf("                    never chosen: %s\n", entry.neverChosen.c_str());
    }
  }
  if (!tuning.unread().empty()) {
    std::printf("\nnever read:\n");
    for (const UnreadElement& element : tuning.unread()) {
      std::printf("  line %-5d %s: %s\n", element.line, element.name.c_str(),
                  element.reason.c_str());
    }
  }
  if (!cameras.empty()) std::printf("\n");
  for (const Camera& camera : cameras) {
    const CameraMatch match =
        tuning.EntryFor(camera.imageInfo, camera.deviceName ? camera.deviceName->c_str() : nullptr);
    std::printf("camera %s gets %s\n", camera.text.c_str(),
                match.entry ? EntryName(match).c_str() : "the defaults (no entry matches)");
    std::printf("  %s\n", CalibrationText(match.calibration).c_str());
  }
  for (size_t b = 0; b < options.bursts.size(); ++b) {
    std::printf("\nburst %s\n", options.bursts[b].c_str());
    for (const FrameCheck& check : burstChecks[b]) {
      std::printf("  frame %d gets %s\n", check.frameNo, EntryName(check.match).c_str());
      for (const std::string& warning : check.warnings) {
        std::printf("    warning: %s\n", warning.c_str());
      }
    }
  }
  std::printf("\n");
  if (findings.empty()) {
    std::printf("findings: none\n");
  } else {
    std::printf("findings: %zu\n", findings.size());
    for (const TuningFinding& finding : findings) {
      // The string built for the line prefix is a temporary that lives until the end of this full
      // expression, so its c_str() stays valid while printf runs. Moving the pointer into a
      // variable of its own would leave it dangling.
      std::printf("  %s%s: %s\n",
                  finding.line > 0 ? ("line " + std::to_string(finding.line) + ", ").c_str() : "",
                  finding.where.c_str(), finding.message.c_str());
    }
  }
  FlushStandardOutput();
  return code;
}

// Gives the report's top-level members, each null, in the order listed. RunCheckTuning fills them
// in, so a member added to the report belongs in this list as well.
OrderedJson CheckTuningSkeleton() {
  OrderedJson members = OrderedJson::object();
  for (const char* name : {"tuning", "lamda", "lamdaFromFile", "entries", "neverRead", "cameras",
                           "findings", "bursts"}) {
    members[name] = nullptr;
  }
  return members;
}

}  // namespace findsharp::tool
