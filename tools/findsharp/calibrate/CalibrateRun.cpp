// SPDX-License-Identifier: Apache-2.0
#include "calibrate/CalibrateRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "burst/BurstManifest.h"
#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/TuningFile.h"
#include "calibrate/CalibrateEstimate.h"
#include "calibrate/CalibratePlot.h"
#include "calibrate/CalibrationBursts.h"
#include "report/JsonReport.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {
namespace {

// The tuning file's element of an entry: where its text starts and ends.
struct EntryText {
  // begin lies just past the opening tag and end at the first character of the closing tag, so
  // swapping the text between them leaves both tags where they were.
  size_t begin = 0, end = 0;
  std::vector<std::string> tokens;
};

// Binary mode keeps the line endings as they are, which matters because UpdateEntry writes this
// text back with one entry changed. The size is checked once the whole file has been read into
// memory, and a file of exactly kMaxTuningFileBytes still passes.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path, 0, "", "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().size() > kMaxTuningFileBytes) {
    throw InputError(path, 0, "", "is larger than a tuning file can be");
  }
  return text.str();
}

// Searches the raw text for the tags instead of parsing the file, so everything outside the entry
// can later be copied byte for byte. The ">" belongs to the search text: looking for entry 1 does
// not stop at "<param12>". A missing tag or an entry of fewer than 11 words gives none, which also
// guarantees that the two offset slots below can be indexed.
std::optional<EntryText> FindEntryText(const std::string& text, int entry) {
  const std::string open = "<param" + std::to_string(entry) + ">";
  const std::string close = "</param" + std::to_string(entry) + ">";
  const size_t at = text.find(open);
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + open.size();
  const size_t end = text.find(close, begin);
  if (end == std::string::npos) return std::nullopt;
  EntryText found{begin, end, {}};
  std::istringstream words(text.substr(begin, end - begin));
  std::string word;
  while (words >> word) found.tokens.push_back(word);
  // Keys (3), gains (2), OIS and gyro offsets, focal, band, slice, mode, device.
  if (found.tokens.size() < 11) return std::nullopt;
  return found;
}

// Slots of the entry's text: the OIS offset and the gyro offset.
constexpr size_t kOisOffsetToken = 5;
// Both slots count from 0 among the entry's whitespace-separated words: three keys are 0 to 2, two
// gains 3 and 4, then the OIS offset at 5 and the gyro offset at 6. Both stay below the 11 words
// FindEntryText insists on.
constexpr size_t kGyroOffsetToken = 6;

// Whole microseconds, as the tuning entry takes them: -1234.6 becomes "-1235". A small negative
// such as -0.4 rounds to negative zero, which printf shows as "-0", so that one text is replaced
// by "0".
std::string Microseconds(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f", std::round(value));
  return std::string(text) == "-0" ? "0" : text;
}

std::string Number(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// Throws UsageError when the target of --write is one of the tuning files read. CalibrateRun calls
// it before the estimate, so a bad target costs no image work and nothing has been written yet.
void RefuseToOverwrite(const std::string& write, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code error;
    // Asks the file system whether both names reach the same file, which also catches links. It
    // can only answer for a target that exists, hence the exists test in front.
    bool same = std::filesystem::exists(write, error) &&
                std::filesystem::equivalent(write, input, error) && !error;
    // For a target that is not there yet, or when the comparison above failed, the resolved paths
    // are compared as text. weakly_canonical accepts a path whose last parts do not exist, and an
    // error on either side counts as not the same.
    if (!same) {
      std::error_code a, b;
      const std::filesystem::path target = std::filesystem::weakly_canonical(write, a);
      const std::filesystem::path source = std::filesystem::weakly_canonical(input, b);
      same = !a && !b && target == source;
    }
    if (same) {
      throw UsageError("calibrate: --write " + write + " is the tuning file read (" + input +
                       "); name a new file");
    }
  }
}

// The tuning entry of the bursts with the estimated offsets in place of the
// tuning's (the readout time is the frames' own), and the whole file with it;
// none when the bursts do not share one entry of one file.
struct UpdatedEntry {
  std::string entry;  // the entry's text between its tags
  std::string file;   // the tuning file with the new entry
};

// Builds the new entry from the words of the old one and splices it into the file's text. It needs
// one entry number and one file: the same number in two tuning files is two different entries, so
// both conditions are tested.
std::optional<UpdatedEntry> UpdateEntry(const std::vector<std::string>& tuningFiles, bool oneEntry,
                                        int entry, const CalibrationOutcome& outcome) {
  if (!oneEntry || tuningFiles.size() != 1) return std::nullopt;
  const std::string text = ReadWholeFile(tuningFiles.front());
  const std::optional<EntryText> element = FindEntryText(text, entry);
  if (!element) return std::nullopt;
  std::vector<std::string> tokens = element->tokens;
  // Only estimated offsets replace a word. A readout estimate matches neither case, so it leaves
  // the entry as it was, and without an OIS estimate the old OIS offset stays.
  for (const ValueEstimate& value : outcome.values) {
    if (value.which == CalibratedValue::kGyroOffset) {
      tokens[kGyroOffsetToken] = Microseconds(value.estimate);
    }
    if (value.which == CalibratedValue::kOisOffset) {
      tokens[kOisOffsetToken] = Microseconds(value.estimate);
    }
  }
  UpdatedEntry updated;
  // The words are joined by single spaces, so line breaks or indentation inside the entry are not
  // kept. Text before and after the entry is copied unchanged.
  for (size_t i = 0; i < tokens.size(); ++i) updated.entry += (i ? " " : "") + tokens[i];
  updated.file = text.substr(0, element->begin) + updated.entry + text.substr(element->end);
  return updated;
}

// JSON has no NaN, so a point without a cost is written with a null cost. The point itself stays
// in the array, which lets a reader see that the value was tried.
OrderedJson CurveJson(const std::vector<MatchPoint>& curve) {
  OrderedJson points = OrderedJson::array();
  for (const MatchPoint& point : curve) {
    points.push_back({{"value", point.value},
                      {"cost", std::isnan(point.cost) ? OrderedJson() : OrderedJson(point.cost)}});
  }
  return points;
}

}  // namespace

// CalibrateRun starts from this document and fills it in as it goes, so a refusal still carries
// every key, with null for whatever was not reached. A key added to the output belongs here too.
OrderedJson CalibrateJsonSkeleton() {
  return {{"bursts", nullptr},    {"frames", nullptr},     {"tuning", nullptr},
          {"estimated", nullptr}, {"refusal", nullptr},    {"advice", nullptr},
          {"measure", nullptr},   {"values", nullptr},     {"measures", nullptr},
          {"notes", nullptr},     {"tuningEntry", nullptr}};
}

// Works in a fixed order: gather the bursts, match each to its tuning entry, check the write
// target, estimate, then report. The JSON document is filled along the way and printed once at the
// end, while the text report is printed piece by piece. Returns 0 with an estimate and 1 without
// one; bad input or usage leaves as an exception.
int CalibrateRun(const CalibrateOptions& o) {
  if (o.ois && o.readout) {
    throw UsageError(
        "calibrate: --ois and --readout cannot be used together (the readout comes from the "
        "bands' own gyroOffsetUs, which --ois finds without the OIS samples): estimate the "
        "readout first, without --ois");
  }
  LibraryCommandOptions load;
  load.tuning = o.tuning;
  std::vector<Burst> bursts;
  std::vector<FindSharpAlgoInfo> calibrations;
  std::vector<std::string> tuningFiles;
  std::optional<int> entry;
  bool oneEntry = true;
  std::vector<std::string> notes;
  OrderedJson document = CalibrateJsonSkeleton();
  // Takes notes and document by reference, so it prints them as they stand at the time of the
  // call, including notes added after this point. Without --json it only passes the code through.
  const auto finish = [&](int code) {
    if (o.json) {
      document["notes"] = notes;
      PrintJson(JsonDocumentOf("calibrate", document));
    }
    return code;
  };
  // The single way out when no estimate can be made: it fills the refusal keys, or prints the same
  // reason as text, and returns 1. Keys set earlier, such as the measures, stay in the document.
  const auto cannot = [&](const std::string& why, const std::string& advice) {
    document["estimated"] = false;
    document["refusal"] = why;
    document["advice"] = advice.empty() ? OrderedJson() : OrderedJson(advice);
    if (!o.json) {
      for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
      std::printf("cannot estimate: %s\n", why.c_str());
      if (!advice.empty()) std::printf("instead: %s\n", advice.c_str());
    }
    return finish(1);
  };
  // Folders searched as select searches them; one burst counted once,
  // however it is named.
  GatheredBursts gathered =
      GatherBursts(o.bursts, [&load](const std::string& path) { return LoadBurst(path, load); });
  notes = gathered.notes;
  // A reference into gathered stays valid because the loop below moves out only the bursts and
  // leaves the manifests alone.
  const std::vector<std::string>& usedManifests = gathered.manifests;
  for (Burst& burst : gathered.bursts) {
    const std::string tuningPath = burst.tuningPath;
    const TuningFile tuning(tuningPath);
    // Must come before front(), which is undefined on an empty vector.
    if (burst.frames.empty()) throw InputError(burst.manifestPath, 0, "frames", "no frames");
    const BurstFrame& first = burst.frames.front();
    // The first frame stands for the whole burst when the entry is chosen. The device name is
    // optional and is passed as a null pointer when the burst has none.
    const CameraMatch match =
        tuning.EntryFor(first.imageInfo, first.deviceName ? first.deviceName->c_str() : nullptr);
    if (!match.entry) {
      return cannot("no entry of " + tuningPath + " matches the camera of " + burst.manifestPath,
                    "");
    }
    // bursts is still empty only for the first burst, so its entry becomes the one the others are
    // compared with. With entries 3, 3 and 5, oneEntry turns false at the third and cannot become
    // true again.
    if (bursts.empty()) entry = match.entry;
    oneEntry = oneEntry && match.entry == entry;
    if (std::find(tuningFiles.begin(), tuningFiles.end(), tuningPath) == tuningFiles.end()) {
      tuningFiles.push_back(tuningPath);
    }
    // calibrations and bursts grow together, so calibrations[i] belongs to bursts[i]. The burst is
    // moved last, after its paths and first frame have been used.
    calibrations.push_back(match.calibration);
    bursts.push_back(std::move(burst));
  }
  if (o.write) RefuseToOverwrite(*o.write, tuningFiles);

  // Options that were not given leave the defaults of CalibrationSettings. Milliseconds become
  // microseconds and percentages become shares: a range of 5 ms is 5000 us, a confidence of 95 is
  // 0.95.
  CalibrationSettings settings;
  if (o.rangeMs) settings.gyroRangeUs = *o.rangeMs * 1000.0;
  if (o.oisRangeMs) settings.oisRangeUs = *o.oisRangeMs * 1000.0;
  if (o.readoutRangePc) settings.readoutRange = *o.readoutRangePc / 100.0;
  if (o.confidencePc) settings.confidence = *o.confidencePc / 100.0;
  if (o.resamples) settings.resamples = static_cast<int>(*o.resamples);
  if (o.seed) settings.seed = static_cast<uint64_t>(*o.seed);
  settings.readout = o.readout;
  settings.ois = o.ois;
  const CalibrationOutcome outcome = Calibrate(bursts, calibrations, settings, !o.quiet);
  notes.insert(notes.end(), outcome.notes.begin(), outcome.notes.end());
  document["bursts"] = usedManifests;
  document["frames"] = outcome.framesUsed;
  document["tuning"] = tuningFiles.front();
  OrderedJson measures = OrderedJson::array();
  // Filled in before the test of outcome.estimated, so a refusal also shows what each measure
  // gave. Numbers of a measure that failed are written as null, so they cannot be taken for
  // estimates.
  for (const MeasureEstimate& measure : outcome.measures) {
    measures.push_back({{"name", measure.name},
                        {"estimated", measure.ok},
                        {"refusal", measure.ok ? OrderedJson() : OrderedJson(measure.refusal)},
                        {"estimate", measure.ok ? OrderedJson(measure.estimate) : OrderedJson()},
                        {"low", measure.ok ? OrderedJson(measure.low) : OrderedJson()},
                        {"high", measure.ok ? OrderedJson(measure.high) : OrderedJson()},
                        {"share", measure.share},
                        {"curve", CurveJson(measure.curve)}});
  }
  document["measures"] = measures;
  if (!outcome.estimated) return cannot(outcome.refusal, outcome.advice);
  document["estimated"] = true;
  document["measure"] = outcome.measure;
  OrderedJson values = OrderedJson::array();
  for (const ValueEstimate& value : outcome.values) {
    values.push_back({{"name", value.name},
                      {"estimate", value.estimate},
                      {"low", value.low},
                      {"high", value.high},
                      {"confidence", settings.confidence},
                      {"start", value.start},
                      {"searchedLow", value.searchedLow},
                      {"searchedHigh", value.searchedHigh},
                      {"curve", CurveJson(value.curve)}});
  }
  document["values"] = values;
  // entry holds a value here: every burst that got through the loop matched one, and GatherBursts
  // throws when it finds no burst.
  const std::optional<UpdatedEntry> updated = UpdateEntry(tuningFiles, oneEntry, *entry, outcome);
  // With --json the files are written before the document is printed, so a failed write throws
  // without leaving a finished document on the output.
  if (o.json) {
    if (updated) {
      document["tuningEntry"] = "<param" + std::to_string(*entry) + ">" + updated->entry +
                                "</param" + std::to_string(*entry) + ">";
      if (o.write) OutputFile::WriteWhole(*o.write, updated->file);
    } else if (o.write) {
      throw UsageError("calibrate: --write needs bursts that share one tuning entry of one file");
    }
    if (o.plot) WriteCalibrationPlot(outcome, *o.plot);
    return finish(0);
  }

  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  std::printf("calibrate: %d bursts, %d RAW frames; tuning entry param%d of %s\n",
              outcome.burstsUsed, outcome.framesUsed, *entry, tuningFiles.front().c_str());
  const double confidence = settings.confidence * 100.0;
  for (const ValueEstimate& value : outcome.values) {
    const int format = 0;
    std::printf("%-14s %s us, %.0f %% interval %s to %s (%s %s, searched %s to %s)\n",
                (value.name + ":").c_str(), Number(value.estimate, format).c_str(), confidence,
                Number(value.low, format).c_str(), Number(value.high, format).c_str(),
                value.which == CalibratedValue::kReadout ? "the frames record" : "the tuning has",
                Number(value.start, format).c_str(), Number(value.searchedLow, format).c_str(),
                Number(value.searchedHigh, format).c_str());
  }
  std::printf("gyroOffsetUs rests on: %s\n", outcome.measure.c_str());
  for (const MeasureEstimate& measure : outcome.measures) {
    if (measure.ok) {
      std::printf("  %-13s %s us, interval %s to %s, weight %.0f %%\n",
                  (measure.name + ":").c_str(), Number(measure.estimate, 0).c_str(),
                  Number(measure.low, 0).c_str(), Number(measure.high, 0).c_str(),
                  measure.share * 100.0);
    } else {
      std::printf("  %-13s none: %s\n", (measure.name + ":").c_str(), measure.refusal.c_str());
    }
  }
  std::printf(
      "(the value the library's score needs: half a gyro sample period later than the gyro "
      "clock's true offset, as the score's integration lags by that much)\n");
  // The slope says how far an error in the held gyro offset carries over: at 1.25 us per us, a
  // gyro offset wrong by 100 us shifts the best OIS offset by about 125 us.
  if (o.ois) {
    const std::string slope =
        outcome.oisPerGyroMeasured
            ? "to first order 1 / " + Number(outcome.lensShare, 2)
            : "not measured, as the nudged searches found no minimum: taken as 1 / the share";
    std::printf(
        "(gyroOffsetUs found with the OIS samples left out, oisOffsetUs then with it held; the "
        "lens takes out %.0f %% of the motion, and the best oisOffsetUs moves by %.2f us per us "
        "of the held gyroOffsetUs (%s), which its interval takes in)\n",
        outcome.lensShare * 100.0, outcome.oisPerGyro, slope.c_str());
  }
  for (const ValueEstimate& value : outcome.values) {
    // The readout has no match curve in the text report; its evidence is the offset found per
    // group of bands. For example, with a true readout of 12000 us recorded as 10000, a band read
    // half a readout later sits 0.5 x 2000 = 1000 us later.
    if (value.which == CalibratedValue::kReadout) {
      std::printf(
          "\nreadoutTimeUs from the bands' own gyroOffsetUs at the frames' readout (a band read "
          "later by a share u of the readout sits u x (true - recorded readout) later):\n"
          "  read at (share of the readout)  gyroOffsetUs\n");
      for (const std::array<double, 2>& group : value.groups) {
        std::printf("  %30.3f  %12.0f\n", group[0], group[1]);
      }
      continue;
    }
    const auto printCurve = [](const std::vector<MatchPoint>& curve) {
      for (const MatchPoint& point : curve) {
        if (std::isnan(point.cost)) {
          std::printf("  %10.0f  -  (samples do not cover every exposure)\n", point.value);
        } else {
          std::printf("  %10.0f  %.5f\n", point.value, point.cost);
        }
      }
    };
    // The gyro offset can rest on several measures, each with its own residual, so their curves
    // are printed separately. Measures without a curve are skipped, and with no measures at all
    // the value's own curve below is used.
    if (value.which == CalibratedValue::kGyroOffset && !outcome.measures.empty()) {
      for (const MeasureEstimate& measure : outcome.measures) {
        if (measure.curve.empty()) continue;
        std::printf(
            "\nmatch curve of %s from the %s (residual share of the %s; lower matches "
            "better)\n",
            value.name.c_str(), measure.name.c_str(),
            measure.name == "blur" ? "measured blur" : "frames' measured shifts");
        printCurve(measure.curve);
      }
      continue;
    }
    std::printf("\nmatch curve of %s (residual share of the measured blur; lower matches better)\n",
                value.name.c_str());
    printCurve(value.curve);
  }

  if (updated) {
    std::printf("\ntuning entry with the new value:\n  <param%d>%s</param%d>\n", *entry,
                updated->entry.c_str(), *entry);
  } else {
    std::printf("\nthe bursts do not share one tuning entry of one file: no entry is printed\n");
  }
  for (const ValueEstimate& value : outcome.values) {
    if (value.which == CalibratedValue::kReadout) {
      std::printf(
          "the readout time is the frames' own (ImageInfo readoutTimeUs), not a tuning value: "
          "the camera service should report %s us for this sensor mode\n",
          Microseconds(value.estimate).c_str());
    }
  }

  if (o.plot) {
    WriteCalibrationPlot(outcome, *o.plot);
    std::printf("plot: %s\n", o.plot->c_str());
  }
  // In the text report this comes last, so the estimate and the plot are already out when bursts
  // of different entries make --write fail.
  if (o.write) {
    if (!updated) {
      throw UsageError("calibrate: --write needs bursts that share one tuning entry of one file");
    }
    OutputFile::WriteWhole(*o.write, updated->file);
    std::printf("wrote %s\n", o.write->c_str());
  }
  return 0;
}

}  // namespace findsharp::tool
