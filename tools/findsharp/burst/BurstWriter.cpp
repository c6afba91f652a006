#include "burst/BurstWriter.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>

#include <nlohmann/json.hpp>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"

namespace findsharp::tool {
namespace {

using Json = nlohmann::ordered_json;

// The float's shortest text read as a double: the manifest shows 0.1, not
// 0.100000001490116, and reading it back gives the same float.
// Read with from_chars, the same under every locale.
double FloatValue(float value) {
  const std::string text = FloatText(value);
  double result = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

// Ground truth to a thousandth of a pixel, and within what a float holds.
double TruthValue(double px) {
  return FloatValue(static_cast<float>(std::round(px * 1000.0) / 1000.0));
}

Json InlineSamples(const std::vector<SensorSample>& samples) {
  Json list = Json::array();
  for (const SensorSample& sample : samples) {
    const uint64_t timestamp = sample.timestampUs;
    list.push_back({timestamp, FloatValue(sample.x), FloatValue(sample.y), FloatValue(sample.z)});
  }
  return list;
}

Json SampleSource(const std::vector<SensorSample>& samples, const std::string& folder,
                  const std::string& csvName, const WriteOptions& options) {
  Json source = Json::object();
  if (options.inlineSamples) {
    source["samples"] = InlineSamples(samples);
  } else {
    WriteSampleCsv((std::filesystem::path(folder) / csvName).string(), samples);
    source["csv"] = csvName;
  }
  return source;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw InputError(path, 0, "", "could not be written");
}

bool AllScalars(const Json& array) {
  for (const Json& element : array) {
    if (element.is_structured()) return false;
  }
  return true;
}

// Indented like dump(2), but an array of plain values stays on one line, so
// that a sample reads [t, x, y, z] and a burst stays short.
void WritePretty(std::ostream& out, const Json& value, int indent) {
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  const std::string closing(static_cast<size_t>(indent), ' ');
  if (value.is_object() && !value.empty()) {
    out << "{\n";
    size_t i = 0;
    for (const auto& member : value.items()) {
      out << inner << Json(member.key()).dump() << ": ";
      WritePretty(out, member.value(), indent + 2);
      out << (++i < value.size() ? ",\n" : "\n");
    }
    out << closing << '}';
  } else if (value.is_array() && !value.empty() && !AllScalars(value)) {
    out << "[\n";
    for (size_t i = 0; i < value.size(); ++i) {
      out << inner;
      WritePretty(out, value[i], indent + 2);
      out << (i + 1 < value.size() ? ",\n" : "\n");
    }
    out << closing << ']';
  } else if (value.is_array()) {
    out << '[';
    for (size_t i = 0; i < value.size(); ++i) out << (i > 0 ? ", " : "") << value[i].dump();
    out << ']';
  } else {
    out << value.dump();
  }
}

}  // namespace

std::string WriteBurst(const Burst& burst, const std::string& folder, const WriteOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw InputError(folder, 0, "", "cannot create the folder: " + error.message());

  Json manifest = Json::object();
  manifest["version"] = kBurstFormatVersion;
  if (!burst.description.empty()) manifest["description"] = burst.description;
  manifest["tuning"] = burst.tuningPath;
  if (burst.rawFormat) {
    manifest["rawFormat"] = {{"rawBit", burst.rawFormat->rawBit},
                             {"bayerPattern", burst.rawFormat->bayerPattern}};
  }
  Json frames = Json::array();
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    const BurstFrame& frame = burst.frames[i];
    const ImageInfo& info = frame.imageInfo;
    Json entry = Json::object();
    entry["frameNo"] = info.frameNo;
    entry["frameTimeUs"] = static_cast<int64_t>(info.frameTimeUs);
    entry["exposureTimeUs"] = info.exposureTimeUs;
    entry["readoutTimeUs"] = FloatValue(info.readoutTimeUs);
    entry["imageW"] = info.imageW;
    entry["imageH"] = info.imageH;
    entry["cameraID"] = FloatValue(info.cameraID);
    entry["deviceType"] = FloatValue(info.deviceType);
    entry["frontFlag"] = FloatValue(info.frontFlag);
    // The reserved bytes are carried along to the library; zeros are the
    // manifest's default.
    if (info.reserved[0] != 0 || info.reserved[1] != 0 || info.reserved[2] != 0 ||
        info.reserved[3] != 0) {
      entry["reserved"] = {info.reserved[0], info.reserved[1], info.reserved[2], info.reserved[3]};
    }
    entry["mSensorTimesTamp"] = static_cast<uint64_t>(info.mSensorTimesTamp);
    entry["mApkCaptureTime"] = static_cast<uint64_t>(info.mApkCaptureTime);
    const std::string number = std::to_string(i);
    Json gyro = Json::object();
    if (frame.deviceName) gyro["deviceName"] = *frame.deviceName;
    gyro.update(SampleSource(frame.gyro, folder, "gyro_" + number + ".csv", options));
    entry["gyro"] = gyro;
    if (frame.hasOis)
      entry["ois"] = SampleSource(frame.ois, folder, "ois_" + number + ".csv", options);
    if (!frame.rawPath.empty()) {
      WriteBytes((std::filesystem::path(folder) / frame.rawPath).string(), frame.raw);
      entry["raw"] = frame.rawPath;
    }
    if (!frame.faces.empty()) {
      Json faces = Json::array();
      for (const FaceBox& face : frame.faces) {
        faces.push_back({{"left", face.rect.left},
                         {"top", face.rect.top},
                         {"right", face.rect.right},
                         {"bottom", face.rect.bottom},
                         {"roll", face.angle.faceRoll},
                         {"pitch", FloatValue(face.angle.facePitch)},
                         {"yaw", FloatValue(face.angle.faceYaw)}});
      }
      entry["faces"] = faces;
    }
    if (frame.truth) {
      Json bands = Json::array();
      for (double band : frame.truth->bandsPx) bands.push_back(TruthValue(band));
      entry["truth"] = {{"meanPx", TruthValue(frame.truth->meanPx)}, {"bandsPx", bands}};
    }
    frames.push_back(entry);
  }
  manifest["frames"] = frames;

  const std::string path = (std::filesystem::path(folder) / options.manifestName).string();
  std::ofstream file(path, std::ios::trunc);
  file.imbue(std::locale::classic());
  WritePretty(file, manifest, 0);
  file << '\n';
  if (!file) throw InputError(path, 0, "", "could not be written");
  return path;
}

}  // namespace findsharp::tool
