// SPDX-License-Identifier: Apache-2.0
#include "import/BurstExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "burst/SampleCsv.h"
#include "recordings/TextLogWriter.h"

namespace findsharp::tool {
namespace {

// Same means the same bytes, not equal numbers: floating-point 0.0 and -0.0 compare equal but
// would differ here.
bool SameSample(const SensorSample& a, const SensorSample& b) {
  const uint64_t timeA = a.timestampUs;
  const uint64_t timeB = b.timestampUs;
  return timeA == timeB && std::memcmp(&a, &b, sizeof(SensorSample)) == 0;
}

}  // namespace

std::vector<SensorSample> ExportedSamples(const Burst& burst, std::optional<int32_t> frameNo) {
  struct Tagged {
    SensorSample sample;
    size_t frame;
  };
  std::vector<Tagged> all;
  // Without a frame number there is nothing to find, so a burst with no frames gives an empty list
  // and not the error below.
  bool found = !frameNo;
  for (size_t i = 0; i < burst.frames.size(); ++i) {
    if (frameNo && burst.frames[i].imageInfo.frameNo != *frameNo) continue;
    found = true;
    for (const SensorSample& sample : burst.frames[i].gyro) all.push_back({sample, i});
  }
  if (!found) {
    throw UsageError("export: the burst has no frame with frameNo " + std::to_string(*frameNo));
  }
  // Stable, so samples of equal time stay in frame order and an error names the earlier frame
  // first.
  std::stable_sort(all.begin(), all.end(), [](const Tagged& a, const Tagged& b) {
    const uint64_t timeA = a.sample.timestampUs;
    const uint64_t timeB = b.sample.timestampUs;
    return timeA < timeB;
  });
  std::vector<SensorSample> merged;
  size_t previousFrame = 0;
  for (const Tagged& tagged : all) {
    if (!merged.empty()) {
      const uint64_t last = merged.back().timestampUs;
      const uint64_t time = tagged.sample.timestampUs;
      // After the sort, samples of one time are neighbours, so the last one kept is all there is
      // to compare with. Frames holding 100, 200, 300 and 200, 300, 400 us give 100, 200, 300, 400
      // when the shared samples agree; a difference at 200 is an error, since the log could not
      // tell which one is right.
      if (time == last) {
        if (SameSample(merged.back(), tagged.sample)) continue;
        throw InputError(burst.manifestPath, burst.frames[tagged.frame].manifestLine, "gyro",
                         "frames[" + std::to_string(previousFrame) + "] and frames[" +
                             std::to_string(tagged.frame) + "] hold different samples at " +
                             std::to_string(time) + " us; export one frame with --frame");
      }
    }
    merged.push_back(tagged.sample);
    // Set only when a sample is kept: it names the frame that merged.back() came from, which the
    // error above reports.
    previousFrame = tagged.frame;
  }
  return merged;
}

size_t ExportBurst(const ExportOptions& options) {
  std::string manifest = options.burstPath;
  if (std::filesystem::is_directory(manifest)) {
    manifest = (std::filesystem::path(manifest) / kDefaultManifestName).string();
  }
  ManifestOptions readOptions;
  readOptions.requireTuning = false;  // the samples are all that is written
  const Burst burst = ReadBurstManifest(manifest, readOptions);
  const std::vector<SensorSample> samples = ExportedSamples(burst, options.frameNo);

  recordings::TextLogHeader header;
  header.note = burst.description;
  if (!burst.frames.empty()) {
    // The header has one readout for the whole log, taken from the burst's first frame and turned
    // from microseconds to milliseconds: 33000 becomes 33.
    header.frameReadoutMs =
        static_cast<double>(burst.frames.front().imageInfo.readoutTimeUs) / 1000.0;
  }
  // Both files are made in memory first and written checked: on a failure
  // neither is left short under its name.
  std::ostringstream log;
  if (!recordings::WriteTextLog(log, header, samples)) {
    throw InputError(options.outputPath, 0, "", "could not be written");
  }
  std::optional<OutputFile> output;
  if (options.outputPath != "-") {
    output.emplace(options.outputPath);
    output->Write(log.str());
    output->Close();
  }

  // The same frame filter as for the samples, so that list and log describe the same frames.
  if (options.framesCsv) {
    std::ostringstream file;
    file << "start_us,exposure_us,readout_us,frame_no\n";
    for (const BurstFrame& frame : burst.frames) {
      if (options.frameNo && frame.imageInfo.frameNo != *options.frameNo) continue;
      const int64_t start = frame.imageInfo.frameTimeUs;
      const int32_t exposure = frame.imageInfo.exposureTimeUs;
      const int32_t frameNo = frame.imageInfo.frameNo;
      // Numbers as text of their own: no digit grouping, whatever the locale.
      file << std::to_string(start) << ',' << std::to_string(exposure) << ','
           << FloatText(frame.imageInfo.readoutTimeUs) << ',' << std::to_string(frameNo) << '\n';
    }
    OutputFile::WriteWhole(*options.framesCsv, file.str());
  }
  // The log is committed, or printed, only after the frame list is written: if that throws, the
  // log is neither put in place nor sent to standard output.
  if (output) {
    output->Commit();
  } else {
    WriteStandardOutput(log.str());
  }
  // Counted after merging, so a sample that frames share counts once.
  return samples.size();
}

}  // namespace findsharp::tool
