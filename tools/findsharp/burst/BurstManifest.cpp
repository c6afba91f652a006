// SPDX-License-Identifier: Apache-2.0
#include "burst/BurstManifest.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/JsonDocument.h"
#include "burst/SampleCsv.h"

namespace findsharp::tool {
namespace {

// Reads a JSON burst manifest into a Burst, checking every field on the way, and later loads RAW
// pixels on demand. ReadBurstManifest settles the top level first, because ReadFrame needs the RAW
// format to work out how large each frame's file must be. A broken rule goes to the Fail of the
// field concerned, and the code after such a call relies on it not returning. Reading the manifest
// only checks RAW file sizes; LoadRawRows and LoadRawFrame open the files afterwards and compare
// the size with rawBytes again.
constexpr int32_t kMaxImageSide = 65535;

// Checks that path names a readable regular file; the error names the
// manifest field that gave the path.
void RequireFile(const JsonValue& field, const std::string& path) {
  const std::string problem = RegularFileProblem(path);
  if (!problem.empty()) field.Fail(path + ": " + problem);
}

SensorSample ReadInlineSample(const JsonValue& value) {
  // ArraySize enforces its bounds as well as returning the count, so the four Element calls below
  // have something to read.
  value.ArraySize(4, 4);
  SensorSample sample{};
  sample.timestampUs = value.Element(0).UInt64();
  sample.x = value.Element(1).Float();
  sample.y = value.Element(2).Float();
  sample.z = value.Element(3).Float();
  return sample;
}

// {"csv": path} or {"samples": [[t, x, y, z], ...]}, plus the extra members
// that the caller allows (the gyro's deviceName).
std::vector<SensorSample> ReadSampleSource(const JsonValue& source, const std::string& manifest) {
  const std::optional<JsonValue> csv = source.OptionalMember("csv");
  const std::optional<JsonValue> inlineSamples = source.OptionalMember("samples");
  // Exactly one source must be given: both fail here, and neither fails further down, before
  // inlineSamples is dereferenced.
  if (csv && inlineSamples) source.Fail("give either csv or samples, not both");
  if (csv) {
    const std::string path = ResolveBesideManifest(manifest, csv->String());
    RequireFile(*csv, path);
    return ReadSampleCsv(path);
  }
  if (!inlineSamples) source.Fail("needs csv (a sample file) or samples (inline)");
  // Zero inline samples are accepted and give an empty list; only the upper count is limited.
  const size_t count = inlineSamples->ArraySize(0, kMaxInlineSamples);
  std::vector<SensorSample> samples;
  samples.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    samples.push_back(ReadInlineSample(inlineSamples->Element(i)));
  }
  return samples;
}

FaceBox ReadFace(const JsonValue& value) {
  // The list holds the member names that are allowed, not those that are required: a missing edge
  // is caught by Member, while the angles may be left out.
  value.RequireObject({"left", "top", "right", "bottom", "roll", "pitch", "yaw"});
  FaceBox face;
  face.rect.left = value.Member("left").Int32();
  face.rect.top = value.Member("top").Int32();
  face.rect.right = value.Member("right").Int32();
  face.rect.bottom = value.Member("bottom").Int32();
  // Only reversed edges are refused; a box with right equal to left passes, and kMinFaceSide is
  // not applied here.
  if (face.rect.right < face.rect.left) value.Member("right").Fail("smaller than left");
  if (face.rect.bottom < face.rect.top) value.Member("bottom").Fail("smaller than top");
  const std::optional<JsonValue> roll = value.OptionalMember("roll");
  // An absent angle counts as 0. Roll is a whole number from 0 to 3, unlike pitch and yaw, which
  // are fractional and run from -180 to 180.
  face.angle.faceRoll = roll ? roll->Int32(0, 3) : 0;
  const std::optional<JsonValue> pitch = value.OptionalMember("pitch");
  face.angle.facePitch = pitch ? pitch->Float(-180.0f, 180.0f) : 0.0f;
  const std::optional<JsonValue> yaw = value.OptionalMember("yaw");
  face.angle.faceYaw = yaw ? yaw->Float(-180.0f, 180.0f) : 0.0f;
  return face;
}

// Checks the RAW file's size without reading it.
void CheckRaw(const JsonValue& field, const std::string& path, uint64_t expected) {
  // The size computed from the manifest is limited before the file is touched, so an oversized
  // frame is refused whether or not its file exists.
  if (expected > kMaxRawFrameBytes) {
    field.Fail("a RAW frame of " + std::to_string(expected) + " bytes is more than the " +
               std::to_string(kMaxRawFrameBytes) + " bytes accepted");
  }
  RequireFile(field, path);
  const uint64_t size = RegularFile(path, kMaxRawFrameBytes).size();
  if (size != expected) {
    field.Fail(path + " holds " + std::to_string(size) + " bytes; the frame needs " +
               std::to_string(expected) + " (imageH rows of imageW * rawBit / 8 bytes)");
  }
}

// Fills one frame from its JSON object. Required fields go through Member, and optional ones keep
// the defaults of BurstFrame. Checks across frames, such as duplicate numbers, are left to
// ReadBurstManifest.
BurstFrame ReadFrame(const JsonValue& value, const std::string& manifest,
                     const std::optional<RawFormat>& rawFormat) {
  value.RequireObject({"frameNo", "frameTimeUs", "exposureTimeUs", "readoutTimeUs", "imageW",
                       "imageH", "cameraID", "deviceType", "frontFlag", "reserved",
                       "mSensorTimesTamp", "mApkCaptureTime", "gyro", "ois", "raw", "faces",
                       "truth"});
  BurstFrame frame;
  ImageInfo& info = frame.imageInfo;
  const JsonValue frameNo = value.Member("frameNo");
  info.frameNo = frameNo.Int32();
  if (info.frameNo == FINDSHARP_NO_FRAME) {
    frameNo.Fail(
        "255 is the library's no-frame result: choosing this frame could not be told "
        "from choosing none");
  }
  info.frameTimeUs = value.Member("frameTimeUs").Int64(0);
  info.exposureTimeUs = value.Member("exposureTimeUs").Int32(0);
  info.readoutTimeUs = value.Member("readoutTimeUs").Float(0.0f);
  info.imageW = value.Member("imageW").Int32(1, kMaxImageSide);
  info.imageH = value.Member("imageH").Int32(1, kMaxImageSide);
  info.cameraID = value.Member("cameraID").Float();
  info.deviceType = value.Member("deviceType").Float();
  info.frontFlag = value.Member("frontFlag").Float();
  // Without this member the four bytes stay zero from the initialization of ImageInfo. The range 0
  // to 255 makes the narrowing cast lossless.
  if (const std::optional<JsonValue> reserved = value.OptionalMember("reserved")) {
    reserved->ArraySize(4, 4);
    for (size_t i = 0; i < 4; ++i) {
      info.reserved[i] = static_cast<uint8_t>(reserved->Element(i).Int32(0, 255));
    }
  }
  info.mSensorTimesTamp = value.Member("mSensorTimesTamp").UInt64();
  info.mApkCaptureTime = value.Member("mApkCaptureTime").UInt64();

  const JsonValue gyro = value.Member("gyro");
  gyro.RequireObject({"deviceName", "csv", "samples"});
  if (const std::optional<JsonValue> name = gyro.OptionalMember("deviceName")) {
    frame.deviceName = name->String();
  }
  frame.gyro = ReadSampleSource(gyro, manifest);

  if (const std::optional<JsonValue> ois = value.OptionalMember("ois")) {
    ois->RequireObject({"csv", "samples"});
    frame.ois = ReadSampleSource(*ois, manifest);
    // Set by the presence of the member, not by its samples, so an empty OIS list stays distinct
    // from no OIS record.
    frame.hasOis = true;
  }

  const std::optional<JsonValue> raw = value.OptionalMember("raw");
  const std::optional<JsonValue> faces = value.OptionalMember("faces");
  // This makes faces imply raw, so a burst that carries faces also has the RAW frames to crop them
  // from.
  if (faces && !raw) faces->Fail("faces need raw: the eye-open pass crops them from the RAW frame");
  if (raw) {
    if (!rawFormat) raw->Fail("a frame with raw needs rawFormat at the top level");
    // Four pixels take 5 bytes at 10 bits and 6 bytes at 12, so a multiple of four makes each row
    // a whole number of bytes: 4000 pixels at 10 bits take 5000 bytes, while 4002 would take
    // 5002.5.
    if (info.imageW % 4 != 0) {
      value.Member("imageW").Fail("RAW pixels are packed in groups of four: " +
                                  std::to_string(info.imageW) + " is not a multiple of 4");
    }
    frame.rawPath = ResolveBesideManifest(manifest, raw->String());
    // The expected size is stored before the check because the loading functions compare the file
    // with it again later.
    frame.rawBytes = RawFrameBytes(info.imageW, info.imageH, rawFormat->rawBit);
    CheckRaw(*raw, frame.rawPath, frame.rawBytes);
  }
  if (faces) {
    // An empty faces array is refused, so an empty list in the frame can only mean that the member
    // was absent. The comparison with frames[0] depends on that.
    const size_t count = faces->ArraySize(1, kMaxFaces);
    for (size_t i = 0; i < count; ++i) frame.faces.push_back(ReadFace(faces->Element(i)));
  }
  if (const std::optional<JsonValue> truth = value.OptionalMember("truth")) {
    truth->RequireObject({"meanPx", "bandsPx"});
    FrameTruth frameTruth;
    frameTruth.meanPx = truth->Member("meanPx").Float(0.0f);
    // The bands may be missing from a given truth, but its mean may not.
    if (const std::optional<JsonValue> bands = truth->OptionalMember("bandsPx")) {
      const size_t count = bands->ArraySize(0, kMaxTruthBands);
      for (size_t i = 0; i < count; ++i) {
        frameTruth.bandsPx.push_back(bands->Element(i).Float(0.0f));
      }
    }
    frame.truth = frameTruth;
  }
  return frame;
}

}  // namespace

// Relative paths start from the manifest's folder, not the working directory: "../tuning.xml" in
// bursts/a/burst.json becomes bursts/tuning.xml. The cleanup works on the text alone, so neither
// the file's existence nor symbolic links play a part.
std::string ResolveBesideManifest(const std::string& manifestPath, const std::string& path) {
  const std::filesystem::path given(path);
  if (given.is_absolute()) return given.lexically_normal().string();
  const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
  return (folder / given).lexically_normal().string();
}

Burst ReadBurstManifest(const std::string& path, const ManifestOptions& options) {
  // The document is opened with limits on its bytes, number of values and nesting depth, so an
  // oversized manifest is refused before its fields are looked at.
  JsonLimits limits;
  limits.maxBytes = kMaxManifestBytes;
  limits.maxValues = kMaxManifestValues;
  limits.maxDepth = kMaxManifestDepth;
  const JsonDocument document(path, limits);
  const JsonValue root = document.Root();
  root.RequireObject({"version", "description", "tuning", "rawFormat", "frames"});
  // Equal bounds accept exactly one format version.
  root.Member("version").Int32(kBurstFormatVersion, kBurstFormatVersion);

  Burst burst;
  burst.manifestPath = path;
  if (const std::optional<JsonValue> description = root.OptionalMember("description")) {
    burst.description = description->String();
  }
  const JsonValue tuning = root.Member("tuning");
  burst.tuningPath = ResolveBesideManifest(path, tuning.String());
  // When the tuning file is not required it may be missing, but its path is still resolved and its
  // length still checked.
  if (options.requireTuning) RequireFile(tuning, burst.tuningPath);
  // The resolved path is measured, so a short relative path can still be too long when the
  // manifest lies in a deep folder.
  if (burst.tuningPath.size() > kMaxTuningPathLength) {
    tuning.Fail("the library loads tuning files by paths of at most " +
                std::to_string(kMaxTuningPathLength) + " characters; " + burst.tuningPath +
                " has " + std::to_string(burst.tuningPath.size()));
  }

  if (const std::optional<JsonValue> rawFormat = root.OptionalMember("rawFormat")) {
    rawFormat->RequireObject({"rawBit", "bayerPattern"});
    RawFormat format;
    const JsonValue rawBit = rawFormat->Member("rawBit");
    format.rawBit = rawBit.Int32(10, 12);
    // The range check lets 11 through, so the gap between the two valid depths needs its own test.
    // The pattern number 4 below is excluded in the same way.
    if (format.rawBit == 11) rawBit.Fail("expected 10 or 12, got 11");
    const JsonValue bayer = rawFormat->Member("bayerPattern");
    format.bayerPattern = bayer.Int32(0, 8);
    if (format.bayerPattern == 4) {
      bayer.Fail("expected 0 to 3 (Bayer) or 5 to 8 (quad-Bayer), got 4");
    }
    burst.rawFormat = format;
  }

  const JsonValue frames = root.Member("frames");
  burst.framesLine = frames.Line();
  // One frame is enough here, although kMinBurstFrames is 2; the upper bound is the library's own
  // limit.
  const size_t count = frames.ArraySize(1, kMaxBurstFrames);
  uint64_t rawTotal = 0;
  for (size_t i = 0; i < count; ++i) {
    const JsonValue value = frames.Element(i);
    BurstFrame frame = ReadFrame(value, path, burst.rawFormat);
    // A frame without RAW data adds 0, so the sum can pass the limit only at a frame that has the
    // raw member named in the error.
    rawTotal += frame.rawBytes;
    if (rawTotal > kMaxRawBurstBytes) {
      value.Member("raw").Fail("the burst's RAW frames come to more than the " +
                               std::to_string(kMaxRawBurstBytes) + " bytes accepted for a burst");
    }
    frame.manifestLine = value.Line();
    // Frame numbers must be unique because results are traced back to frames by frameNo alone.
    // Comparing each pair is cheap with at most kMaxBurstFrames frames.
    for (size_t j = 0; j < i; ++j) {
      if (burst.frames[j].imageInfo.frameNo == frame.imageInfo.frameNo) {
        value.Member("frameNo").Fail("frames[" + std::to_string(j) +
                                     "] has the same frameNo; the chosen frame would be ambiguous");
      }
    }
    // Comparing each frame with the first is enough to make all of them agree. This rule and the
    // one for faces below are what let CarriesRaw and CarriesFaces look at the first frame only.
    if (i > 0 && frame.rawPath.empty() != burst.frames.front().rawPath.empty()) {
      value.Fail(frame.rawPath.empty()
                     ? "has no raw, but frames[0] has: give RAW frames in every frame or none"
                     : "has raw, but frames[0] has not: give RAW frames in every frame or none");
    }
    if (i > 0 && frame.faces.empty() != burst.frames.front().faces.empty()) {
      value.Fail(
          frame.faces.empty()
              ? "has no raw and faces, but frames[0] has: replay them in every frame or none"
              : "has raw and faces, but frames[0] has not: replay them in every frame or none");
    }
    burst.frames.push_back(std::move(frame));
  }
  // This can only be decided after the loop, once the frames are there for CarriesRaw to look at.
  if (burst.rawFormat && !burst.CarriesRaw()) {
    root.Member("rawFormat").Fail("given, but no frame has raw");
  }
  return burst;
}

// Returns count rows beginning at row first, without loading the rest of a file. At 4000 pixels
// and 10 bits, rows 100 and 101 are 10000 bytes from offset 500000. Neither number may be
// negative, since the casts to unsigned would turn it into a huge one.
std::vector<uint8_t> LoadRawRows(const BurstFrame& frame, int rawBit, int first, int count) {
  const uint64_t stride =
      static_cast<uint64_t>(frame.imageInfo.imageW) * static_cast<uint64_t>(rawBit) / 8u;
  const uint64_t offset = stride * static_cast<uint64_t>(first);
  const uint64_t size = stride * static_cast<uint64_t>(count);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // Data held in memory wins over the file. A frame with neither also comes here, so a request for
  // its rows fails the bounds test instead of opening an empty path.
  if (!frame.raw.empty() || frame.rawPath.empty()) {
    if (offset + size > frame.raw.size()) {
      throw InputError("", 0, "raw", "rows past the end of the frame's RAW data");
    }
    std::copy(frame.raw.begin() + static_cast<std::ptrdiff_t>(offset),
              frame.raw.begin() + static_cast<std::ptrdiff_t>(offset + size), bytes.begin());
    return bytes;
  }
  const RegularFile file(frame.rawPath, kMaxRawFrameBytes);
  // The file may have changed since the manifest was read, and with another size the row offsets
  // could point at the wrong pixels.
  if (file.size() != frame.rawBytes) {
    throw InputError(frame.rawPath, 0, "",
                     "now holds " + std::to_string(file.size()) + " bytes; the frame needs " +
                         std::to_string(frame.rawBytes));
  }
  if (offset + size > file.size()) {
    throw InputError(frame.rawPath, 0, "", "rows past the end of the frame");
  }
  file.ReadAt(bytes.data(), offset, size);
  return bytes;
}

// Returns a copy of the pixels held in memory or the whole file. A frame with no RAW data gives an
// empty vector here, whereas LoadRawRows throws when asked for its rows.
std::vector<uint8_t> LoadRawFrame(const BurstFrame& frame) {
  if (!frame.raw.empty() || frame.rawPath.empty()) return frame.raw;
  const RegularFile file(frame.rawPath, kMaxRawFrameBytes);
  // The size is compared again so that the buffer of rawBytes below matches the file exactly.
  if (file.size() != frame.rawBytes) {
    throw InputError(frame.rawPath, 0, "",
                     "now holds " + std::to_string(file.size()) + " bytes; the frame needs " +
                         std::to_string(frame.rawBytes));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(frame.rawBytes));
  file.ReadAll(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace findsharp::tool
