// findsharp import FOLDER --gyro LOG --frames LIST --size WxH --tuning PATH
// [options]: a burst from recorded logs (docs/import.md).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "cli/Commands.h"
#include "import/BurstImport.h"

namespace findsharp::tool {
namespace {

// The command line's values, as given; turned into ImportOptions by the action.
struct ImportArguments {
  std::string folder;
  std::string gyro;
  std::string format = "auto";
  std::optional<std::string> columns;
  std::optional<std::string> timeUnit;
  std::optional<std::string> rateUnit;
  std::optional<std::string> orientation;
  std::optional<long long> gyroClockOffsetUs;
  std::optional<std::string> ois;
  std::string oisFormat = "auto";
  std::optional<std::string> oisColumns;
  std::optional<std::string> oisTimeUnit;
  std::optional<std::string> oisOrientation;
  std::optional<long long> oisClockOffsetUs;
  std::string frames;
  std::optional<std::string> frameTimeUnit;
  std::optional<long long> exposureUs;
  std::optional<double> readoutUs;
  std::string size;
  std::optional<std::string> camera;
  std::optional<long long> requestUs;
  std::optional<long long> marginUs;
  std::string tuning;
  std::vector<std::string> raw;
  std::optional<long long> rawBit;
  std::optional<long long> bayer;
  std::optional<std::string> faces;
  std::string description;
  std::optional<std::string> delimiter;
  bool inlineSamples = false;
  bool force = false;
};

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  if (!text.empty() && text.back() == ',') parts.push_back("");
  return parts;
}

recordings::LogFormat FormatOf(const std::string& option, const std::string& text) {
  if (text == "auto") return recordings::LogFormat::kAuto;
  if (text == "text") return recordings::LogFormat::kText;
  if (text == "csv") return recordings::LogFormat::kCsv;
  throw UsageError("import: " + option + " expects auto, text or csv, got '" + text + "'");
}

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
  if (text && !recordings::ParseColumnMap(*text, &map, &reason)) {
    throw UsageError("import: " + option + ": " + reason);
  }
  return map;
}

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
  o.gyro.delimiter = o.delimiter;
  if (o.gyro.format == recordings::LogFormat::kText && (a.columns || a.timeUnit || a.rateUnit)) {
    throw UsageError(
        "import: --columns, --time-unit and --rate-unit are for CSV logs; a text "
        "log's header gives its scales");
  }
  o.oisPath = a.ois;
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
    const bool widthOk = x != std::string::npos && x > 0 && end == a.size.c_str() + x;
    const long height = widthOk ? std::strtol(a.size.c_str() + x + 1, &end, 10) : 0;
    if (!widthOk || *end != '\0' || width < 1 || width > 65535 || height < 1 || height > 65535) {
      throw UsageError("import: --size expects WIDTHxHEIGHT (1 to 65535 each), got '" + a.size +
                       "'");
    }
    o.imageW = static_cast<int32_t>(width);
    o.imageH = static_cast<int32_t>(height);
  }
  if (a.camera) {
    const std::vector<std::string> parts = SplitCommas(*a.camera);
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
  if (a.rawBit) o.rawBit = static_cast<int>(*a.rawBit);
  if (a.bayer) o.bayerPattern = static_cast<int>(*a.bayer);
  o.facesPath = a.faces;
  o.description = a.description;
  o.inlineSamples = a.inlineSamples;
  o.force = a.force;
  return o;
}

int RunImport(const ImportArguments& arguments) {
  const ImportResult result = ImportBurst(OptionsOf(arguments));
  std::fputs(ImportReportText(result).c_str(), stdout);
  if (!result.coverageMissing.empty()) {
    std::fprintf(stderr, "note: no coverage report: %s\n", result.coverageMissing.c_str());
  }
  for (const FrameImportReport& frame : result.frames) {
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
  if (!std::filesystem::exists(tuning)) {
    std::fprintf(stderr, "note: the tuning file %s does not exist yet\n",
                 tuning.lexically_normal().c_str());
  }
  return 0;
}

void AddText(CLI::App& command, const std::string& name, std::optional<std::string>* target,
             const std::string& help, const std::string& typeName) {
  command
      .add_option_function<std::string>(
          name, [target](const std::string& text) { *target = text; }, help)
      ->type_name(typeName);
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  auto a = std::make_shared<ImportArguments>();
  CLI::App* c =
      app.add_subcommand("import", "build a burst from recorded gyro, OIS and frame logs");
  SetCommandDetails(
      *c,
      "Reads a gyro log (the IMU text log with its metadata header, or plain CSV with\n"
      "--columns, --time-unit and --rate-unit), an optional OIS log in the same ways,\n"
      "and a CSV list of frame start times; turns the samples into the library's axes\n"
      "and units and gives each frame the samples of its exposure window plus a\n"
      "margin (--margin-us, or the tuning entry's time offsets). Writes the burst into\n"
      "FOLDER and prints, per frame, its window and whether the samples span it.\n"
      "docs/import.md has a worked example for each input format and the axes.");
  c->add_option("FOLDER", a->folder, "the folder to write the burst into")->required();
  c->add_option("--gyro", a->gyro, "the gyro log")->required()->type_name("FILE");
  c->add_option("--format", a->format, "the gyro log's layout: auto, text or csv (default auto)")
      ->type_name("FORMAT");
  AddText(*c, "--columns", &a->columns,
          "CSV: the columns of time and rates, numbers from 0 or header names "
          "(default t=0,x=1,y=2,z=3)",
          "t=N,x=N,y=N,z=N");
  AddText(*c, "--time-unit", &a->timeUnit,
          "CSV: the unit of the times, ns, us, ms or s (else the header's column name)", "UNIT");
  AddText(*c, "--rate-unit", &a->rateUnit,
          "CSV: rad or deg per second (else the header's column names)", "UNIT");
  AddText(*c, "--orientation", &a->orientation,
          "the library's X, Y, Z from the log's axes, e.g. yXz; replaces a text log's own "
          "(CSV default XYZ)",
          "AXES");
  AddInteger(*c, "--gyro-clock-offset-us", &a->gyroClockOffsetUs, -(int64_t{1} << 53),
             int64_t{1} << 53, "added to the gyro log's times to put them on the frames' clock");
  AddText(*c, "--ois", &a->ois, "the OIS log (lens positions)", "FILE");
  c->add_option("--ois-format", a->oisFormat, "the OIS log's layout: auto, text or csv")
      ->type_name("FORMAT");
  AddText(*c, "--ois-columns", &a->oisColumns, "CSV: the OIS log's columns", "t=N,x=N,y=N,z=N");
  AddText(*c, "--ois-time-unit", &a->oisTimeUnit, "CSV: the unit of the OIS log's times", "UNIT");
  AddText(*c, "--ois-orientation", &a->oisOrientation,
          "the library's OIS x, y, z from the log's axes", "AXES");
  AddInteger(*c, "--ois-clock-offset-us", &a->oisClockOffsetUs, -(int64_t{1} << 53),
             int64_t{1} << 53, "added to the OIS log's times");
  c->add_option("--frames", a->frames,
                "the frame list: CSV with start and optionally exposure, readout, frame_no")
      ->required()
      ->type_name("FILE");
  AddText(*c, "--frame-time-unit", &a->frameTimeUnit,
          "the unit of frame list columns named without a suffix", "UNIT");
  AddInteger(*c, "--exposure-us", &a->exposureUs, 0, INT32_MAX,
             "every frame's exposure time, for a list without an exposure column");
  AddNumber(*c, "--readout-us", &a->readoutUs, 0.0, 1e9,
            "every frame's readout time, for a list without a readout column (else the text "
            "log's frame_readout_time)");
  c->add_option("--size", a->size, "the frame size in pixels")
      ->required()
      ->type_name("WIDTHxHEIGHT");
  AddText(*c, "--camera", &a->camera,
          "the camera's identity, as a tuning entry matches it (default 0,0,0, no device)",
          "TYPE,FRONT,ID[,DEVICE]");
  AddInteger(*c, "--request-us", &a->requestUs, 0, int64_t{1} << 53,
             "the capture request's time on the frames' clock (default: the first frame's)");
  AddInteger(*c, "--margin-us", &a->marginUs, 0, 1000000000,
             "time kept on each side of a frame's exposure window (default: the magnitude of "
             "the tuning entry's gyro and OIS offsets)");
  c->add_option("--tuning", a->tuning,
                "the tuning file that the manifest names, relative to FOLDER")
      ->required()
      ->type_name("PATH");
  c->add_option("--raw", a->raw, "a packed RAW frame, once per frame in order (with --faces)")
      ->type_name("FILE");
  AddInteger(*c, "--raw-bit", &a->rawBit, 10, 12, "bits per RAW sample, 10 or 12 (default 10)");
  AddInteger(*c, "--bayer", &a->bayer, 0, 8, "the RAW frames' Bayer pattern code (default 0)");
  AddText(*c, "--faces", &a->faces,
          "face boxes: CSV frame_no,left,top,right,bottom[,roll,pitch,yaw]", "FILE");
  c->add_option("--description", a->description,
                "text put before the import's own account in the manifest's description")
      ->type_name("TEXT");
  AddText(*c, "--delimiter", &a->delimiter,
          "CSV: the character between fields of every CSV file read, comma, semicolon or tab "
          "(default: each file's own, from its first line)",
          "comma|semicolon|tab");
  c->add_flag("--inline", a->inlineSamples,
              "write the samples into the manifest instead of CSV files");
  c->add_flag("--force", a->force,
              "write the burst even when no frame of it can be scored as given (by default "
              "import then fails and writes nothing)");
  SetCommandAction(*c, [a] { return RunImport(*a); });
}

}  // namespace findsharp::tool
