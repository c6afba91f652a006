// SPDX-License-Identifier: Apache-2.0
// Reading recorded gyro and OIS logs as a stream of samples in the library's
// axes and units: microseconds on the frames' clock, and for gyro logs
// radians per second.
//
// Two layouts (docs/import.md shows both):
//  - the IMU text log: a first line "GYROFLOW IMU LOG" (or "CAMERA IMU
//    LOG"), then "key,value" metadata lines (tscale: seconds per time tick,
//    gscale: radians per second per gyro unit, orientation, and optionally
//    frame_readout_time in milliseconds), then the column line "t,gx,gy,gz"
//    (more columns such as ax,ay,az may follow and are not read), then one
//    row per sample;
//  - plain CSV: an optional header line, then one sample per line, its
//    time and three values in columns chosen by a column map, with the time
//    unit and rate unit given (or named by the header).
//
// Every sample is checked as it is read: its fields parse as numbers of the
// expected kind, its time fits, the rates fit a 32-bit float, and times
// increase strictly. Any fault is a RecordingError naming the file, the
// line and the field. Only the current line is held, whatever the file's
// size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <findsharpframe/findsharpframe.h>

#include "recordings/AxisMapping.h"
#include "recordings/TextLines.h"
#include "recordings/Units.h"

namespace findsharp::recordings {

enum class LogFormat { kAuto, kText, kCsv };

inline constexpr char kTextLogMagic[] = "GYROFLOW IMU LOG";
inline constexpr char kTextLogMagicAlternative[] = "CAMERA IMU LOG";

// Where the plain CSV layout finds the time and the three values: a column
// number (from 0) or a header name each.
struct ColumnMap {
  std::array<std::string, 4> columns{"0", "1", "2", "3"};  // t, x, y, z
  bool given = false;  // set by ParseColumnMap; the default map is a guess
};

// "t=0,x=1,y=2,z=3" (any order, each of t, x, y, z once, a number or a
// header name each); false with a reason otherwise.
bool ParseColumnMap(std::string_view text, ColumnMap* map, std::string* reason);

struct SampleLogOptions {
  LogFormat format = LogFormat::kAuto;  // auto: the text log when its first line says so
  bool rates = true;                    // false: OIS lens positions, taken as they are
  ColumnMap columns;                    // CSV only
  std::optional<TimeUnit> timeUnit;     // CSV only; else from the header's names
  std::optional<RateUnit> rateUnit;     // CSV gyro logs only; else from the header's names
  // The library's axes from the log's; for a text log it replaces the
  // header's orientation line. CSV logs without it are taken as "XYZ".
  std::optional<AxisMapping> orientation;
  int64_t clockOffsetUs = 0;  // added to every time to put it on the frames' clock
  // CSV only: the character between fields; none: from the first line
  // (DelimiterOf). The text log's fields are always comma-separated.
  std::optional<char> delimiter;
};

// How a log was read, for the burst's description and the import report.
struct SampleLogInfo {
  LogFormat format = LogFormat::kCsv;
  AxisMapping orientation;
  std::string timeText;                  // "tscale 0.001 s", "ms"
  std::string valueText;                 // "gscale 0.0012 rad/s", "deg/s", "as written"
  std::optional<double> frameReadoutMs;  // text logs that give frame_readout_time
};

class SampleLogReader {
 public:
  // Opens the log and reads its header; RecordingError for any fault in it.
  SampleLogReader(const std::string& path, const SampleLogOptions& options);

  // The next sample; false at the end of the log. RecordingError for a
  // faulty line.
  bool Next(SensorSample* sample);

  const SampleLogInfo& info() const { return mInfo; }
  const std::string& path() const { return mLines.path(); }
  int line() const { return mLines.line(); }  // of the sample Next returned last

 private:
  void ReadTextHeader();
  void ReadCsvHeader();
  // header: the first line's fields, or null when the first line is a sample.
  void ResolveCsvColumns(const std::vector<std::string_view>* header);
  [[noreturn]] void Fail(const std::string& field, const std::string& message) const;

  LineReader mLines;
  SampleLogOptions mOptions;
  SampleLogInfo mInfo;
  std::string mLine;
  bool mPendingLine = false;        // mLine holds the first sample, read with the header
  std::array<size_t, 4> mColumn{};  // field index of t, x, y, z
  std::array<std::string, 4> mFieldName{"t", "x", "y", "z"};
  size_t mFieldCount = 0;  // text log: the column line's count; CSV: 0 (any)
  char mDelimiter = ',';
  Decimal mTimeScale;  // time text x scale x 10^mTimeShift = microseconds
  int mTimeShift = 0;
  double mValueScale = 1.0;
  bool mValuesExact = true;  // scale 1: values are read straight into floats
  std::optional<int64_t> mPreviousTimeUs;
  int mPreviousLine = 0;
};

}  // namespace findsharp::recordings
