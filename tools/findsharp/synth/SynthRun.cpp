// SPDX-License-Identifier: Apache-2.0
#include "synth/SynthRun.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "burst/TuningFile.h"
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

}  // namespace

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

}  // namespace findsharp::tool
