// findsharp synth FOLDER --tuning PATH [options]: writes a synthetic burst.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "burst/TuningFile.h"
#include "cli/Commands.h"
#include "report/LibraryCommand.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

// The width of a render when no --size is given.
constexpr int kDefaultRenderWidth = 1024;

// Starting points; every option below overrides them.
SynthSettings Preset(const std::string& name) {
  SynthSettings s;
  if (name == "steady") {
    // A steady hand, OIS on; the request falls on the middle frame.
    s.frames = 5;
    s.requestOffsetUs = 2 * s.frameIntervalUs;
    s.shake.tremorRadPerS = 0.008;
    s.oisHz = 200.0;
    s.description =
        "A steady hand with OIS: every frame is sharp enough, so the one closest to "
        "the capture request wins.";
  } else if (name == "shaky") {
    // Pressing the shutter shakes the camera; it settles a few frames later.
    s.frames = 6;
    s.requestOffsetUs = 0;
    s.shake.tremorRadPerS = 0.02;
    s.shake.pressRadPerS = 0.5;
    s.shake.pressWidthUs = 50000.0;
    s.camera.cameraID = 2.0f;
    s.gyroHz = 400.0;
    s.description =
        "Pressing the shutter shakes the camera; the sharp frames come only after "
        "the capture request.";
  } else if (name == "continuous") {
    // Continuous hand-held shooting: no press, a drift and tremor, so that
    // every frame blurs by a few pixels and the sharpest is hard to tell.
    s.frames = 6;
    s.requestOffsetUs = 2 * s.frameIntervalUs;
    s.exposureUs = 30000;
    s.shake.tremorRadPerS = 0.04;
    s.shake.driftRadPerS = 0.12;
    s.shake.pressRadPerS = 0.0;
    s.gyroHz = 1000.0;
    s.oisHz = 200.0;
    s.description =
        "Continuous hand shake without a press: every frame blurs by a few pixels "
        "and none stands out, so the choice rests on how each frame's track spreads.";
  } else if (name == "faces") {
    // The front camera: small RAW frames with a face each.
    s.frames = 3;
    s.width = 320;
    s.height = 240;
    s.readoutUs = 8000.0f;
    s.exposureUs = 15000;
    s.requestOffsetUs = s.frameIntervalUs;
    s.camera.frontFlag = 1.0f;
    s.camera.cameraID = 1.0f;
    s.shake.tremorRadPerS = 0.015;
    s.faces = 1;
    s.description =
        "Front camera with a face in every frame, 10-bit RAW: replayed through the "
        "eye-open pass.";
  } else if (name == "default") {
    // The default camera is the rear main camera, whose tuning entry in the
    // sample tuning file wants OIS samples: without them no frame could be
    // chosen.
    s.oisHz = 200.0;
  } else {
    throw UsageError("synth: --preset expects steady, shaky, continuous, faces or default, got '" +
                     name + "'");
  }
  return s;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  return parts;
}

float FloatPart(const std::string& option, const std::string& text) {
  float value = 0.0f;
  if (!ParseFloatText(text, &value)) {
    throw UsageError("synth: " + option + ": '" + text + "' is not a number");
  }
  return value;
}

// The command line's values; the preset's settings stand where one is absent.
struct SynthOptions {
  std::string preset = "default";
  bool inlineSamples = false;
  bool force = false;
  std::string folder;
  std::optional<std::string> tuning, description, size, camera, oisGain, render, renderFace;
  std::optional<long long> frames, firstFrameNo, firstFrameUs, frameIntervalUs, exposureUs,
      requestOffsetUs, faces, rawBit, bayer, seed, truthBands, sampleMarginUs, count;
  std::optional<double> readoutUs, gyroHz, oisHz, gyroOffsetUs, oisOffsetUs, oisCompensation,
      focalPx, tremorHz, tremorRadPerS, driftRadPerS, noiseRadPerS, pressRadPerS, pressWidthMs,
      fullWell, readNoise;
};

// --render-face LEFT,TOP,RIGHT,BOTTOM in the source's pixels.
std::array<int, 4> FaceBoxOf(const std::string& text) {
  const std::vector<std::string> parts = SplitCommas(text);
  std::array<int, 4> box{};
  bool valid = parts.size() == 4;
  for (size_t i = 0; valid && i < 4; ++i) {
    const char* end = parts[i].c_str() + parts[i].size();
    const auto parsed = std::from_chars(parts[i].c_str(), end, box[i]);
    valid = !parts[i].empty() && parsed.ec == std::errc() && parsed.ptr == end && box[i] >= 0 &&
            box[i] <= 1000000;
  }
  if (!valid || box[2] < box[0] || box[3] < box[1]) {
    throw UsageError("synth: --render-face expects LEFT,TOP,RIGHT,BOTTOM in source pixels, got '" +
                     text + "'");
  }
  return box;
}

void ApplySize(const std::string& text, SynthSettings* s) {
  const size_t x = text.find('x');
  long width = 0;
  long height = 0;
  const char* end = text.c_str() + text.size();
  bool ok = x != std::string::npos && x > 0;
  if (ok) {
    const auto parsedWidth = std::from_chars(text.c_str(), text.c_str() + x, width);
    const auto parsedHeight = std::from_chars(text.c_str() + x + 1, end, height);
    ok = parsedWidth.ec == std::errc() && parsedWidth.ptr == text.c_str() + x &&
         parsedHeight.ec == std::errc() && parsedHeight.ptr == end && x + 1 < text.size();
  }
  if (!ok || width < 1 || width > 65535 || height < 1 || height > 65535) {
    throw UsageError("synth: --size expects WIDTHxHEIGHT, got '" + text + "'");
  }
  s->width = static_cast<int>(width);
  s->height = static_cast<int>(height);
}

SynthSettings SettingsOf(const SynthOptions& o) {
  SynthSettings s = Preset(o.preset);
  if (o.tuning) s.tuningPath = *o.tuning;
  if (o.description) s.description = *o.description;
  if (o.frames) s.frames = static_cast<int>(*o.frames);
  if (o.firstFrameNo) s.firstFrameNo = static_cast<int>(*o.firstFrameNo);
  if (o.firstFrameUs) s.firstFrameUs = static_cast<uint64_t>(*o.firstFrameUs);
  if (o.frameIntervalUs) s.frameIntervalUs = static_cast<int>(*o.frameIntervalUs);
  if (o.exposureUs) s.exposureUs = static_cast<int>(*o.exposureUs);
  if (o.readoutUs) s.readoutUs = static_cast<float>(*o.readoutUs);
  if (o.size) ApplySize(*o.size, &s);
  if (o.camera) {
    const std::vector<std::string> parts = SplitCommas(*o.camera);
    if (parts.size() != 4) {
      throw UsageError("synth: --camera expects deviceType,frontFlag,cameraID,deviceName");
    }
    s.camera.deviceType = FloatPart("--camera", parts[0]);
    s.camera.frontFlag = FloatPart("--camera", parts[1]);
    s.camera.cameraID = FloatPart("--camera", parts[2]);
    s.camera.deviceName = parts[3];
  }
  if (o.requestOffsetUs) s.requestOffsetUs = *o.requestOffsetUs;
  if (o.gyroHz) s.gyroHz = *o.gyroHz;
  if (o.oisHz) s.oisHz = *o.oisHz;
  if (o.gyroOffsetUs) s.gyroOffsetUs = *o.gyroOffsetUs;
  if (o.oisOffsetUs) s.oisOffsetUs = *o.oisOffsetUs;
  if (o.sampleMarginUs) s.sampleMarginUs = static_cast<uint64_t>(*o.sampleMarginUs);
  if (o.oisCompensation) s.oisCompensation = *o.oisCompensation;
  if (o.focalPx) s.focalPx = *o.focalPx;
  if (o.oisGain) {
    const std::vector<std::string> parts = SplitCommas(*o.oisGain);
    if (parts.size() != 2) throw UsageError("synth: --ois-gain expects GAINX,GAINY");
    s.oisGainX = FloatPart("--ois-gain", parts[0]);
    s.oisGainY = FloatPart("--ois-gain", parts[1]);
  }
  if (o.tremorHz) s.shake.tremorHz = *o.tremorHz;
  if (o.tremorRadPerS) s.shake.tremorRadPerS = *o.tremorRadPerS;
  if (o.driftRadPerS) s.shake.driftRadPerS = *o.driftRadPerS;
  if (o.noiseRadPerS) s.shake.noiseRadPerS = *o.noiseRadPerS;
  if (o.pressRadPerS) s.shake.pressRadPerS = *o.pressRadPerS;
  if (o.pressWidthMs) s.shake.pressWidthUs = *o.pressWidthMs * 1000.0;
  if (o.faces) s.faces = static_cast<int>(*o.faces);
  if (o.rawBit) s.rawBit = static_cast<int>(*o.rawBit);
  if (o.bayer) s.bayerPattern = static_cast<int>(*o.bayer);
  if (o.seed) s.shake.seed = static_cast<uint64_t>(*o.seed);
  if (o.render) {
    if (o.render->empty()) throw UsageError("synth: --render expects an image file or 'chart'");
    s.render.source = *o.render;
  }
  // Rendering is the slow part: a frame of the presets' 12 MP takes seconds.
  // Without --size a render is made at 1024 pixels across, in the preset's
  // aspect ratio, which takes a fraction of that.
  if (o.render && !o.size && s.width > kDefaultRenderWidth) {
    const int width = kDefaultRenderWidth;
    const int height = std::max(
        2,
        static_cast<int>(std::lround(static_cast<double>(s.height) * width / s.width / 2.0)) * 2);
    std::fprintf(stderr,
                 "synth: --render without --size renders %d x %d frames (--size %dx%d renders "
                 "the preset's full size, about %.0f times the work)\n",
                 width, height, s.width, s.height,
                 static_cast<double>(s.width) * s.height / (static_cast<double>(width) * height));
    s.width = width;
    s.height = height;
  }
  if (o.fullWell) s.render.fullWellElectrons = *o.fullWell;
  if (o.readNoise) s.render.readNoiseCodes = *o.readNoise;
  if (o.truthBands) s.render.truthBands = static_cast<int>(*o.truthBands);
  if (o.renderFace) {
    if (!o.render) throw UsageError("synth: --render-face needs --render");
    s.render.faceBox = FaceBoxOf(*o.renderFace);
  }
  if ((o.fullWell || o.readNoise || o.truthBands) && !o.render) {
    throw UsageError("synth: --full-well, --read-noise and --truth-bands need --render");
  }
  return s;
}

// The names synth writes: burst.json, gyro_<n>.csv, ois_<n>.csv, frame_<n>.raw.
bool IsSynthFile(const std::string& name) {
  if (name == kDefaultManifestName) return true;
  for (const auto& [prefix, suffix] : {std::pair<std::string, std::string>{"gyro_", ".csv"},
                                       {"ois_", ".csv"},
                                       {"frame_", ".raw"}}) {
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix)) {
      continue;
    }
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.find_first_not_of("0123456789") == std::string::npos) return true;
  }
  return false;
}

// A folder that holds anything is refused unless --force; then the files of
// the burst that synth wrote there before are removed, so that none is left
// beside the new manifest. Other files stay.
void PrepareFolder(const std::string& folder, bool force) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status)) throw UsageError("synth: " + folder + " is not a folder");
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path());
  if (error) throw InputError(folder, 0, "", "cannot list the folder: " + error.message());
  if (entries.empty()) return;
  if (!force) {
    throw UsageError("synth: " + folder + " is not empty (" + std::to_string(entries.size()) +
                     " entries, such as " + entries.front().filename().string() +
                     "); --force replaces the burst that synth wrote there before");
  }
  size_t removed = 0;
  std::vector<std::string> kept;
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    if (IsSynthFile(name) && fs::is_regular_file(fs::symlink_status(entry, error))) {
      if (!fs::remove(entry, error)) {
        throw InputError(entry.string(), 0, "", "cannot remove it: " + error.message());
      }
      ++removed;
    } else {
      kept.push_back(name);
    }
  }
  std::string keptText;
  for (const std::string& name : kept) keptText += (keptText.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "synth: --force: removed %zu files of the burst in %s%s\n", removed,
               folder.c_str(), kept.empty() ? "" : ("; kept " + keptText).c_str());
}

// The tuning path as the manifest is to name it: relative to the burst's
// folder whenever it can be. A relative path names a file beside the
// burst; one that exists only from the current folder is rewritten relative
// to the burst.
std::string ManifestTuningPath(const std::string& folder, const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::absolute(folder, error).lexically_normal();
  fs::path target;
  if (fs::path(given).is_absolute()) {
    target = fs::path(given).lexically_normal();
  } else if (!fs::exists(base / given, error) && fs::exists(given, error)) {
    target = fs::absolute(given, error).lexically_normal();
  } else {
    return given;
  }
  const fs::path relative = target.lexically_relative(base);
  // A relative path that climbs to the root says no more than the absolute
  // one and breaks as soon as the burst moves: keep the absolute path then.
  size_t climbs = 0;
  for (const fs::path& part : relative) climbs += part == ".." ? 1 : 0;
  size_t depth = 0;
  for (const fs::path& part : base.relative_path()) depth += part.empty() ? 0 : 1;
  const std::string written =
      relative.empty() || climbs >= depth ? target.string() : relative.string();
  if (written != given) {
    if (fs::path(written).is_absolute()) {
      std::fprintf(stderr, "synth: the manifest names the tuning file %s by its absolute path %s\n",
                   given.c_str(), written.c_str());
    } else {
      std::fprintf(stderr, "synth: the manifest names the tuning file %s as %s (relative to %s)\n",
                   given.c_str(), written.c_str(), folder.c_str());
    }
  }
  return written;
}

// Says so when the burst can never have a frame chosen because the entry
// that its camera gets wants OIS samples and the burst has none.
void WarnWhenNothingCanBeChosen(const Burst& burst, const std::string& tuningPath) {
  if (burst.frames.empty() || burst.frames.front().hasOis) return;
  try {
    const TuningFile tuning(tuningPath);
    const BurstFrame& frame = burst.frames.front();
    const CameraMatch match =
        tuning.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    if (match.calibration.oisflag == 1 || match.calibration.oisflag == 2) {
      std::fprintf(stderr,
                   "synth: warning: the camera gets %s of %s, which has oisflag %d and wants OIS "
                   "samples, but the burst has none (--ois-hz 0): no frame can be chosen; give "
                   "--ois-hz\n",
                   EntryName(match).c_str(), tuningPath.c_str(), match.calibration.oisflag);
    }
  } catch (const InputError&) {
    // A tuning file that cannot be read is reported when the burst is used.
  }
}

int RunOneSynth(const SynthOptions& options) {
  SynthSettings s = SettingsOf(options);
  WriteOptions writeOptions;
  writeOptions.inlineSamples = options.inlineSamples;
  const std::string& folder = options.folder;

  if (s.tuningPath.empty()) {
    throw UsageError("synth: --tuning PATH is needed: the tuning file, relative to " + folder);
  }
  s.tuningPath = ManifestTuningPath(folder, s.tuningPath);
  const std::string resolved = ResolveBesideManifest(
      (std::filesystem::path(folder) / kDefaultManifestName).string(), s.tuningPath);
  if (resolved.size() > kMaxTuningPathLength) {
    throw UsageError("synth: the tuning path " + resolved + " has " +
                     std::to_string(resolved.size()) +
                     " characters; the library loads tuning files by paths of at most " +
                     std::to_string(kMaxTuningPathLength));
  }
  const Burst burst = SynthesizeBurst(s);
  PrepareFolder(folder, options.force);
  const std::string manifest = WriteBurst(burst, folder, writeOptions);
  std::printf("wrote %s: %d frames%s\n", manifest.c_str(), s.frames,
              !burst.frames.front().faces.empty() ? ", with RAW frames and faces"
              : burst.CarriesRaw()                ? ", with rendered RAW frames"
                                                  : "");
  if (!std::filesystem::exists(resolved)) {
    std::fprintf(stderr, "note: the tuning file %s does not exist yet\n", resolved.c_str());
  } else {
    WarnWhenNothingCanBeChosen(burst, resolved);
  }
  return 0;
}

// --count N: N bursts in FOLDER/burst_00 ... with the seeds in sequence from
// the one given (or the preset's).
int RunSynth(const SynthOptions& options) {
  if (!options.count) return RunOneSynth(options);
  const long long count = *options.count;
  const uint64_t firstSeed = SettingsOf(options).shake.seed;
  const int digits = count > 100 ? static_cast<int>(std::to_string(count - 1).size()) : 2;
  std::error_code error;
  std::filesystem::create_directories(options.folder, error);
  if (error) {
    throw InputError(options.folder, 0, "", "cannot make the folder: " + error.message());
  }
  for (long long k = 0; k < count; ++k) {
    SynthOptions one = options;
    one.count.reset();
    one.seed = static_cast<long long>(firstSeed + static_cast<uint64_t>(k));
    char name[32];
    std::snprintf(name, sizeof(name), "burst_%0*lld", digits, k);
    one.folder = (std::filesystem::path(options.folder) / name).string();
    std::fprintf(stderr, "synth: burst %lld of %lld, seed %lld\n", k + 1, count, *one.seed);
    const int status = RunOneSynth(one);
    if (status != 0) return status;
  }
  return 0;
}

// Text options keep their value for the action.
void AddText(CLI::App& command, const std::string& name, std::optional<std::string>* target,
             const std::string& help, const std::string& typeName) {
  command
      .add_option_function<std::string>(
          name, [target](const std::string& text) { *target = text; }, help)
      ->type_name(typeName);
}

}  // namespace

void AddSynthCommand(CLI::App& app) {
  auto o = std::make_shared<SynthOptions>();
  CLI::App* c = app.add_subcommand("synth", "write a synthetic burst");
  SetCommandDetails(
      *c,
      "Writes a synthetic burst: frames of a rolling-shutter camera held by a shaking\n"
      "hand, with gyro and OIS logs and, with --faces, packed RAW frames. A preset\n"
      "gives the starting values; every other option overrides one of them\n"
      "(docs/burst-format.md describes the model).\n"
      "\n"
      "--render IMAGE renders every frame's RAW data from a sharp photograph (any\n"
      "image OpenCV reads; 'chart' for the built-in resolution chart): a pinhole\n"
      "camera with --focal-px, the rolling shutter, the exposure and the hand's\n"
      "rotation integrated on its own, the OIS lens moving the image, the colour\n"
      "filter of --bayer and --raw-bit packing, optional shot and read noise. Each\n"
      "frame's ground truth (the blur extent per band and its mean, measured on the\n"
      "renderer's motion) goes into the manifest (docs/evaluation.md).");
  c->add_option("FOLDER", o->folder, "the folder to write the burst into")->required();
  c->add_option("--preset", o->preset,
                "starting values: steady, shaky, continuous, faces or default")
      ->type_name("NAME");
  AddText(*c, "--tuning", &o->tuning,
          "the tuning file that the manifest names (needed): relative to FOLDER, or a path "
          "from the current folder, which is written relative to FOLDER",
          "PATH");
  AddText(*c, "--description", &o->description, "the manifest's description", "TEXT");
  c->add_flag("--force", o->force,
              "write into a folder that is not empty, removing the files of the burst that "
              "synth wrote there before");
  c->add_flag("--inline", o->inlineSamples,
              "write the samples into the manifest instead of CSV files");
  AddInteger(*c, "--frames", &o->frames, 1, kMaxBurstFrames, "number of frames");
  AddInteger(*c, "--first-frame-no", &o->firstFrameNo, 0, 1000000, "frameNo of the first frame");
  AddInteger(*c, "--first-frame-us", &o->firstFrameUs, 1000000, int64_t{1} << 52,
             "sample clock time of the first frame's first row, in microseconds");
  AddInteger(*c, "--frame-interval-us", &o->frameIntervalUs, 1, 10000000,
             "time from one frame to the next, in microseconds");
  AddInteger(*c, "--exposure-us", &o->exposureUs, 1, 10000000, "exposure time of a row");
  AddNumber(*c, "--readout-us", &o->readoutUs, 0.0, 1e7,
            "rolling-shutter readout, first row to last, in microseconds");
  AddText(*c, "--size", &o->size, "image size in pixels", "WIDTHxHEIGHT");
  AddText(*c, "--camera", &o->camera, "the camera's identity, as a tuning entry matches it",
          "TYPE,FRONT,ID,DEVICE");
  AddInteger(*c, "--request-offset-us", &o->requestOffsetUs, -60000000, 60000000,
             "the capture request, after the first frame's time, in microseconds");
  AddNumber(*c, "--gyro-hz", &o->gyroHz, 1.0, 100000.0, "gyro sample rate");
  AddNumber(*c, "--ois-hz", &o->oisHz, 0.0, 100000.0, "OIS sample rate, 0 for no OIS log");
  AddInteger(*c, "--sample-margin-us", &o->sampleMarginUs, 1000, 100000,
             "how far the gyro and OIS logs reach before and after the exposures (10000)");
  AddNumber(*c, "--gyro-offset-us", &o->gyroOffsetUs, -99999.0, 99999.0,
            "where the gyro timestamps sit against the true times (the tuning's gyroOffsetUs)");
  AddNumber(*c, "--ois-offset-us", &o->oisOffsetUs, -99999.0, 99999.0,
            "where the OIS timestamps sit against the true times (the tuning's oisOffsetUs)");
  AddNumber(*c, "--ois-compensation", &o->oisCompensation, 0.0, 1.0,
            "share of the image motion that the lens takes out");
  AddNumber(*c, "--focal-px", &o->focalPx, 1.0, 1e6, "focal length in pixels");
  AddText(*c, "--ois-gain", &o->oisGain, "the OIS gains: lens position units per pixel",
          "GAINX,GAINY");
  AddNumber(*c, "--tremor-hz", &o->tremorHz, 0.01, 1000.0, "the hand tremor's frequency");
  AddNumber(*c, "--tremor-rad-s", &o->tremorRadPerS, 0.0, 100.0,
            "RMS tremor about X and Y, in rad/s (40 % of it about Z)");
  AddNumber(*c, "--drift-rad-s", &o->driftRadPerS, 0.0, 100.0,
            "largest constant drift per axis, in rad/s");
  AddNumber(*c, "--noise-rad-s", &o->noiseRadPerS, 0.0, 100.0,
            "largest uniform sensor noise, in rad/s");
  AddNumber(*c, "--press-rad-s", &o->pressRadPerS, 0.0, 100.0,
            "extra shake around the capture request, in rad/s");
  AddNumber(*c, "--press-width-ms", &o->pressWidthMs, 0.001, 10000.0,
            "width of the press's shake, in milliseconds");
  AddInteger(*c, "--faces", &o->faces, 0, kMaxFaces,
             "faces per frame; more than 0 also writes packed RAW frames");
  AddInteger(*c, "--raw-bit", &o->rawBit, 10, 12, "bits per RAW sample");
  AddInteger(*c, "--bayer", &o->bayer, 0, 8, "the RAW frames' Bayer pattern code");
  AddInteger(*c, "--seed", &o->seed, 0, INT64_MAX, "picks another hand");
  AddInteger(*c, "--count", &o->count, 1, 100000,
             "write this many bursts, FOLDER/burst_00 and on, with the seeds in sequence from "
             "--seed (a relative --tuning names the file from each burst's folder)");
  AddText(*c, "--render", &o->render,
          "render the RAW frames from this image file, or from the built-in chart ('chart')",
          "IMAGE|chart");
  AddNumber(*c, "--full-well", &o->fullWell, 0.0, 1e9,
            "with --render: electrons at white, for shot noise (0: none)");
  AddNumber(*c, "--read-noise", &o->readNoise, 0.0, 1e4,
            "with --render: read noise, standard deviation in RAW codes");
  AddInteger(*c, "--truth-bands", &o->truthBands, 1, 4096,
             "with --render: bands of rows that the ground truth measures (default 16)");
  AddText(*c, "--render-face", &o->renderFace,
          "with --render: a face's box in the source image, given to every frame",
          "LEFT,TOP,RIGHT,BOTTOM");
  SetCommandAction(*c, [o] { return RunSynth(*o); });
}

}  // namespace findsharp::tool
