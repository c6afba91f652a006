// SPDX-License-Identifier: Apache-2.0
#include "import/ImportRun.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "import/BurstImport.h"

namespace findsharp::tool {
namespace {

// Turns the import command's arguments, still mostly text, into typed ImportOptions, runs the
// import and prints its outcome. OptionsOf calls the small parsers above it, each of which throws
// UsageError on a value it can't accept, so a bad command line stops before ImportBurst reads a
// log or writes a burst. RunImport then prints the frame table on stdout and puts notes and
// warnings on stderr, so redirected output holds the table alone. The helpers share no state: each
// takes the text and, where several options use it, the option name to put in its message.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  // getline yields no empty field after a final comma, so it is added here: "1,0,2," gives four
  // parts rather than three, and --camera then sets an empty deviceName instead of leaving it
  // unset.
  if (!text.empty() && text.back() == ',') parts.push_back("");
  return parts;
}

recordings::LogFormat FormatOf(const std::string& option, const std::string& text) {
  if (text == "auto") return recordings::LogFormat::kAuto;
  if (text == "text") return recordings::LogFormat::kText;
  if (text == "csv") return recordings::LogFormat::kCsv;
  throw UsageError("import: " + option + " expects auto, text or csv, got '" + text + "'");
}

// An option that was not given stays nullopt, so the import can tell it from a chosen unit; only a
// name that is given and unknown throws.
std::optional<recordings::TimeUnit> TimeUnitOf(const std::string& option,
                                               const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<recordings::TimeUnit> unit = recordings::TimeUnitNamed(*text);
  if (!unit)
    throw UsageError("import: " + option + " expects ns, us, ms or s, got '" + *text + "'");
  return unit;
}

std::optional<recordings::AxisMapping> OrientationOf(const std::string& option,
                                                     const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<recordings::AxisMapping> mapping =
      recordings::AxisMapping::FromOrientation(*text);
  if (!mapping) {
    throw UsageError("import: " + option + " '" + *text +
                     "' is not an orientation: three letters X, Y and Z, each once, lower case "
                     "for a turned sign (e.g. XYZ, yXz)");
  }
  return mapping;
}

recordings::ColumnMap ColumnsOf(const std::string& option, const std::optional<std::string>& text) {
  recordings::ColumnMap map;
  std::string reason;
  // Without text the default-constructed map is returned; on failure, reason holds the parser's
  // explanation for the message.
  if (text && !recordings::ParseColumnMap(*text, &map, &reason)) {
    throw UsageError("import: " + option + ": " + reason);
  }
  return map;
}

// Accepts the word or the character itself, since a semicolon or tab is awkward to type in a
// shell.
std::optional<char> DelimiterOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "comma" || *text == ",") return ',';
  if (*text == "semicolon" || *text == ";") return ';';
  if (*text == "tab" || *text == "\t") return '\t';
  throw UsageError("import: --delimiter expects comma, semicolon or tab, got '" + *text + "'");
}

float CameraPart(const std::string& text) {
  float value = 0.0f;
  if (!ParseFloatText(text, &value)) {
    throw UsageError("import: --camera: '" + text + "' is not a number");
  }
  return value;
}

ImportOptions OptionsOf(const ImportArguments& a) {
  ImportOptions o;
  o.folder = a.folder;
  o.tuningPath = a.tuning;
  o.gyroPath = a.gyro;
  o.gyro.format = FormatOf("--format", a.format);
  o.gyro.columns = ColumnsOf("--columns", a.columns);
  o.gyro.timeUnit = TimeUnitOf("--time-unit", a.timeUnit);
  if (a.rateUnit) {
    o.gyro.rateUnit = recordings::RateUnitNamed(*a.rateUnit);
    if (!o.gyro.rateUnit) {
      throw UsageError("import: --rate-unit expects rad or deg, got '" + *a.rateUnit + "'");
    }
  }
  o.gyro.orientation = OrientationOf("--orientation", a.orientation);
  o.gyro.clockOffsetUs = a.gyroClockOffsetUs.value_or(0);
  o.delimiter = DelimiterOf(a.delimiter);
  // One --delimiter serves the gyro log, the OIS log, the frame list and the faces, so it is
  // parsed once and copied.
  o.gyro.delimiter = o.delimiter;
  // Tests the format as requested: with "auto" these options pass here, because the kind of log is
  // not known yet.
  if (o.gyro.format == recordings::LogFormat::kText && (a.columns || a.timeUnit || a.rateUnit)) {
    throw UsageError(
        "import: --columns, --time-unit and --rate-unit are for CSV logs; a text "
        "log's header gives its scales");
  }
  o.oisPath = a.ois;
  // Refused rather than ignored, so that a forgotten --ois doesn't quietly produce a burst without
  // OIS samples.
  if (!a.ois && (a.oisColumns || a.oisTimeUnit || a.oisOrientation || a.oisClockOffsetUs)) {
    throw UsageError("import: the --ois-... options need --ois FILE");
  }
  o.ois.rates = false;
  o.ois.format = FormatOf("--ois-format", a.oisFormat);
  o.ois.columns = ColumnsOf("--ois-columns", a.oisColumns);
  o.ois.timeUnit = TimeUnitOf("--ois-time-unit", a.oisTimeUnit);
  o.ois.orientation = OrientationOf("--ois-orientation", a.oisOrientation);
  o.ois.clockOffsetUs = a.oisClockOffsetUs.value_or(0);
  o.ois.delimiter = o.delimiter;

  o.framesPath = a.frames;
  o.frameTimeUnit = TimeUnitOf("--frame-time-unit", a.frameTimeUnit);
  if (a.exposureUs) o.exposureUs = static_cast<int32_t>(*a.exposureUs);
  if (a.readoutUs) o.readoutUs = static_cast<float>(*a.readoutUs);
  {
    const size_t x = a.size.find('x');
    char* end = nullptr;
    const long width = x == std::string::npos ? 0 : std::strtol(a.size.c_str(), &end, 10);
    // The number must end exactly at the x. For "4000x3000", x is 4 and strtol stops at index 4,
    // then the height is read from index 5; "40 0x30" stops at the space and fails.
    const bool widthOk = x != std::string::npos && x > 0 && end == a.size.c_str() + x;
    const long height = widthOk ? std::strtol(a.size.c_str() + x + 1, &end, 10) : 0;
    // widthOk must be tested first: without an x, end is still null and must not be dereferenced.
    // "4000x" reaches the range test with height 0 and is refused there.
    if (!widthOk || *end != '\0' || width < 1 || width > 65535 || height < 1 || height > 65535) {
      throw UsageError("import: --size expects WIDTHxHEIGHT (1 to 65535 each), got '" + a.size +
                       "'");
    }
    o.imageW = static_cast<int32_t>(width);
    o.imageH = static_cast<int32_t>(height);
  }
  if (a.camera) {
    const std::vector<std::string> parts = SplitCommas(*a.camera);
    // A device name can't contain a comma, as it would make a fifth part.
    if (parts.size() != 3 && parts.size() != 4) {
      throw UsageError("import: --camera expects deviceType,frontFlag,cameraID[,deviceName]");
    }
    o.deviceType = CameraPart(parts[0]);
    o.frontFlag = CameraPart(parts[1]);
    o.cameraID = CameraPart(parts[2]);
    if (parts.size() == 4) o.deviceName = parts[3];
  }
  if (a.requestUs) o.requestUs = *a.requestUs;
  if (a.marginUs) o.marginUs = *a.marginUs;
  o.rawPaths = a.raw;
  // Assigned only when given, so the defaults in ImportOptions (10 bits, pattern 0) stay in force
  // otherwise.
  if (a.rawBit) o.rawBit = static_cast<int>(*a.rawBit);
  if (a.bayer) o.bayerPattern = static_cast<int>(*a.bayer);
  o.facesPath = a.faces;
  o.description = a.description;
  o.inlineSamples = a.inlineSamples;
  o.force = a.force;
  return o;
}

}  // namespace

// Returns 0 whenever ImportBurst returns, even if warnings were printed; failures leave as
// exceptions, which are not caught here.
int RunImport(const ImportArguments& arguments) {
  const ImportResult result = ImportBurst(OptionsOf(arguments));
  std::fputs(ImportReportText(result).c_str(), stdout);
  if (!result.coverageMissing.empty()) {
    std::fprintf(stderr, "note: no coverage report: %s\n", result.coverageMissing.c_str());
  }
  for (const FrameImportReport& frame : result.frames) {
    // Coverage is absent when the tuning file could not be read, which the single note above
    // already reports; a frame with coverage that was not computed gets its own reason below.
    if (frame.coverage) {
      const std::string warning = CoverageWarning(frame.frameNo, *frame.coverage);
      if (!warning.empty()) std::fprintf(stderr, "warning: %s\n", warning.c_str());
      if (!frame.coverage->computed) {
        std::fprintf(stderr, "note: frame %d: no coverage: %s\n", frame.frameNo,
                     frame.coverage->why.c_str());
      }
    }
    if (!frame.gyroSpansWindow) {
      std::fprintf(stderr,
                   "note: frame %d: the gyro samples do not span its window; its rows outside "
                   "them are not scored\n",
                   frame.frameNo);
    }
    // oisSpansWindow starts out false, so the arguments.ois test keeps an import without an OIS
    // log from drawing this note.
    if (arguments.ois && !frame.oisSpansWindow) {
      std::fprintf(stderr, "note: frame %d: the OIS samples do not span its window\n",
                   frame.frameNo);
    }
  }
  if (result.requestFromFirstFrame) {
    std::fprintf(stderr,
                 "note: no --request-us: the capture request is taken at the first frame's "
                 "start\n");
  }
  const std::filesystem::path tuning =
      std::filesystem::path(arguments.folder) / arguments.tuning;  // an absolute path stays
  // Only a note, because the burst refers to the tuning file by path and, with an explicit margin,
  // can be written before that file exists.
  if (!std::filesystem::exists(tuning)) {
    std::fprintf(stderr, "note: the tuning file %s does not exist yet\n",
                 tuning.lexically_normal().c_str());
  }
  return 0;
}

}  // namespace findsharp::tool
