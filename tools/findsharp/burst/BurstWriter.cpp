// SPDX-License-Identifier: Apache-2.0
#include "burst/BurstWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <locale>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "burst/BurstManifest.h"
#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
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

// The files of one burst being written, each complete and closed under its
// temporary name until Commit() renames them all.
class BurstFiles {
 public:
  explicit BurstFiles(std::string folder) : mFolder(std::move(folder)) {}

  OutputFile& Open(const std::string& name) {
    mNames.insert(name);
    mFiles.push_back(
        std::make_unique<OutputFile>((std::filesystem::path(mFolder) / name).string()));
    return *mFiles.back();
  }
  void Commit() {
    for (const auto& file : mFiles) file->Commit();
  }
  const std::set<std::string>& names() const { return mNames; }

 private:
  std::string mFolder;
  std::vector<std::unique_ptr<OutputFile>> mFiles;
  std::set<std::string> mNames;
};

// The folders that create_directories would make for folder, deepest last;
// removed again (when still empty) unless Keep() is called.
class CreatedFolders {
 public:
  explicit CreatedFolders(const std::string& folder) {
    std::error_code error;
    for (std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
         !path.empty() && !std::filesystem::exists(path, error); path = path.parent_path()) {
      mCreated.insert(mCreated.begin(), path);
      if (path == path.parent_path()) break;
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
      Remove();
      throw OutputError(folder, "cannot create the folder: " + error.message());
    }
  }
  ~CreatedFolders() { Remove(); }
  void Keep() { mCreated.clear(); }

 private:
  void Remove() {
    std::error_code ignored;
    for (auto it = mCreated.rbegin(); it != mCreated.rend(); ++it) {
      std::filesystem::remove(*it, ignored);  // only an empty folder goes
    }
    mCreated.clear();
  }
  std::vector<std::filesystem::path> mCreated;
};

// The plain file names (no folder part) that the manifest at path names for
// its samples and RAW frames; empty when there is none or it is not readable.
std::set<std::string> NamedFiles(const std::string& path) {
  std::set<std::string> names;
  if (!RegularFileProblem(path).empty()) return names;
  try {
    const Json manifest = Json::parse(ReadWholeFile(path, kMaxManifestBytes), nullptr, false);
    if (!manifest.is_object() || !manifest.contains("frames") || !manifest["frames"].is_array()) {
      return names;
    }
    const auto add = [&](const Json& value) {
      if (!value.is_string()) return;
      const std::string name = value.get<std::string>();
      if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        names.insert(name);
      }
    };
    for (const Json& frame : manifest["frames"]) {
      if (!frame.is_object()) continue;
      for (const char* stream : {"gyro", "ois"}) {
        if (frame.contains(stream) && frame[stream].is_object() && frame[stream].contains("csv")) {
          add(frame[stream]["csv"]);
        }
      }
      if (frame.contains("raw")) add(frame["raw"]);
    }
  } catch (const std::exception&) {
    names.clear();  // an unreadable manifest names nothing for certain
  }
  return names;
}

// Removes the earlier burst's files that the new one does not name, except
// the files the new burst was copied from.
void RemoveStaleFiles(const std::string& folder, const std::set<std::string>& earlier,
                      const std::set<std::string>& written,
                      const std::vector<std::string>& sources) {
  for (const std::string& name : earlier) {
    if (written.count(name) > 0) continue;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) continue;
    bool source = false;
    for (const std::string& from : sources) {
      source = source || std::filesystem::equivalent(path, from, error);
    }
    if (!source) std::filesystem::remove(path, error);
  }
}

Json SampleSource(const std::vector<SensorSample>& samples, BurstFiles& files,
                  const std::string& csvName, const WriteOptions& options) {
  Json source = Json::object();
  // A stream longer than a manifest takes inline goes to its CSV file all the
  // same, so that what is written can always be read back.
  if (options.inlineSamples && samples.size() <= kMaxInlineSamples) {
    source["samples"] = InlineSamples(samples);
  } else {
    OutputFile& file = files.Open(csvName);
    WriteSampleCsv(file, samples);
    file.Close();
    source["csv"] = csvName;
  }
  return source;
}

void WriteBytes(OutputFile& file, const std::vector<uint8_t>& bytes) {
  file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  file.Close();
}

// Copies the RAW frame in pieces: a frame is never held in memory.
void CopyFile(OutputFile& file, const std::string& source) {
  const RegularFile input(source, kMaxRawFrameBytes);
  std::vector<char> piece(1 << 20);
  uint64_t done = 0;
  while (done < input.size()) {
    const uint64_t size = std::min<uint64_t>(piece.size(), input.size() - done);
    input.ReadAt(piece.data(), done, size);
    file.Write(std::string_view(piece.data(), size));
    done += size;
  }
  file.Close();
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
  CreatedFolders created(folder);
  const std::string path = (std::filesystem::path(folder) / options.manifestName).string();
  const std::set<std::string> earlier = NamedFiles(path);
  BurstFiles files(folder);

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
    gyro.update(SampleSource(frame.gyro, files, "gyro_" + number + ".csv", options));
    entry["gyro"] = gyro;
    if (frame.hasOis)
      entry["ois"] = SampleSource(frame.ois, files, "ois_" + number + ".csv", options);
    if (!frame.rawPath.empty()) {
      OutputFile& raw = files.Open(frame.rawPath);
      if (i < options.rawSources.size()) {
        CopyFile(raw, options.rawSources[i]);
      } else {
        WriteBytes(raw, frame.raw);
      }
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

  std::ostringstream text;
  text.imbue(std::locale::classic());
  WritePretty(text, manifest, 0);
  text << '\n';
  // Opened last, so that it is renamed last: a burst is complete once its
  // manifest is there.
  OutputFile& file = files.Open(options.manifestName);
  file.Write(text.str());
  file.Close();
  files.Commit();
  created.Keep();
  RemoveStaleFiles(folder, earlier, files.names(), options.rawSources);
  return path;
}

}  // namespace findsharp::tool
