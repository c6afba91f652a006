// SPDX-License-Identifier: Apache-2.0
// _findsharp: the host tool's burst reader, writer and replay for the Python
// package. Records cross as bytes in the library's own packed layouts; the
// package views them as numpy structured arrays (findsharp/records.py). Every
// choice comes from the shared library's exported functions, called by the
// tool's replay code exactly as findsharp select and score call them.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "BatchBindings.h"
#include "CoreViews.h"
#include "burst/Burst.h"
#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/RawPacking.h"
#include "burst/SampleCsv.h"
#include "burst/TuningFile.h"
#include "replay/BurstReplay.h"
#include "replay/LibraryApi.h"
#include "report/FrameReport.h"
#include "report/LibraryCommand.h"
#include "report/SelectReport.h"
#include "select/RankingLimits.h"

namespace py = pybind11;

namespace findsharp::tool {
namespace {

static_assert(sizeof(FaceBox) == 28, "a face crosses as FaceRect then FaceAngle, unpadded");

using SharedBurst = std::shared_ptr<Burst>;

// One frame of a burst made in Python: the packed records and the arrays.
using FrameParts =
    std::tuple<py::bytes, std::optional<std::string>, py::bytes, std::optional<py::bytes>,
               std::optional<py::bytes>, std::optional<py::bytes>>;

std::string BytesOf(const py::bytes& bytes) { return static_cast<std::string>(bytes); }

py::bytes BytesFrom(const void* data, size_t size) {
  return py::bytes(static_cast<const char*>(data), size);
}

template <typename Record>
std::vector<Record> RecordsOf(const std::string& bytes, const std::string& field) {
  if (bytes.size() % sizeof(Record) != 0) {
    throw InputError("", 0, field,
                     std::to_string(bytes.size()) + " bytes are not a whole number of " +
                         std::to_string(sizeof(Record)) + "-byte records");
  }
  std::vector<Record> records(bytes.size() / sizeof(Record));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return records;
}

const BurstFrame& FrameAt(const Burst& burst, size_t index) {
  if (index >= burst.frames.size()) {
    throw py::index_error("frame index " + std::to_string(index) + " is outside the burst's " +
                          std::to_string(burst.frames.size()) + " frames");
  }
  return burst.frames[index];
}

// A folder of its own under the temporary directory, removed with everything
// in it when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "findsharp-burst-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw InputError(pattern, 0, "", "cannot create a temporary folder");
    }
    mPath = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

std::string WithoutFolder(std::string text, const std::string& folder) {
  const std::string prefix = folder + "/";
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
    text.erase(at, prefix.size());
  }
  return text;
}

// A burst made from records is checked by the reader's own rules: written
// to a temporary folder and read back, so that it holds exactly what a
// manifest of the same values would give. The faults name the manifest's
// field (frames[1].imageW); there is no file or line to name.
SharedBurst MakeBurst(const std::string& description, const std::string& tuningPath,
                      const std::optional<std::pair<int, int>>& rawFormat,
                      const std::vector<FrameParts>& frames) {
  // The limits that need no manifest are checked before anything is built:
  // a stream too long for the reader is refused at once, not after its
  // manifest or CSV file has been written.
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string field = "frames[" + std::to_string(i) + "]";
    const auto& [imageInfo, deviceName, gyro, ois, raw, faces] = frames[i];
    const std::pair<const char*, const py::bytes*> streams[] = {{".gyro", &gyro},
                                                                {".ois", ois ? &*ois : nullptr}};
    for (const auto& [name, bytes] : streams) {
      if (bytes == nullptr) continue;
      const size_t count = static_cast<size_t>(PyBytes_Size(bytes->ptr())) / sizeof(SensorSample);
      if (count > kMaxSamplesPerStream) {
        throw InputError("", 0, field + name,
                         std::to_string(count) + " samples; a stream holds at most " +
                             std::to_string(kMaxSamplesPerStream));
      }
    }
  }
  Burst burst;
  burst.description = description;
  burst.tuningPath = tuningPath;
  if (rawFormat) burst.rawFormat = RawFormat{rawFormat->first, rawFormat->second};
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string field = "frames[" + std::to_string(i) + "]";
    const auto& [imageInfo, deviceName, gyro, ois, raw, faces] = frames[i];
    BurstFrame frame;
    const std::vector<ImageInfo> info = RecordsOf<ImageInfo>(BytesOf(imageInfo), field);
    if (info.size() != 1) throw InputError("", 0, field, "expected one ImageInfo record");
    frame.imageInfo = info.front();
    frame.deviceName = deviceName;
    frame.gyro = RecordsOf<SensorSample>(BytesOf(gyro), field + ".gyro");
    if (ois) {
      frame.ois = RecordsOf<SensorSample>(BytesOf(*ois), field + ".ois");
      frame.hasOis = true;
    }
    if (raw.has_value() != faces.has_value()) {
      throw InputError("", 0, field + (raw ? ".raw" : ".faces"),
                       "raw and faces go together: the eye-open pass needs both");
    }
    if (raw) {
      const std::string bytes = BytesOf(*raw);
      frame.raw.assign(bytes.begin(), bytes.end());
      frame.faces = RecordsOf<FaceBox>(BytesOf(*faces), field + ".faces");
      frame.rawPath = "frame_" + std::to_string(i) + ".raw";
    }
    burst.frames.push_back(std::move(frame));
  }

  const TemporaryFolder folder;
  WriteOptions options;
  // Streams past the manifest's inline limit go to CSV files.
  options.inlineSamples = true;
  const std::string manifest = WriteBurst(burst, folder.path(), options);
  Burst read;
  try {
    read = ReadBurstManifest(manifest);
  } catch (const InputError& error) {
    throw InputError("", 0, error.field(), WithoutFolder(error.message(), folder.path()));
  }
  read.manifestPath.clear();
  read.framesLine = 0;
  // The RAW frames stay in memory with the burst, as the reader checked them.
  for (size_t i = 0; i < read.frames.size(); ++i) {
    BurstFrame& frame = read.frames[i];
    frame.manifestLine = 0;
    frame.rawPath.clear();
    frame.raw = std::move(burst.frames[i].raw);
  }
  return std::make_shared<Burst>(std::move(read));
}

std::string WriteBurstTo(const Burst& burst, const std::string& folder,
                         const std::string& tuningAsWritten, bool inlineSamples) {
  Burst copy = burst;
  copy.tuningPath = tuningAsWritten;
  for (size_t i = 0; i < copy.frames.size(); ++i) {
    BurstFrame& frame = copy.frames[i];
    if (frame.faces.empty()) continue;
    frame.raw = LoadRawFrame(frame);
    frame.rawPath = "frame_" + std::to_string(i) + ".raw";
  }
  WriteOptions options;
  options.inlineSamples = inlineSamples;
  return WriteBurst(copy, folder, options);
}

LibraryCommandOptions OptionsFor(bool log) {
  LibraryCommandOptions options;
  options.json = true;
  options.quiet = !log;
  return options;
}

// select --json's report as text, and the eligibility threshold (None when
// no ranked frame has a score).
std::pair<std::string, std::optional<float>> Select(const SharedBurst& burst, bool firstPassOnly,
                                                    bool log) {
  const SelectReport report = SelectFrame(*burst, firstPassOnly, OptionsFor(log));
  return {SelectJson(*burst, report).dump(), report.explanation.threshold};
}

// The second pass for one frame on a handle of its own, as findsharp score
// runs it: the result, whether the frame was scored, the calibration in
// effect, the score, the frame's gyro and OIS samples as the library left
// them (integrated angles, scaled shifts) and the library's ERROR lines.
std::tuple<int, bool, py::bytes, float, py::bytes, py::bytes, std::vector<std::string>,
           std::optional<std::string>>
Score(const SharedBurst& burst, size_t index, bool log) {
  const BurstFrame& frame = FrameAt(*burst, index);
  const LibraryEntryPoints& functions = LibraryFunctions();
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond", "score");
  StartLibrary(OptionsFor(log));
  LibraryHandle handle(false);
  FrameCall call(frame);
  const FrameOutcome outcome = ScoreFrame(handle.get(), *burst, index, functions, &call);
  // Scored or failed as findsharp score tells it: some failures show only
  // in the library's log.
  FrameReport report;
  SetSecondPass(&report, handle.get() != nullptr, outcome, handle.noHandleReason());
  const GyroInfo* gyro = call.gyroInfo();
  const OisInfo* ois = call.oisInfo();
  return {outcome.secondPassResult,
          report.scored,
          BytesFrom(&outcome.secondPass.algoInfo, sizeof(FindSharpAlgoInfo)),
          outcome.secondPass.angularVelocity,
          BytesFrom(gyro->data, static_cast<size_t>(gyro->num) * sizeof(SensorSample)),
          BytesFrom(ois->data, static_cast<size_t>(ois->num) * sizeof(SensorSample)),
          outcome.secondPassErrors,
          report.failure ? std::optional<std::string>(report.failure->reason) : std::nullopt};
}

// The tuning file as the library reads it: lamda, and every entry param0 to
// param26 with what it gives a matching camera and why it can never be
// chosen (empty when it can).
py::dict TuningEntries(const std::string& path) {
  const TuningFile tuning(path);
  py::list entries;
  for (const EntryReport& entry : tuning.entries()) {
    py::dict item;
    item["index"] = entry.index;
    item["line"] = entry.line;
    item["found"] = entry.found;
    item["complete"] = entry.complete;
    item["neverChosen"] = entry.neverChosen;
    item["calibration"] = BytesFrom(&entry.calibration, sizeof(FindSharpAlgoInfo));
    entries.append(item);
  }
  py::dict result;
  result["path"] = tuning.path();
  result["lamda"] = tuning.lamda();
  result["lamdaFromFile"] = tuning.lamdaFromFile();
  result["entries"] = entries;
  return result;
}

// The entry that a camera gets (None: the defaults) and its calibration.
std::pair<std::optional<int>, py::bytes> TuningLookup(const std::string& path,
                                                      const py::bytes& imageInfo,
                                                      const std::optional<std::string>& device) {
  const std::vector<ImageInfo> info = RecordsOf<ImageInfo>(BytesOf(imageInfo), "imageInfo");
  if (info.size() != 1) throw InputError("", 0, "imageInfo", "expected one ImageInfo record");
  const TuningFile tuning(path);
  const CameraMatch match = tuning.EntryFor(info.front(), device ? device->c_str() : nullptr);
  return {match.entry, BytesFrom(&match.calibration, sizeof(FindSharpAlgoInfo))};
}

py::bytes PackPixels(const py::bytes& pixels, int width, int height, int rawBit) {
  const std::string bytes = BytesOf(pixels);
  if (rawBit != 10 && rawBit != 12) {
    throw InputError("", 0, "rawBit", "expected 10 or 12, got " + std::to_string(rawBit));
  }
  if (width <= 0 || height <= 0 || width % 4 != 0) {
    throw InputError("", 0, "pixels",
                     "expected a width that is a positive multiple of 4 and a positive height");
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (bytes.size() != count * sizeof(uint16_t)) {
    throw InputError("", 0, "pixels", "expected " + std::to_string(count) + " 16-bit pixels");
  }
  std::vector<uint16_t> values(count);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  const std::vector<uint8_t> raw = PackRaw(values, width, height, rawBit);
  return BytesFrom(raw.data(), raw.size());
}

// rows, cols, the score, the calibration used, the band records and the
// scoring core's result.
std::tuple<int, int, double, py::bytes, py::bytes, int> Bands(const SharedBurst& burst,
                                                              size_t index, bool log) {
  FrameAt(*burst, index);
  const FrameBandsView view = ScoreBands(*burst, index, log);
  return {view.rows,
          view.cols,
          view.score,
          BytesFrom(&view.calibration, sizeof(FindSharpAlgoInfo)),
          BytesFrom(view.bands.data(), view.bands.size() * sizeof(BandRecord)),
          view.result};
}

// The crops' count, their grey bytes, boxes and faces.
std::tuple<int, py::bytes, std::vector<int64_t>, std::vector<int32_t>> FaceCrops(
    const SharedBurst& burst, size_t index) {
  FrameAt(*burst, index);
  const FaceCropsView view = MakeFaceCrops(*burst, index);
  return {view.count, BytesFrom(view.grey.data(), view.grey.size()), view.boxes, view.faces};
}

// The findsharp.errors.BurstError for a fault of the tool's input.
void RaiseBurstError(const InputError& error) {
  try {
    const py::object type = py::module_::import("findsharp.errors").attr("BurstError");
    const py::object none = py::none();
    const py::object value =
        type(error.message(), error.file().empty() ? none : py::str(error.file()),
             error.line() > 0 ? py::int_(error.line()) : none,
             error.field().empty() ? none : py::str(error.field()));
    PyErr_SetObject(type.ptr(), value.ptr());
  } catch (const py::error_already_set&) {
    PyErr_SetString(PyExc_ValueError, error.what());
  }
}

}  // namespace
}  // namespace findsharp::tool

PYBIND11_MODULE(_findsharp, module) {
  using namespace findsharp::tool;
  module.doc() = "The findsharp tool's burst reader, writer and replay (see the findsharp package)";

  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const InputError& error) {
      RaiseBurstError(error);
    } catch (const UsageError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const OutputError& error) {
      // A burst that could not be written (a full disk): nothing of it is
      // left under its names.
      PyErr_SetString(PyExc_OSError, error.what());
    }
  });

  py::class_<Burst, std::shared_ptr<Burst>>(module, "Burst")
      .def_property_readonly("manifest_path", [](const Burst& b) { return b.manifestPath; })
      .def_property_readonly("description", [](const Burst& b) { return b.description; })
      .def_property_readonly("tuning_path", [](const Burst& b) { return b.tuningPath; })
      .def_property_readonly("frames_line", [](const Burst& b) { return b.framesLine; })
      .def_property_readonly("raw_format",
                             [](const Burst& b) -> std::optional<std::pair<int, int>> {
                               if (!b.rawFormat) return std::nullopt;
                               return std::make_pair(b.rawFormat->rawBit,
                                                     b.rawFormat->bayerPattern);
                             })
      .def_property_readonly("frame_count", [](const Burst& b) { return b.frames.size(); })
      .def("image_info",
           [](const Burst& b, size_t i) {
             return BytesFrom(&FrameAt(b, i).imageInfo, sizeof(ImageInfo));
           })
      .def("device_name", [](const Burst& b, size_t i) { return FrameAt(b, i).deviceName; })
      .def("gyro",
           [](const Burst& b, size_t i) {
             const BurstFrame& f = FrameAt(b, i);
             return BytesFrom(f.gyro.data(), f.gyro.size() * sizeof(SensorSample));
           })
      .def("has_ois", [](const Burst& b, size_t i) { return FrameAt(b, i).hasOis; })
      .def("ois",
           [](const Burst& b, size_t i) {
             const BurstFrame& f = FrameAt(b, i);
             return BytesFrom(f.ois.data(), f.ois.size() * sizeof(SensorSample));
           })
      .def("raw",
           [](const Burst& b, size_t i) {
             const std::vector<uint8_t> raw = LoadRawFrame(FrameAt(b, i));
             return BytesFrom(raw.data(), raw.size());
           })
      .def("raw_path", [](const Burst& b, size_t i) { return FrameAt(b, i).rawPath; })
      .def("faces",
           [](const Burst& b, size_t i) {
             const BurstFrame& f = FrameAt(b, i);
             return BytesFrom(f.faces.data(), f.faces.size() * sizeof(FaceBox));
           })
      .def("manifest_line", [](const Burst& b, size_t i) { return FrameAt(b, i).manifestLine; });

  module.def(
      "load_burst",
      [](const std::string& path) {
        return SharedBurst(std::make_shared<Burst>(LoadBurst(path, {})));
      },
      py::arg("path"));
  module.def("make_burst", &MakeBurst, py::arg("description"), py::arg("tuning"),
             py::arg("raw_format"), py::arg("frames"));
  // A burst argument must be a Burst: pybind11 would pass None on as a null
  // pointer.
  module.def("write_burst", &WriteBurstTo, py::arg("burst").none(false), py::arg("folder"),
             py::arg("tuning"), py::arg("inline_samples"));
  module.def("select", &Select, py::arg("burst").none(false), py::arg("first_pass_only"),
             py::arg("log"));
  module.def("score", &Score, py::arg("burst").none(false), py::arg("index"), py::arg("log"));
  module.def("bands", &Bands, py::arg("burst").none(false), py::arg("index"), py::arg("log"));
  module.def("face_crops", &FaceCrops, py::arg("burst").none(false), py::arg("index"));
  module.def("tuning_entries", &TuningEntries, py::arg("path"));
  module.def("tuning_lookup", &TuningLookup, py::arg("path"), py::arg("image_info"),
             py::arg("device_name"));
  module.def("pack_raw", &PackPixels, py::arg("pixels"), py::arg("width"), py::arg("height"),
             py::arg("raw_bit"));
  AddBatchBindings(module);
  module.attr("library_path") = LibraryFunctions().libraryPath;
  module.attr("SCORE_FLOOR") = findsharp::kScoreFloor;
  module.attr("SHARP_ENOUGH") = findsharp::kSharpEnough;
}
