// SPDX-License-Identifier: Apache-2.0
#include "import/BurstImport.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"
#include "burst/TuningFile.h"
#include "recordings/FrameList.h"
#include "recordings/TextLines.h"

namespace findsharp::tool {
namespace {

using recordings::TimeWindow;

const char* FormatName(recordings::LogFormat format) {
  return format == recordings::LogFormat::kText ? "IMU text log" : "CSV";
}

// The window of a frame's rows, exposure included, widened by the margin:
// the first row starts exposing one exposure before the frame's time, the
// last row is read a readout after it.
TimeWindow ExposureWindow(const ImageInfo& info, int64_t marginUs) {
  // With a frame time of 1000000, an exposure of 10000, a readout of 30000.5 and a margin of 2000,
  // the window runs from 988000 to 1042001. The end has one exposure added beyond the readout, as
  // room to spare.
  const int64_t start = info.frameTimeUs;
  const int64_t exposure = info.exposureTimeUs;
  // Rounded up, so that a fraction of a microsecond never shortens the window.
  const int64_t readout = static_cast<int64_t>(std::ceil(static_cast<double>(info.readoutTimeUs)));
  return {start - exposure - marginUs, start + readout + exposure + marginUs};
}

// The margin from a tuning entry's time offset: its magnitude, whole
// microseconds rounded up.
int64_t OffsetMargin(float offsetUs, const std::string& tuningPath, const char* what) {
  const double magnitude = std::fabs(static_cast<double>(offsetUs));
  // The negated test refuses NaN as well as large values. It must come before the cast below,
  // which is undefined for a double that does not fit the integer.
  if (!(magnitude <= 1e9)) {
    throw InputError(tuningPath, 0, what,
                     "the camera's entry gives an offset beyond 1e9 us; give the margin instead");
  }
  // The sign is dropped because the window is widened by the same amount at both ends: -1250.3
  // gives 1251.
  return static_cast<int64_t>(std::ceil(magnitude));
}

// A frame that select would score: its score rests on some cell with
// samples at both ends (and, where its entry uses OIS, with OIS samples).
// Without a tuning file, some gyro samples in its window.
bool Scorable(const FrameImportReport& frame) {
  // Without a calibration only the count can be judged: fewer than two samples enclose no stretch
  // of time.
  if (!frame.coverage) return frame.gyroSamples >= 2;
  // A coverage that could not be computed counts as not scorable; ScoresNothing is asked only
  // about computed ones.
  return frame.coverage->computed && !ScoresNothing(*frame.coverage);
}

// One scorable frame is enough for the burst to pass. When there is none, the error explains the
// first frame only, as an example for the rest. The result must hold at least one frame, since
// front() is taken without a check.
void RefuseUnscorable(const ImportResult& result, const std::string& gyroPath) {
  for (const FrameImportReport& frame : result.frames) {
    if (Scorable(frame)) return;
  }
  std::string why;
  const FrameImportReport& first = result.frames.front();
  // The cases go from the most to the least known: a coverage that failed gives its own reason, a
  // computed one its warning, and without any coverage only the sample count is left to speak of.
  if (first.coverage && !first.coverage->computed) {
    why = "frame " + std::to_string(first.frameNo) + ": " + first.coverage->why;
  } else if (first.coverage) {
    why = CoverageWarning(first.frameNo, *first.coverage);
  } else {
    why = "frame " + std::to_string(first.frameNo) + ": no gyro samples in its window";
  }
  throw InputError(gyroPath, 0, "",
                   "no frame of the burst can be scored as given, so select would choose none; "
                   "nothing was written (--force writes it all the same). " +
                       why);
}

// An absolute path comes back as it is. A relative one is joined to the folder and tidied as text:
// /data/burst and ../tuning.json give /data/tuning.json. Symbolic links are not followed.
std::string ResolveInFolder(const std::string& folder, const std::string& path) {
  const std::filesystem::path given(path);
  // Lexically: the folder need not exist yet.
  return given.is_absolute() ? path
                             : (std::filesystem::path(folder) / given).lexically_normal().string();
}

// Reads the log once, a sample at a time, and offers each to the windows, so the log is never held
// whole here. The windows must have been built in the order of frames: the index that Add returns
// is used to look up the frame for the error.
void StreamInto(recordings::SampleLogReader& reader, recordings::SampleWindows& windows,
                const std::vector<BurstFrame>& frames) {
  // Long logs show their progress on a terminal, every million samples; the
  // line is ended however the reading ends.
  struct Progress {
    bool shown = false;
    // The destructor also runs when Next throws or a window overflows, so an error message does
    // not land on the end of the progress line.
    ~Progress() {
      if (shown) std::fputc('\n', stderr);
    }
  } progress;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  constexpr uint64_t kProgressStep = 1000000;
  uint64_t count = 0;
  SensorSample sample{};
  while (reader.Next(&sample)) {
    // The count goes up only on a terminal, where it is shown; it plays no part in the limit on
    // samples. The carriage return lets each report overwrite the one before.
    if (terminal && ++count % kProgressStep == 0) {
      std::fprintf(stderr, "\rreading %s: %" PRIu64 " samples", reader.path().c_str(), count);
      progress.shown = true;
    }
    // A value of 0 or more is the index of a frame whose window has no room for this sample. The
    // import stops there, as dropping samples would leave a hole in the frame's record.
    const int full = windows.Add(sample);
    if (full >= 0) {
      throw InputError(reader.path(), reader.line(), "t",
                       "frame " +
                           std::to_string(frames[static_cast<size_t>(full)].imageInfo.frameNo) +
                           " would get more than " + std::to_string(kMaxSamplesPerStream) +
                           " samples; give a smaller margin");
    }
  }
}

// Reads an integer within min and max, both included. Callers must keep both bounds within 32
// bits, because the result is narrowed without a further check. The field name serves the error
// message only.
int32_t FaceInteger(recordings::LineReader& lines, const std::string& field, std::string_view text,
                    int64_t min, int64_t max) {
  recordings::Decimal value;
  int64_t number = 0;
  // The order matters: each test relies on the ones before it, and number is compared only once
  // ScaledInteger has filled it. A negative exponent marks digits after the decimal point, which
  // an integer may not have.
  if (!recordings::ParseDecimal(text, &value) || value.exponent < 0 ||
      !recordings::ScaledInteger(value, 0, &number) || number < min || number > max) {
    throw InputError(lines.path(), lines.line(), field,
                     "expected an integer from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got " + recordings::Quoted(text));
  }
  return static_cast<int32_t>(number);
}

// frame_no,left,top,right,bottom[,roll,pitch,yaw], one face per line.
void ReadFaces(const std::string& path, std::optional<char> delimiter,
               std::vector<BurstFrame>& frames) {
  // The header is read first and fixes which field is which; each further line then adds one face
  // to the frame it names. Faces keep the order of the file within their frame.
  recordings::LineReader lines(path, delimiter);
  std::string line;
  if (!lines.Next(&line)) throw InputError(path, 0, "header", "empty file");
  std::vector<std::string> header;  // copies: the line is read over by the faces
  for (std::string_view name : lines.Fields(line)) header.emplace_back(name);
  static const char* kNames[] = {"frame_no", "left", "top",   "right",
                                 "bottom",   "roll", "pitch", "yaw"};
  // From column name to field index, so the columns may come in any order.
  std::map<std::string, size_t> place;
  for (size_t i = 0; i < header.size(); ++i) {
    bool known = false;
    for (const char* name : kNames) known = known || header[i] == name;
    // emplace reports false for a name already there, which is how a repeated column is refused
    // along with an unknown one.
    if (!known || !place.emplace(std::string(header[i]), i).second) {
      throw InputError(path, lines.line(), "header",
                       "unexpected column " + recordings::Quoted(header[i]) +
                           " (expected frame_no,left,top,right,bottom and optionally roll, "
                           "pitch, yaw, each once)");
    }
  }
  // The first five entries of kNames are the required columns; the last three are optional. A
  // change to the order of that table changes what is required.
  for (int i = 0; i < 5; ++i) {
    if (!place.count(kNames[i])) {
      throw InputError(path, lines.line(), "header", std::string("missing column ") + kNames[i]);
    }
  }
  // The map points into frames, so the vector must not grow or be reordered while the faces are
  // read.
  std::map<int32_t, BurstFrame*> byNumber;
  for (BurstFrame& frame : frames) byNumber[frame.imageInfo.frameNo] = &frame;
  while (lines.Next(&line)) {
    const std::vector<std::string_view> fields = lines.Fields(line);
    // Equal counts make every index in place valid for this line; the lookups below index fields
    // without a check.
    if (fields.size() != header.size()) {
      throw InputError(path, lines.line(), "",
                       std::to_string(fields.size()) + " fields, the header has " +
                           std::to_string(header.size()));
    }
    // Only for columns known to be there: at() throws for a missing name, so the optional ones are
    // tested with count() first.
    auto text = [&](const char* name) { return fields[place.at(name)]; };
    const int32_t frameNo = FaceInteger(lines, "frame_no", text("frame_no"), 0, INT32_MAX);
    auto found = byNumber.find(frameNo);
    if (found == byNumber.end()) {
      throw InputError(path, lines.line(), "frame_no",
                       "no frame has frame_no " + std::to_string(frameNo));
    }
    BurstFrame& frame = *found->second;
    // Tested before the face is added, so a frame can reach kMaxFaces but not pass it.
    if (frame.faces.size() == kMaxFaces) {
      throw InputError(
          path, lines.line(), "frame_no",
          "more than " + std::to_string(kMaxFaces) + " faces in frame " + std::to_string(frameNo));
    }
    FaceBox face;
    // Coordinates may be negative or lie beyond the picture; they are not compared with the frame
    // size. What is required is order: the left edge read here is the lower bound for the right
    // one, and top for bottom. With left 100, a right of 99 is refused and 100 is accepted.
    face.rect.left = FaceInteger(lines, "left", text("left"), INT32_MIN, INT32_MAX);
    face.rect.top = FaceInteger(lines, "top", text("top"), INT32_MIN, INT32_MAX);
    face.rect.right = FaceInteger(lines, "right", text("right"), face.rect.left, INT32_MAX);
    face.rect.bottom = FaceInteger(lines, "bottom", text("bottom"), face.rect.top, INT32_MAX);
    // Roll is a whole number from 0 to 3, unlike pitch and yaw, which are degrees. A column that
    // is left out keeps the value a new FaceBox starts with.
    if (place.count("roll")) face.angle.faceRoll = FaceInteger(lines, "roll", text("roll"), 0, 3);
    for (const char* name : {"pitch", "yaw"}) {
      if (!place.count(name)) continue;
      float value = 0.0f;
      if (!recordings::ParseFloat(text(name), &value) || value < -180.0f || value > 180.0f) {
        throw InputError(
            path, lines.line(), name,
            "expected degrees from -180 to 180, got " + recordings::Quoted(text(name)));
      }
      (std::string(name) == "pitch" ? face.angle.facePitch : face.angle.faceYaw) = value;
    }
    frame.faces.push_back(face);
  }
  for (const BurstFrame& frame : frames) {
    if (frame.faces.empty()) {
      throw InputError(path, 0, "frame_no",
                       "frame " + std::to_string(frame.imageInfo.frameNo) +
                           " has no face: the eye-open pass needs faces in every frame");
    }
  }
}

// Makes one clause of the burst's description, such as "gyro from walk.csv (CSV, time ...)". Only
// the file name is kept, not its folder, and the clock offset is named only when it is not zero.
std::string LogDescription(const char* what, const std::string& path,
                           const recordings::SampleLogInfo& info, int64_t clockOffsetUs) {
  std::ostringstream text;
  text << what << " from " << std::filesystem::path(path).filename().string() << " ("
       << FormatName(info.format) << ", time " << info.timeText << ", values " << info.valueText
       << ", orientation " << info.orientation.orientation() << ": " << info.orientation.Describe();
  if (clockOffsetUs != 0) text << ", clock offset " << std::to_string(clockOffsetUs) << " us";
  text << ")";
  return text.str();
}

// A text log's header gives its units and columns: options for CSV logs
// would silently not be used.
void RefuseCsvOptionsForTextLog(const std::string& path, const recordings::SampleLogInfo& info,
                                const recordings::SampleLogOptions& options) {
  if (info.format != recordings::LogFormat::kText) return;
  // The column map is not optional like the two units, so it is compared with a default one: a map
  // given with the default's columns cannot be told from none and passes.
  if (options.timeUnit || options.rateUnit ||
      options.columns.columns != recordings::ColumnMap().columns) {
    throw UsageError("import: " + path +
                     " is an IMU text log, whose header gives its columns, tscale and gscale: "
                     "the column map, time unit and rate unit given would not be used");
  }
}

}  // namespace

// Works in a fixed order: frame times, tuning and margins, one window per frame, the samples that
// fall into them, the report, the RAW files and faces, and last the writing. Everything before
// WriteBurst only reads and checks, so bad input is refused before the burst is written. Throws
// UsageError for options that do not fit together and InputError for the contents of files.
ImportResult ImportBurst(const ImportOptions& options) {
  if (options.imageW < 1 || options.imageW > 65535 || options.imageH < 1 ||
      options.imageH > 65535) {
    throw UsageError("import: the frame size must be 1 to 65535 pixels each way");
  }
  if (options.tuningPath.empty() || options.tuningPath.size() > kMaxTuningPathLength) {
    throw UsageError("import: the tuning path must have 1 to 255 characters");
  }
  recordings::FrameList list;
  list = recordings::ReadFrameList(options.framesPath, options.frameTimeUnit, options.delimiter);
  std::optional<recordings::SampleLogReader> gyroReader;
  // Opened before the frames are built, because the log's header may supply their readout time.
  // The samples themselves are read later, once the windows are known.
  gyroReader.emplace(options.gyroPath, options.gyro);

  RefuseCsvOptionsForTextLog(options.gyroPath, gyroReader->info(), options.gyro);

  ImportResult result;
  Burst& burst = result.burst;
  burst.tuningPath = options.tuningPath;
  // The default is the start of the first frame as listed. The result notes that it was assumed,
  // so that a caller can say so.
  const int64_t requestUs = options.requestUs ? *options.requestUs : list.frames.front().startUs;
  result.requestFromFirstFrame = !options.requestUs;
  int64_t requestNs = 0;
  // The multiplication is checked because the product goes into a 64-bit field: 9223372036854775
  // us still fits as nanoseconds, one microsecond more does not.
  if (requestUs < 0 || __builtin_mul_overflow(requestUs, int64_t{1000}, &requestNs)) {
    throw UsageError("import: the capture request time must be 0 to 2^63 - 1 nanoseconds");
  }
  for (size_t i = 0; i < list.frames.size(); ++i) {
    const recordings::FrameTiming& timing = list.frames[i];
    BurstFrame frame;
    ImageInfo& info = frame.imageInfo;
    // Without a number in the list the position counts from 0, so a list of 256 or more unnumbered
    // frames runs into the reserved 255 below.
    info.frameNo = timing.frameNo ? *timing.frameNo : static_cast<int32_t>(i);
    if (info.frameNo == 255) {
      throw InputError(options.framesPath, timing.line, "frame_no",
                       "frame 255 is the library's 'no frame': give the frames a frame_no column");
    }
    info.frameTimeUs = timing.startUs;
    // A value in the list and one among the options is an error, not a matter of precedence:
    // neither is silently ignored.
    if (timing.exposureUs && options.exposureUs) {
      throw UsageError("import: the exposure time is given twice: " + options.framesPath +
                       " has an exposure column");
    }
    if (timing.readoutUs && options.readoutUs) {
      throw UsageError("import: the readout time is given twice: " + options.framesPath +
                       " has a readout column");
    }
    if (timing.exposureUs) {
      info.exposureTimeUs = *timing.exposureUs;
    } else if (options.exposureUs) {
      info.exposureTimeUs = *options.exposureUs;
    } else {
      throw InputError(options.framesPath, timing.line, "exposure",
                       "no exposure time: the list has no exposure column and none is given");
    }
    // First the list, then the option, then the gyro log's header, which is in milliseconds: 30.5
    // becomes 30500 us. A header value beside one of the others is no conflict; it is simply not
    // used.
    if (timing.readoutUs) {
      info.readoutTimeUs = *timing.readoutUs;
    } else if (options.readoutUs) {
      info.readoutTimeUs = *options.readoutUs;
    } else if (gyroReader->info().frameReadoutMs) {
      info.readoutTimeUs = static_cast<float>(*gyroReader->info().frameReadoutMs * 1000.0);
    } else {
      throw InputError(options.framesPath, timing.line, "readout",
                       "no readout time: the list has no readout column, none is given and the "
                       "gyro log has no frame_readout_time");
    }
    info.imageW = options.imageW;
    info.imageH = options.imageH;
    info.cameraID = options.cameraID;
    info.deviceType = options.deviceType;
    info.frontFlag = options.frontFlag;
    // Taken from the list's nanoseconds and not from startUs, which holds whole microseconds.
    info.mSensorTimesTamp = static_cast<uint64_t>(timing.startNs);
    // All frames carry the same request time, as they belong to one capture.
    info.mApkCaptureTime = static_cast<uint64_t>(requestNs);
    frame.deviceName = options.deviceName;
    // Says that an OIS log was given, not that this frame has samples: it stays true when none
    // fall into the window.
    frame.hasOis = options.oisPath.has_value();
    // info refers into frame and must not be used after this move.
    burst.frames.push_back(std::move(frame));
  }

  // The tuning file: the margins come from it unless given, and the
  // coverage report needs the calibration the camera gets.
  const std::string tuning = ResolveInFolder(options.folder, options.tuningPath);
  // Stays null when the file cannot be read, which the report loop below takes as "no coverage".
  std::unique_ptr<TuningFile> tuningFile;
  try {
    tuningFile = std::make_unique<TuningFile>(tuning);
  } catch (const InputError& error) {
    // Without a given margin the tuning file is the only source for one, so the error goes on to
    // the caller. With a margin only the coverage is lost, and the reason is kept for the report.
    if (!options.marginUs) throw;
    result.coverageMissing = error.what();
  }

  // The margins, given or from the tuning entry the camera gets.
  int64_t gyroMargin = 0;
  int64_t oisMargin = 0;
  std::string marginText;
  if (options.marginUs) {
    // The same limit that OffsetMargin sets for margins from the tuning file. One value serves
    // both streams.
    if (*options.marginUs < 0 || *options.marginUs > 1000000000) {
      throw UsageError("import: the margin must be 0 to 1e9 us");
    }
    gyroMargin = oisMargin = *options.marginUs;
    marginText = "margin " + std::to_string(gyroMargin) + " us";
  } else {
    // The first frame stands for all: camera, device type, front flag, size and device name come
    // from the options and are the same in each. tuningFile cannot be null here, since a failed
    // read without a margin has been thrown on above.
    const BurstFrame& first = burst.frames.front();
    const CameraMatch match = tuningFile->EntryFor(
        first.imageInfo, first.deviceName ? first.deviceName->c_str() : nullptr);
    gyroMargin = OffsetMargin(match.calibration.gyroOffsetUs, tuning, "gyroOffsetUs");
    oisMargin = OffsetMargin(match.calibration.oisOffsetUs, tuning, "oisOffsetUs");
    marginText =
        "margins from the tuning " +
        (match.entry ? "entry param" + std::to_string(*match.entry) : std::string("defaults")) +
        ": gyro " + std::to_string(gyroMargin) + " us, OIS " + std::to_string(oisMargin) + " us";
  }

  // Both lists run parallel to burst.frames; the index ties a window to its frame from here to the
  // report. The OIS windows are made even without an OIS log, because the report carries them.
  std::vector<TimeWindow> gyroWindows;
  std::vector<TimeWindow> oisWindows;
  for (const BurstFrame& frame : burst.frames) {
    gyroWindows.push_back(ExposureWindow(frame.imageInfo, gyroMargin));
    oisWindows.push_back(ExposureWindow(frame.imageInfo, oisMargin));
  }
  recordings::SampleWindows gyroSamples(gyroWindows, kMaxSamplesPerStream);
  // Fills the windows only; the samples move into the frames further down, when the reports are
  // made.
  StreamInto(*gyroReader, gyroSamples, burst.frames);
  std::string description = options.description;
  if (!description.empty()) description += " ";
  description +=
      "Imported by findsharp import: " +
      LogDescription("gyro", options.gyroPath, gyroReader->info(), options.gyro.clockOffsetUs);

  if (options.oisPath) {
    recordings::SampleLogOptions oisOptions = options.ois;
    // Set on a copy, whatever the caller chose: the values of this log are not to be read as
    // rates.
    oisOptions.rates = false;
    std::optional<recordings::SampleLogReader> oisReader;
    oisReader.emplace(*options.oisPath, oisOptions);
    RefuseCsvOptionsForTextLog(*options.oisPath, oisReader->info(), oisOptions);
    recordings::SampleWindows oisSamples(oisWindows, kMaxSamplesPerStream);
    StreamInto(*oisReader, oisSamples, burst.frames);
    // The frames must have their OIS samples before the report loop, which counts them and
    // computes the coverage from them.
    for (size_t i = 0; i < burst.frames.size(); ++i) {
      burst.frames[i].ois = oisSamples.TakeSamples(i);
    }
    description += "; " + LogDescription("OIS", *options.oisPath, oisReader->info(),
                                         options.ois.clockOffsetUs);
  }
  // Closes the record of where the burst came from: the logs, the unit of the frame times and the
  // margins in use, so that the import can be repeated from the manifest.
  description += "; frames from " + std::filesystem::path(options.framesPath).filename().string() +
                 " (" + recordings::TimeUnitName(list.unit) + "); " + marginText + ".";
  burst.description = description;

  for (size_t i = 0; i < burst.frames.size(); ++i) {
    BurstFrame& frame = burst.frames[i];
    // Must come before the counts, the span test and FrameCoverageOf, which all read frame.gyro.
    frame.gyro = gyroSamples.TakeSamples(i);
    FrameImportReport report;
    report.frameNo = frame.imageInfo.frameNo;
    report.startUs = frame.imageInfo.frameTimeUs;
    report.gyroWindow = gyroWindows[i];
    report.oisWindow = oisWindows[i];
    report.gyroSamples = frame.gyro.size();
    report.oisSamples = frame.ois.size();
    // The first sample must lie at or before the beginning and the last one strictly after the
    // end: for a window up to 1042001, a last sample at 1042001 is not enough. Timestamps are cast
    // to signed because a window early in the log can begin below zero, which an unsigned
    // comparison would turn into a huge number.
    auto spans = [](const std::vector<SensorSample>& samples, const TimeWindow& window) {
      return samples.size() >= 2 &&
             static_cast<int64_t>(samples.front().timestampUs) <= window.begin &&
             static_cast<int64_t>(samples.back().timestampUs) > window.end;
    };
    // A first answer from the widened window; it stands when there is no tuning file or the
    // coverage could not be computed, and is replaced below otherwise.
    report.gyroSpansWindow = spans(frame.gyro, report.gyroWindow);
    report.oisSpansWindow = spans(frame.ois, report.oisWindow);
    if (tuningFile) {
      const CameraMatch match = tuningFile->EntryFor(
          frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
      // Needs the finished frame: timing, hasOis and both sample streams.
      report.coverage = FrameCoverageOf(frame, match.calibration);
      // With the calibration known, the windows that matter are the score's
      // own (its cells, offsets applied), which the kept window holds with
      // room to spare: whether they are covered is read off its record.
      if (report.coverage->computed) {
        report.gyroSpansWindow = report.coverage->gyro.uncovered == 0;
        // The coverage has an OIS part only in some cases; without one the answer from the window
        // stays.
        if (report.coverage->ois) report.oisSpansWindow = report.coverage->ois->uncovered == 0;
      }
    }
    result.frames.push_back(report);
  }
  // Force lifts this one check; the limits and format checks before and after it still apply. It
  // needs the reports of all frames, and comes before the RAW files are looked at.
  if (!options.force) RefuseUnscorable(result, options.gyroPath);

  // RAW frames and faces, for the eye-open pass.
  if (!options.rawPaths.empty() || options.facesPath) {
    // RAW files and faces go together: with 3 frames, 3 RAW paths and a faces file pass, while
    // faces alone fail because 0 is not 3.
    if (options.rawPaths.size() != burst.frames.size() || !options.facesPath) {
      throw UsageError("import: the eye-open pass needs one RAW file per frame (" +
                       std::to_string(burst.frames.size()) + ") and the faces");
    }
    if (options.rawBit != 10 && options.rawBit != 12) {
      throw UsageError("import: the RAW depth must be 10 or 12 bits");
    }
    if (options.bayerPattern < 0 || options.bayerPattern > 8 || options.bayerPattern == 4) {
      throw UsageError("import: the Bayer pattern must be 0 to 3 or 5 to 8");
    }
    if (options.imageW % 4 != 0) {
      throw UsageError("import: with RAW frames the width must be a multiple of 4");
    }
    burst.rawFormat = RawFormat{options.rawBit, options.bayerPattern};
    // Frame size, depth and pattern have one value for the whole burst, so each RAW file must have
    // this same length.
    const uint64_t bytes = RawFrameBytes(options.imageW, options.imageH, options.rawBit);
    for (size_t i = 0; i < burst.frames.size(); ++i) {
      // Checked here, copied once the burst is written: a frame is never
      // held in memory.
      const std::string& path = options.rawPaths[i];
      // The overloads with an error code do not throw, so a missing file gets the same message as
      // a folder or a pipe. A failure of file_size also lands in error.
      std::error_code error;
      const bool regular = std::filesystem::is_regular_file(path, error);
      const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
      if (!regular || error) {
        throw InputError(path, 0, "", "cannot be read as a RAW frame: not a regular file");
      }
      // The length must match exactly. It is the one thing checked about the contents, and it
      // catches a wrong size or depth when that changes the byte count.
      if (size != bytes) {
        throw InputError(path, 0, "",
                         std::to_string(size) + " bytes, a " + std::to_string(options.imageW) +
                             " x " + std::to_string(options.imageH) + " frame of " +
                             std::to_string(options.rawBit) + " bits has " + std::to_string(bytes));
      }
      // Named by position in the list, not by frameNo, so the names are distinct whatever the
      // numbers are. The path is relative; the file to copy from is passed in rawSources.
      burst.frames[i].rawPath = "frame_" + std::to_string(i) + ".raw";
      burst.frames[i].rawBytes = bytes;
    }
    ReadFaces(*options.facesPath, options.delimiter, burst.frames);
  }

  WriteOptions writeOptions;
  writeOptions.inlineSamples = options.inlineSamples;
  // In frame order, as the size check above established; empty when no RAW frames were given.
  writeOptions.rawSources = options.rawPaths;
  result.manifestPath = WriteBurst(burst, options.folder, writeOptions);
  // What was written must be a burst that select and score take.
  ManifestOptions readBack;
  // The tuning file may be absent when a margin was given, so the check must not insist on it.
  readBack.requireTuning = false;
  ReadBurstManifest(result.manifestPath, readBack);
  // Set last, once the manifest has been read back without an error.
  burst.manifestPath = result.manifestPath;
  return result;
}

std::string ImportReportText(const ImportResult& result) {
  std::ostringstream text;
  text << "wrote " << result.manifestPath << ": " << std::to_string(result.frames.size())
       << " frames\n";
  text << "frame  frameNo       start_us  gyro window (us)                      gyro  "
          "spanned";
  // The first frame answers for all, since ImportBurst sets hasOis alike in every frame. The OIS
  // columns then appear in the heading and in each row, or in neither.
  const bool ois = !result.burst.frames.empty() && result.burst.frames.front().hasOis;
  if (ois) text << "   ois  spanned";
  text << "  coverage\n";
  char line[256];
  for (size_t i = 0; i < result.frames.size(); ++i) {
    const FrameImportReport& f = result.frames[i];
    // The widths match the heading above; a change to one needs the same change to the other. The
    // first column is the position in the burst, which can differ from frameNo.
    std::snprintf(line, sizeof(line),
                  "%5zu  %7d  %13" PRId64 "  %16" PRId64 " .. %-16" PRId64 "  %6zu  %-7s", i,
                  f.frameNo, f.startUs, f.gyroWindow.begin, f.gyroWindow.end, f.gyroSamples,
                  f.gyroSpansWindow ? "yes" : "NO");
    std::string row = line;
    if (ois) {
      std::snprintf(line, sizeof(line), "  %6zu  %-7s", f.oisSamples,
                    f.oisSpansWindow ? "yes" : "NO");
      row += line;
    }
    // A dash stands for a frame without coverage, as when the tuning file could not be read.
    row += "  " + (f.coverage ? CoverageSummary(*f.coverage) : std::string("-"));
    // Takes off the padding at the end of the row. A row always has some text that is not a space,
    // so the search finds a place.
    row.erase(row.find_last_not_of(' ') + 1);
    text << row << '\n';
  }
  return text.str();
}

}  // namespace findsharp::tool
