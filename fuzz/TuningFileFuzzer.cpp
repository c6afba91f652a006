// SPDX-License-Identifier: Apache-2.0
// The tuning file: any bytes written as the file, loaded by a cores, and the
// calibration entries scanned for two cameras drawn from the input (the second
// scan runs on the document the first one loaded). Then the document answers
// lookups of paths made from the names a tuning file uses.
//
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/CalibrationEntry.h"
#include "config/TuningCache.h"
#include "config/XmlConfig.h"
#include "handle/FrameSelectHandle.h"
#include "inputs/TuningInput.h"
#include "support/FuzzInput.h"
#include "support/FuzzSupport.h"
#include "support/LibraryDiagnostics.h"
#include "support/RecordCodec.h"

namespace findsharp::fuzz {
namespace {

const char* const kSegments[] = {
    "Config",
    "Full_of_view_Params",
    "QP_XML_BestFrame_PARAMS",
    "lamda",
    "param0",
    "param1",
    "param9",
    "param26",
    "param27",
    "",
    "config",
    "Config ",
    "param",
};

// A lookup path of up to four segments, with or without the leading '/'.
std::string DrawPath(FuzzReader& io) {
  bool rooted = true;
  io.Bool(rooted);
  uint8_t segments = 0;
  io.Int(segments, uint8_t{0}, uint8_t{4});
  std::string path = rooted ? "/" : "";
  for (uint8_t i = 0; i < segments; ++i) {
    size_t pick = 0;
    io.Int(pick, size_t{0}, std::size(kSegments) - 1);
    if (i != 0) {
      path += '/';
    }
    path += kSegments[pick];
  }
  return path;
}

void Lookups(FuzzReader& io, const XmlConfig& config) {
  const std::string floatPath = DrawPath(io);
  (void)config.GetFloat(floatPath.c_str(), 1.25f);

  // Slots sized exactly to the counts asked for, so that a write past them is
  // caught.
  const std::string arrayPath = DrawPath(io);
  uint8_t numberCount = 0;
  uint8_t wordCount = 0;
  io.Int(numberCount, uint8_t{0}, uint8_t{12});
  io.Int(wordCount, uint8_t{0}, uint8_t{3});
  std::unique_ptr<float[]> numbers(new float[numberCount]);
  std::unique_ptr<char[][XmlConfig::kWordSize]> words(new char[wordCount][XmlConfig::kWordSize]);
  std::fill_n(numbers.get(), numberCount, -7.0f);
  std::memset(words.get(), 'w', size_t{wordCount} * XmlConfig::kWordSize);
  const XmlConfig::ArrayReading reading =
      config.ReadFloatArray(arrayPath.c_str(), numbers.get(), numberCount, words.get(), wordCount);
  if (reading.numbersRead > numberCount || reading.wordsRead > wordCount) {
    Fail("ReadFloatArray read %d numbers and %d words of %d and %d", reading.numbersRead,
         reading.wordsRead, numberCount, wordCount);
  }
  for (int i = 0; i < reading.wordsRead; ++i) {
    if (std::memchr(words[i], '\0', XmlConfig::kWordSize) == nullptr) {
      Fail("word %d of %s is not terminated in its slot", i, arrayPath.c_str());
    }
  }
}

// The tuning cores of a handle, on their own: the document and the values
// the passes tune from.
struct TuningCores {
  TuningCache documents;
  TuningValues values{FrameSelectHandle::kInitialCalibration, 0.0f};
};

void ScanFor(TuningCores& cores, const std::string& path, const CameraKey& key) {
  ImageInfo imageInfo{};
  imageInfo.deviceType = key.deviceType;
  imageInfo.frontFlag = key.frontFlag;
  imageInfo.cameraID = key.cameraID;
  GyroInfo gyroInfo{};
  gyroInfo.deviceName = key.deviceName.c_str();

  const FindSharpAlgoInfo before = cores.values.calibration;
  const float lamdaBefore = cores.values.lamda;
  const int32_t result = TuneFrame(cores.documents, path.c_str(), &imageInfo, &gyroInfo,
                                   kCalibrationEntryCount, &cores.values);
  EndOfCall("LoadCfgFromXml");
  if (result == kNoFrame) {
    // A file that cannot be used changes no parameter.
    const FindSharpAlgoInfo after = cores.values.calibration;
    if (std::memcmp(&before, &after, sizeof(before)) != 0 || cores.values.lamda != lamdaBefore) {
      Fail("a failed LoadCfgFromXml changed the parameters");
    }
  } else if (result != 0) {
    Fail("LoadCfgFromXml returned %d", result);
  }
  const FindSharpAlgoInfo now = cores.values.calibration;
  Note(
      "camera %g/%g/%g name %s: result %d, gains %g %g, offsets %g %g, focal %g, cell %d, "
      "ois %d, lamda %g",
      static_cast<double>(key.deviceType), static_cast<double>(key.frontFlag),
      static_cast<double>(key.cameraID),
      key.deviceName.present ? key.deviceName.text.c_str() : "(null)", result,
      static_cast<double>(now.mGainX), static_cast<double>(now.mGainY),
      static_cast<double>(now.oisOffsetUs), static_cast<double>(now.gyroOffsetUs),
      static_cast<double>(now.focalLength), now.offsetH, now.oisflag,
      static_cast<double>(cores.values.lamda));
}

}  // namespace
}  // namespace findsharp::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  findsharp::fuzz::StartLibraryWithDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  static const std::string path = ScratchDirectory() + "/tuning.xml";

  FuzzReader io(data, size);
  TuningInput input;
  TransferTuningInput(io, input);
  WriteWholeFile(path, input.file);

  // A fresh handle: its document has never seen this path.
  findsharp::fuzz::TuningCores cores;
  ScanFor(cores, path, input.first);
  ScanFor(cores, path, input.second);
  FuzzReader lookups(input.lookups.data(), input.lookups.size());
  Lookups(lookups, cores.documents.Document());
  return 0;
}
