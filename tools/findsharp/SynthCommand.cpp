// findsharp synth FOLDER --tuning PATH [options]: writes a synthetic burst.
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "BurstWriter.h"
#include "Commands.h"
#include "InputError.h"
#include "SampleCsv.h"
#include "SynthBurst.h"

namespace findsharp::tool {
namespace {

// Starting points; every option below overrides them.
SynthSettings Preset(const std::string& name) {
  SynthSettings s;
  if (name == "steady") {
    // A steady hand, OIS on; the request falls on the middle frame.
    s.frames = 5;
    // Two intervals lead from frame 0 to frame 2 of 0 to 4. The product is fixed here, so a later
    // --frame-interval-us changes the spacing but not this offset; --request-offset-us sets it.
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
  } else if (name != "default") {
    throw UsageError("synth: --preset expects steady, shaky, faces or default, got '" + name + "'");
  }
  return s;
}

// Empty parts between commas are kept, but nothing is added after a trailing comma: "a,,b" gives
// three parts, "a,b," gives two and an empty text none. Callers check the number of parts before
// they index them.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  return parts;
}

// Wraps ParseFloatText so that a bad part stops the command with the option's name and the text at
// fault.
float FloatPart(const std::string& option, const std::string& text) {
  float value = 0.0f;
  if (!ParseFloatText(text, &value)) {
    throw UsageError("synth: " + option + ": '" + text + "' is not a number");
  }
  return value;
}

}  // namespace

// Starts from the preset and lets each given option overwrite its settings, so the preset has to
// be read first. Checks that involve two settings wait until the options are read. Only then is
// the burst made in memory and written to the folder, so a usage error comes before any writing.
int RunSynth(CommandLine& arguments) {
  SynthSettings s = Preset(arguments.Value("--preset").value_or("default"));
  WriteOptions writeOptions;
  writeOptions.inlineSamples = arguments.Flag("--inline");
  if (auto v = arguments.Value("--tuning")) s.tuningPath = *v;
  if (auto v = arguments.Value("--description")) s.description = *v;
  if (auto v = arguments.Integer("--frames", 1, kMaxBurstFrames)) s.frames = static_cast<int>(*v);
  if (auto v = arguments.Integer("--first-frame-no", 0, 1000000)) {
    s.firstFrameNo = static_cast<int>(*v);
  }
  if (auto v = arguments.Integer("--first-frame-us", 1000000, int64_t{1} << 52)) {
    s.firstFrameUs = static_cast<uint64_t>(*v);
  }
  if (auto v = arguments.Integer("--frame-interval-us", 1, 10000000)) {
    s.frameIntervalUs = static_cast<int>(*v);
  }
  if (auto v = arguments.Integer("--exposure-us", 1, 10000000)) s.exposureUs = static_cast<int>(*v);
  if (auto v = arguments.Number("--readout-us", 0.0, 1e7)) s.readoutUs = static_cast<float>(*v);
  if (auto v = arguments.Value("--size")) {
    const size_t x = v->find('x');
    char* end = nullptr;
    // strtol stops at the first character that does not belong to the number, so for 640x480 the
    // width is good only if it stops exactly at the x, index 3. Without an x nothing is parsed and
    // end stays null; widthOk is then false and keeps the check below from reading through it.
    const long width = x == std::string::npos ? 0 : std::strtol(v->c_str(), &end, 10);
    const bool widthOk = x != std::string::npos && end == v->c_str() + x;
    const long height = widthOk ? std::strtol(v->c_str() + x + 1, &end, 10) : 0;
    // An empty side parses as 0 and is refused by the lower bounds, so x480 and 640x both fail
    // here.
    if (!widthOk || *end != '\0' || width < 1 || width > 65535 || height < 1 || height > 65535) {
      throw UsageError("synth: --size expects WIDTHxHEIGHT, got '" + *v + "'");
    }
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
  }
  if (auto v = arguments.Value("--camera")) {
    const std::vector<std::string> parts = SplitCommas(*v);
    // Since a trailing comma adds no part, a text such as 1,0,2, has three parts and is refused:
    // the device name cannot be empty.
    if (parts.size() != 4) {
      throw UsageError("synth: --camera expects deviceType,frontFlag,cameraID,deviceName");
    }
    s.camera.deviceType = FloatPart("--camera", parts[0]);
    s.camera.frontFlag = FloatPart("--camera", parts[1]);
    s.camera.cameraID = FloatPart("--camera", parts[2]);
    s.camera.deviceName = parts[3];
  }
  if (auto v = arguments.Integer("--request-offset-us", -60000000, 60000000)) {
    s.requestOffsetUs = *v;
  }
  if (auto v = arguments.Number("--gyro-hz", 1.0, 100000.0)) s.gyroHz = *v;
  if (auto v = arguments.Number("--ois-hz", 0.0, 100000.0)) s.oisHz = *v;
  if (auto v = arguments.Number("--gyro-offset-us", -9999.0, 9999.0)) s.gyroOffsetUs = *v;
  if (auto v = arguments.Number("--ois-offset-us", -9999.0, 9999.0)) s.oisOffsetUs = *v;
  if (auto v = arguments.Number("--ois-compensation", 0.0, 1.0)) s.oisCompensation = *v;
  if (auto v = arguments.Number("--focal-px", 1.0, 1e6)) s.focalPx = *v;
  if (auto v = arguments.Value("--ois-gain")) {
    const std::vector<std::string> parts = SplitCommas(*v);
    if (parts.size() != 2) throw UsageError("synth: --ois-gain expects GAINX,GAINY");
    s.oisGainX = FloatPart("--ois-gain", parts[0]);
    s.oisGainY = FloatPart("--ois-gain", parts[1]);
  }
  if (auto v = arguments.Number("--tremor-hz", 0.01, 1000.0)) s.shake.tremorHz = *v;
  if (auto v = arguments.Number("--tremor-rad-s", 0.0, 100.0)) s.shake.tremorRadPerS = *v;
  if (auto v = arguments.Number("--drift-rad-s", 0.0, 100.0)) s.shake.driftRadPerS = *v;
  if (auto v = arguments.Number("--noise-rad-s", 0.0, 100.0)) s.shake.noiseRadPerS = *v;
  if (auto v = arguments.Number("--press-rad-s", 0.0, 100.0)) s.shake.pressRadPerS = *v;
  if (auto v = arguments.Number("--press-width-ms", 0.001, 10000.0)) {
    // The option is in milliseconds and the setting in microseconds: 50 becomes 50000, the value
    // that the shaky preset uses.
    s.shake.pressWidthUs = *v * 1000.0;
  }
  if (auto v = arguments.Integer("--faces", 0, kMaxFaces)) s.faces = static_cast<int>(*v);
  if (auto v = arguments.Integer("--raw-bit", 10, 12)) s.rawBit = static_cast<int>(*v);
  if (auto v = arguments.Integer("--bayer", 0, 8)) s.bayerPattern = static_cast<int>(*v);
  if (auto v = arguments.Integer("--seed", 0, INT64_MAX)) s.shake.seed = static_cast<uint64_t>(*v);
  if (auto v = arguments.Value("--render")) {
    // An empty source stands for no rendering in the check of --render-face below, so it cannot be
    // accepted as a name.
    if (v->empty()) throw UsageError("synth: --render expects an image file or 'chart'");
    s.render.source = *v;
  }
  if (auto v = arguments.Number("--full-well", 0.0, 1e9)) s.render.fullWellElectrons = *v;
  if (auto v = arguments.Number("--read-noise", 0.0, 1e4)) s.render.readNoiseCodes = *v;
  if (auto v = arguments.Integer("--truth-bands", 1, 4096))
    s.render.truthBands = static_cast<int>(*v);
  if (auto v = arguments.Value("--render-face")) {
    const std::vector<std::string> parts = SplitCommas(*v);
    std::array<int, 4> box{};
    bool valid = parts.size() == 4;
    for (size_t i = 0; valid && i < 4; ++i) {
      char* end = nullptr;
      const long value = std::strtol(parts[i].c_str(), &end, 10);
      // The empty test is needed because strtol on an empty text gives 0 with end at the
      // terminator, which would look like a valid 0.
      valid = !parts[i].empty() && *end == '\0' && value >= 0 && value <= 1000000;
      box[i] = static_cast<int>(value);
    }
    // Equal edges pass: 10,10,10,10 is accepted, while 20,10,10,30 is refused because its right
    // edge lies left of its left one.
    if (!valid || box[2] < box[0] || box[3] < box[1]) {
      throw UsageError(
          "synth: --render-face expects LEFT,TOP,RIGHT,BOTTOM in source pixels, got '" + *v + "'");
    }
    s.render.faceBox = box;
  }
  // Tested after both options are read, so their order on the command line does not matter.
  if (s.render.faceBox && s.render.source.empty()) {
    throw UsageError("synth: --render-face needs --render");
  }
  const std::string folder = arguments.Positionals(1, 1).front();

  if (s.tuningPath.empty()) {
    throw UsageError("synth: --tuning PATH is needed: the tuning file, relative to " + folder);
  }
  const Burst burst = SynthesizeBurst(s);
  const std::string manifest = WriteBurst(burst, folder, writeOptions);
  // Faces are looked for in the first frame only, and they take precedence over the plain RAW
  // wording.
  std::printf("wrote %s: %d frames%s\n", manifest.c_str(), s.frames,
              !burst.frames.front().faces.empty() ? ", with RAW frames and faces"
              : burst.CarriesRaw()                ? ", with rendered RAW frames"
                                                  : "");
  // The tuning path is relative to the burst's folder, so it is tested from there; an absolute
  // path replaces the folder when the two are joined. A missing file only earns a note and the
  // exit code stays 0, so the burst can be written before its tuning file.
  if (!std::filesystem::exists(std::filesystem::path(folder) / s.tuningPath)) {
    std::fprintf(stderr, "note: the tuning file %s does not exist yet\n",
                 (std::filesystem::path(folder) / s.tuningPath).lexically_normal().c_str());
  }
  return 0;
}

}  // namespace findsharp::tool
