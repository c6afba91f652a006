// SPDX-License-Identifier: Apache-2.0
// The recording readers of findsharp import: any bytes read as a gyro or OIS
// log (the IMU text log or CSV, under options drawn from the first byte) and
// as a frame list. A log is either read or refused with a RecordingError;
// the samples read are in increasing time, and written as the IMU text log
// and read back they give the same bits.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "recordings/FrameList.h"
#include "recordings/RecordingError.h"
#include "recordings/SampleLog.h"
#include "recordings/TextLogWriter.h"
#include "support/FuzzSupport.h"

namespace {

using namespace findsharp::recordings;

constexpr const char* kOrientations[] = {"XYZ", "yXz", "zxY", "ZYX"};
constexpr const char* kColumnMaps[] = {"t=0,x=1,y=2,z=3", "t=3,x=0,y=2,z=1", "t=t,x=x,y=y,z=z",
                                       "t=0,x=4,y=5,z=6"};

// Bits are shared between options, so some only occur together: bits 3 and 4 pick both the column
// map and the time unit, and bit 4 also sets the clock offset. For 0xA5 the format is 165 % 3 = 0,
// rates are off, the map is the first, the time unit is value 0, the orientation is "yXz" and the
// offset is 0.
SampleLogOptions OptionsFrom(uint8_t choice) {
  SampleLogOptions options;
  options.format = static_cast<LogFormat>(choice % 3);
  options.rates = (choice & 0x04) == 0;
  std::string reason;
  ParseColumnMap(kColumnMaps[(choice >> 3) & 3], &options.columns, &reason);
  if (choice & 0x20) options.timeUnit = static_cast<TimeUnit>((choice >> 3) & 3);
  // A rate unit is set only when the samples are rates; otherwise the default stays.
  if (options.rates && (choice & 0x40)) {
    options.rateUnit = (choice & 1) ? RateUnit::kDegreesPerSecond : RateUnit::kRadiansPerSecond;
  }
  if (choice & 0x80) options.orientation = AxisMapping::FromOrientation(kOrientations[choice & 3]);
  options.clockOffsetUs = (choice & 0x10) ? -1000 : 0;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  // The first byte holds the options, so an empty input has nothing to read.
  if (size == 0) return 0;
  static const std::string input = ScratchDirectory() + "/recording";
  static const std::string copy = ScratchDirectory() + "/written.gcsv";
  WriteWholeFile(input, std::vector<uint8_t>(data + 1, data + size));

  // Declared outside the try block: samples read before a refusal partway through the log still go
  // through the round trip below.
  std::vector<SensorSample> samples;
  try {
    SampleLogReader reader(input, OptionsFrom(data[0]));
    SensorSample sample{};
    while (reader.Next(&sample)) {
      const uint64_t time = sample.timestampUs;
      if (!samples.empty()) {
        const uint64_t previous = samples.back().timestampUs;
        if (time <= previous)
          Fail("times %llu then %llu", (unsigned long long)previous, (unsigned long long)time);
      }
      // A negative time stored in the unsigned field would show up here as a value above
      // INT64_MAX.
      if (time > static_cast<uint64_t>(INT64_MAX)) Fail("time %llu", (unsigned long long)time);
      samples.push_back(sample);
    }
    Note("read %zu samples", samples.size());
  } catch (const RecordingError& error) {
    Note("refused: %s", error.what());
  }
  if (!samples.empty()) {
    {
      // The inner scope closes the stream, so the text is flushed to disk before the file is
      // opened again.
      std::ofstream out(copy, std::ios::binary | std::ios::trunc);
      if (!WriteTextLog(out, TextLogHeader{}, samples)) Fail("the text log was not written");
    }
    // Read outside any try block: a RecordingError on the writer's own output escapes and ends the
    // run as a failure.
    SampleLogReader again(copy, {});
    std::vector<SensorSample> back;
    SensorSample sample{};
    while (again.Next(&sample)) back.push_back(sample);
    // Sizes are compared first to keep memcmp within both arrays. Comparing bytes tells -0 from 0
    // and lets a NaN match itself.
    if (back.size() != samples.size() ||
        std::memcmp(back.data(), samples.data(), samples.size() * sizeof(SensorSample)) != 0) {
      Fail("%zu samples written and read back differ", samples.size());
    }
  }

  // The same file is read as a frame list whatever became of the log.
  try {
    const FrameList list = ReadFrameList(
        input, (data[0] & 0x08) ? std::optional<TimeUnit>(TimeUnit::kNanoseconds) : std::nullopt);
    // An empty list has to be refused with an error, not returned.
    if (list.frames.empty() || list.frames.size() > kMaxFrames) {
      Fail("%zu frames", list.frames.size());
    }
    for (size_t i = 1; i < list.frames.size(); ++i) {
      if (list.frames[i].startUs <= list.frames[i - 1].startUs) Fail("frame starts out of order");
    }
    Note("read %zu frames", list.frames.size());
  } catch (const RecordingError& error) {
    Note("frame list refused: %s", error.what());
  }
  return 0;
}
