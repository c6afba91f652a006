// SPDX-License-Identifier: Apache-2.0
// Gyro and OIS logs in each layout and unit come out in the library's axes
// and units; every fault is named by file, line and field.
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingFiles.h"
#include "recordings/RecordingError.h"
#include "recordings/SampleLog.h"
#include "recordings/TextLogWriter.h"

namespace findsharp::recordings {
namespace {

// Runs short logs through SampleLogReader and compares what comes out with a table. A LogCase
// holds one log, the options to read it with, and either the samples or the error expected;
// OptionsOf and ReadAll turn it into a read. GoodLogs feeds the suite that compares samples,
// BadLogs the suite that checks where an error points and what it says. Single tests at the end
// cover the line length limit, the header details the reader reports, and a round trip through the
// text log writer.
constexpr double kPi = 3.14159265358979323846;

struct Expected {
  uint64_t timeUs;
  float x, y, z;
};

// One row for either suite: good cases fill samples, bad cases fill line, field and message. The
// struct owns none of its strings, so whatever the char pointers refer to must outlive the test
// run: literals, or strings in static storage as in BadLogs.
struct LogCase {
  const char* name;
  const char* text;
  LogFormat format = LogFormat::kAuto;
  const char* columns = nullptr;  // "t=0,..." or none
  std::optional<TimeUnit> timeUnit;
  std::optional<RateUnit> rateUnit;
  const char* orientation = nullptr;
  int64_t clockOffsetUs = 0;
  bool rates = true;
  std::optional<char> delimiter;
  std::vector<Expected> samples;
  // Errors only: where and what.
  int line = 0;
  const char* field = "";
  const char* message = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

SampleLogOptions OptionsOf(const LogCase& c) {
  SampleLogOptions options;
  options.format = c.format;
  if (c.columns) {
    std::string reason;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // the options. A column map that does not parse still marks the test as failed.
    EXPECT_TRUE(ParseColumnMap(c.columns, &options.columns, &reason)) << reason;
  }
  options.timeUnit = c.timeUnit;
  options.rateUnit = c.rateUnit;
  if (c.orientation) options.orientation = AxisMapping::FromOrientation(c.orientation);
  options.clockOffsetUs = c.clockOffsetUs;
  options.rates = c.rates;
  options.delimiter = c.delimiter;
  return options;
}

// Drains the reader. A RecordingError thrown on the way passes through to the caller, and the
// samples read up to then are lost, which is why bad cases check the error alone.
std::vector<SensorSample> ReadAll(const std::string& path, const SampleLogOptions& options) {
  SampleLogReader reader(path, options);
  std::vector<SensorSample> samples;
  SensorSample sample{};
  while (reader.Next(&sample)) samples.push_back(sample);
  return samples;
}

constexpr TimeUnit kNs = TimeUnit::kNanoseconds;
constexpr TimeUnit kUs = TimeUnit::kMicroseconds;
constexpr TimeUnit kMs = TimeUnit::kMilliseconds;
constexpr TimeUnit kS = TimeUnit::kSeconds;
constexpr RateUnit kRad = RateUnit::kRadiansPerSecond;
constexpr RateUnit kDeg = RateUnit::kDegreesPerSecond;

const char kTextHeader[] =
    "GYROFLOW IMU LOG\nversion,1.1\nid,test\norientation,XYZ\ntscale,0.001\ngscale,0.5\n";

class GoodLogTest : public testing::TestWithParam<LogCase> {};

TEST_P(GoodLogTest, GivesTheLibrarysAxesAndUnits) {
  const LogCase& c = GetParam();
  test::ScratchFiles files;
  const std::vector<SensorSample> samples = ReadAll(files.Write("log", c.text), OptionsOf(c));
  // ASSERT stops the test here on a mismatch, as the loop below indexes both vectors by the same
  // i.
  ASSERT_EQ(samples.size(), c.samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Copied first, since the time is a packed member and EXPECT_EQ takes its arguments by
    // reference.
    const uint64_t time = samples[i].timestampUs;
    EXPECT_EQ(time, c.samples[i].timeUs) << "sample " << i;
    // Exact comparison, with no tolerance: the expected numbers in the table must be the very
    // floats the reader gives. It does not tell -0 from 0.
    EXPECT_EQ(samples[i].x, c.samples[i].x) << "sample " << i;
    EXPECT_EQ(samples[i].y, c.samples[i].y) << "sample " << i;
    EXPECT_EQ(samples[i].z, c.samples[i].z) << "sample " << i;
  }
}

// Leaves both units unset. A case that is not passed on to Csv must therefore carry its units
// itself, as tscale and gscale or in column names such as timestamp_ns.
LogCase Good(const char* name, const char* text, std::vector<Expected> samples) {
  LogCase c;
  c.name = name;
  c.text = text;
  c.samples = std::move(samples);
  return c;
}

// Sets the units given to the reader from outside. A nullopt leaves that unit to the log's header,
// as with t_us in the semicolon case.
LogCase Csv(LogCase c, std::optional<TimeUnit> time, std::optional<RateUnit> rate) {
  c.timeUnit = time;
  c.rateUnit = rate;
  return c;
}

std::vector<LogCase> GoodLogs() {
  std::vector<LogCase> cases;
  // One tick of 0.001 s is 1000 us, and gscale 0.5 halves the raw 2, 4, -6 to 1, 2, -3.
  cases.push_back(Good("TextLogScales",
                       "GYROFLOW IMU LOG\nversion,1.1\nid,test\norientation,XYZ\ntscale,0.001\n"
                       "gscale,0.5\nt,gx,gy,gz\n0,2,4,-6\n1,1,1,1\n",
                       {{0, 1.0f, 2.0f, -3.0f}, {1000, 0.5f, 0.5f, 0.5f}}));
  // Each letter names the raw axis that the output axis in its place takes, negated when in lower
  // case. With yXz, raw 1, 2, 3 becomes x = -2, y = 1, z = -3.
  cases.push_back(Good("TextLogOrientationTurnsAndSwaps",
                       "GYROFLOW IMU LOG\norientation,yXz\ntscale,0.000001\ngscale,1\n"
                       "t,gx,gy,gz\n5,1,2,3\n",
                       {{5, -2.0f, 1.0f, -3.0f}}));
  // Columns are found by name: gz, gy, gx hold 4, 8, 12, which times 0.25 give z = 1, y = 2, x =
  // 3. The time is 8 x 0.00125 s = 10000 us. The extra commas in the note are no fault.
  cases.push_back(Good("TextLogOtherMagicMoreColumnsOtherOrder",
                       "CAMERA IMU LOG\nversion,1.3\nnote,a, note, with commas\n"
                       "orientation,XYZ\ntscale,0.00125\ngscale,0.25\nascale,0.001\n"
                       "frame_readout_time,15.5\nt,ax,ay,az,gz,gy,gx\n8,9,9,9,4,8,12\n",
                       {{10000, 3.0f, 2.0f, 1.0f}}));
  // Ticks of 1.5 us: 1 gives 1.5 and rounds to 2, 3 gives 4.5 and rounds to 5, 4 gives 6 exactly.
  // The blank line is skipped and the carriage return at the end of a row is tolerated.
  cases.push_back(Good("TextLogTicksRoundToNearestMicrosecond",
                       "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.0000015\ngscale,1\n"
                       "t,gx,gy,gz\n1,0,0,0\n3,0,0,0\n\n4,0,0,0\r\n",
                       {{2, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}}));
  // Both units come from the column names. 1499 ns is 1.499 us and rounds down to 1; 2500 ns is
  // 2.5 us and rounds up to 3.
  cases.push_back(Good("CsvNanosecondsAndRadiansFromTheHeader",
                       "timestamp_ns,gx_rad_s,gy_rad_s,gz_rad_s\n1499,0.25,-0.5,1\n"
                       "2500,0,0,0\n",
                       {{1, 0.25f, -0.5f, 1.0f}, {3, 0, 0, 0}}));
  // The expected rates are worked out in double and narrowed to float once at the end, because the
  // comparison is exact.
  cases.push_back(Csv(Good("CsvMillisecondsDegrees", "1.5,180,-90,45\n3,0,1e-3,0\n",
                           {{1500, static_cast<float>(kPi), static_cast<float>(-kPi / 2),
                             static_cast<float>(kPi / 4)},
                            {3000, 0, static_cast<float>(1e-3 * kPi / 180), 0}}),
                      kMs, kDeg));
  cases.push_back(Csv(Good("CsvSecondsToTheMicrosecond", "1700000000.000001,0,0,0\n",
                           {{1700000000000001, 0, 0, 0}}),
                      kS, kRad));
  // The largest signed 64-bit value. The last 807 ns round up, so ...775.807 us becomes ...776.
  cases.push_back(Csv(
      Good("CsvNanosecondsNear2To63", "9223372036854775807,1,2,3\n", {{9223372036854776, 1, 2, 3}}),
      kNs, kRad));
  {
    LogCase c = Csv(Good("CsvColumnsByNumber", "0.1,0.2,0.3,77,9\n0,0,0,78,9\n",
                         {{77, 0.1f, 0.2f, 0.3f}, {78, 0, 0, 0}}),
                    kUs, kRad);
    // Column numbers count from 0. The time is the fourth field, and the fifth, which the map does
    // not mention, is ignored.
    c.columns = "x=0,y=1,z=2,t=3";
    cases.push_back(c);
  }
  {
    LogCase c =
        Csv(Good("CsvColumnsByHeaderName", "acc_x,time,wx,wy,wz\n9,10,1,2,3\n", {{10, 1, 2, 3}}),
            kUs, kRad);
    c.columns = "t=time,x=wx,y=wy,z=wz";
    cases.push_back(c);
  }
  {
    LogCase c = Csv(Good("CsvClockOffset", "t,x,y,z\n1500,0,0,0\n", {{500, 0, 0, 0}}), kUs, kRad);
    // The offset is added to the log's time: 1500 - 1000 = 500.
    c.clockOffsetUs = -1000;
    cases.push_back(c);
  }
  {
    LogCase c = Csv(Good("CsvOrientation", "0,1,2,3\n", {{0, -3, -2, 1}}), kUs, kRad);
    c.orientation = "zyX";
    cases.push_back(c);
  }
  {
    LogCase c = Csv(Good("OisLensPositionsAsWritten", "t_us,x,y,z\n10,100.5,-3,0\n",
                         {{10, 100.5f, -3.0f, 0.0f}}),
                    std::nullopt, std::nullopt);
    // With rates off the values pass through unconverted, 100.5 staying 100.5, so no rate unit is
    // needed. The time still needs one, here from t_us.
    c.rates = false;
    cases.push_back(c);
  }
  {
    LogCase c = Good("OisTextLogWithoutGscale",
                     "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\nt,gx,gy,gz\n2,7,8,9\n",
                     {{2000, 7, 8, 9}});
    // The same lack of gscale is an error when rates are read, as GscaleMissing in BadLogs shows.
    c.rates = false;
    cases.push_back(c);
  }
  {
    LogCase c = Good("OrientationGivenReplacesTheHeaders",
                     "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\ngscale,1\n"
                     "t,gx,gy,gz\n2,1,2,3\n",
                     {{2000, 2, 1, 3}});
    // The option wins over the header's XYZ: raw 1, 2, 3 comes out as 2, 1, 3.
    c.orientation = "YXZ";
    cases.push_back(c);
  }
  // CSV dialects: the delimiter is taken from the first line, or given.
  cases.push_back(Csv(Good("CsvSemicolons", "t_us;x;y;z\n1;0.5;0.25;1\n", {{1, 0.5f, 0.25f, 1}}),
                      std::nullopt, kRad));
  // Spaces around a field are dropped, so " 0.5 " reads as 0.5. The delimiter is found although
  // the first line is already data.
  cases.push_back(Csv(Good("CsvSemicolonsWithoutHeader", "1; 0.5 ;0.25;1\n2;0;0;0\n",
                           {{1, 0.5f, 0.25f, 1}, {2, 0, 0, 0}}),
                      kUs, kRad));
  cases.push_back(Csv(Good("CsvTabs", "t_us\tx\ty\tz\n1\t0.5\t0.25\t1\n", {{1, 0.5f, 0.25f, 1}}),
                      std::nullopt, kRad));
  {
    LogCase c = Csv(Good("CsvDelimiterGiven", "1\t2\t3\t4\n", {{1, 2, 3, 4}}), kUs, kRad);
    c.delimiter = '\t';
    cases.push_back(c);
  }
  {
    LogCase c = Csv(Good("CsvTimeElsewhereNamedByTheMap",
                         "gyro_z,gyro_x,gyro_y,timestamp_ns\n"
                         "3,1,2,5000\n",
                         {{5, 1, 2, 3}}),
                    std::nullopt, kRad);
    // The time unit is taken from the column mapped to t, wherever it stands: 5000 ns is 5 us. The
    // same header without a map is refused in CsvTimeNotInColumnZero.
    c.columns = "t=timestamp_ns,x=gyro_x,y=gyro_y,z=gyro_z";
    cases.push_back(c);
  }
  {
    LogCase c =
        Csv(Good("TextLogKeepsCommasWhateverIsGiven", kTextHeader, {}), std::nullopt, std::nullopt);
    // Takes the place of the text and the empty sample list handed to Good above.
    c.text = "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\ngscale,1\nt,gx,gy,gz\n2,1,2,3\n";
    c.samples = {{2000, 1, 2, 3}};
    c.delimiter = ';';
    cases.push_back(c);
  }
  return cases;
}

// The case's name becomes part of the test's name, so names must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Logs, GoodLogTest, testing::ValuesIn(GoodLogs()),
                         [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

class BadLogTest : public testing::TestWithParam<LogCase> {};

TEST_P(BadLogTest, NamesTheFileLineAndField) {
  const LogCase& c = GetParam();
  test::ScratchFiles files;
  const std::string path = files.Write("log", c.text);
  try {
    ReadAll(path, OptionsOf(c));
    // Reached when the whole log was read without an error. FAIL records the failure and returns
    // from the test.
    FAIL() << "accepted";
  } catch (const RecordingError& error) {
    EXPECT_EQ(error.file(), path);
    // Line and field must match exactly, while the message need only contain the case's text, so a
    // case quotes just the part that matters.
    EXPECT_EQ(error.line(), c.line) << error.what();
    EXPECT_EQ(error.field(), c.field) << error.what();
    EXPECT_NE(error.message().find(c.message), std::string::npos) << error.what();
  }
}

LogCase Bad(const char* name, const char* text, int line, const char* field, const char* message,
            std::optional<TimeUnit> time = kUs, std::optional<RateUnit> rate = kRad) {
  LogCase c;
  c.name = name;
  c.text = text;
  c.timeUnit = time;
  c.rateUnit = rate;
  c.line = line;
  c.field = field;
  c.message = message;
  return c;
}

// Clears the units that Bad fills in, so that a text log is read with its own tscale and gscale.
LogCase Text(LogCase c) {
  c.timeUnit.reset();
  c.rateUnit.reset();
  return c;
}

std::vector<LogCase> BadLogs() {
  std::vector<LogCase> cases;
  const std::string header = kTextHeader;
  auto text = [&](const std::string& rest) {
    static std::vector<std::string> keep;  // the cases hold char pointers
    // Keeps push_back from moving the strings whose pointers were already handed out. This holds
    // for up to 64 strings; a larger table needs a larger number here.
    keep.reserve(64);
    keep.push_back(header + rest);
    return keep.back().c_str();
  };
  cases.push_back(Text(Bad("Empty", "", 0, "header", "empty file")));
  {
    LogCase c = Text(Bad("TextLayoutWithoutMagic", "t,gx,gy,gz\n0,0,0,0\n", 1, "header",
                         "expected 'GYROFLOW IMU LOG'"));
    // Forced, since under kAuto a first line like this one is read as CSV.
    c.format = LogFormat::kText;
    cases.push_back(c);
  }
  cases.push_back(Text(Bad("HeaderLineWithoutValue", text("tscale\nt,gx,gy,gz\n"), 7, "header",
                           "expected 'key,value'")));
  cases.push_back(Text(
      Bad("HeaderKeyNotAKey", text("Frame Rate,30\nt,gx,gy,gz\n"), 7, "header", "expected a key")));
  cases.push_back(Text(Bad("KeyGivenTwice", text("gscale,1\nt,gx,gy,gz\n"), 7, "gscale",
                           "given twice (first on line 6)")));
  cases.push_back(
      Text(Bad("VersionTwo", "GYROFLOW IMU LOG\nversion,2.0\n", 2, "version", "version 1.x")));
  cases.push_back(Text(
      Bad("TscaleNotANumber", "GYROFLOW IMU LOG\ntscale,fast\n", 2, "tscale", "positive number")));
  cases.push_back(Text(
      Bad("TscaleNegative", "GYROFLOW IMU LOG\ntscale,-0.001\n", 2, "tscale", "positive number")));
  cases.push_back(
      Text(Bad("GscaleZero", "GYROFLOW IMU LOG\ngscale,0\n", 2, "gscale", "positive number")));
  cases.push_back(
      Text(Bad("GscaleMissing", "GYROFLOW IMU LOG\norientation,XYZ\ntscale,1\nt,gx,gy,gz\n", 4,
               "gscale", "missing")));
  cases.push_back(
      Text(Bad("TscaleMissing", "GYROFLOW IMU LOG\norientation,XYZ\ngscale,1\nt,gx,gy,gz\n", 4,
               "tscale", "missing")));
  cases.push_back(
      Text(Bad("OrientationMissing", "GYROFLOW IMU LOG\ntscale,1\ngscale,1\nt,gx,gy,gz\n", 4,
               "orientation", "missing")));
  for (const char* orientation : {"XXZ", "XYW", "XY", "XYZX", "xyzz", "X-Z", ""}) {
    static std::vector<std::string> names;
    static std::vector<std::string> texts;
    // Both vectors are reserved for the same reason as keep above: the cases point into their
    // strings. Seven of the 16 places are used.
    names.reserve(16);
    texts.reserve(16);
    // The size is taken before the push, which numbers the names from 0 and keeps them distinct.
    names.push_back(std::string("UnknownOrientation") + std::to_string(names.size()));
    texts.push_back(std::string("GYROFLOW IMU LOG\norientation,") + orientation + "\n");
    cases.push_back(Text(
        Bad(names.back().c_str(), texts.back().c_str(), 2, "orientation", "unknown orientation")));
  }
  cases.push_back(Text(Bad("ReadoutNegative", text("frame_readout_time,-1\n"), 7,
                           "frame_readout_time", "milliseconds")));
  cases.push_back(Text(Bad("NoColumnLine", text(""), 0, "header", "never comes")));
  cases.push_back(
      Text(Bad("MissingColumnGz", text("t,gx,gy\n"), 7, "columns", "missing column gz")));
  cases.push_back(
      Text(Bad("ColumnTwice", text("t,gx,gy,gz,gx\n"), 7, "columns", "gx appears twice")));
  cases.push_back(
      Text(Bad("RowMissingField", text("t,gx,gy,gz\n0,1,2,3\n1,1,2\n"), 9, "gz", "missing")));
  cases.push_back(Text(Bad("RowTooManyFields", text("t,gx,gy,gz\n0,1,2,3,4\n"), 8, "",
                           "5 fields, the column line has 4")));
  // The message gives times after scaling: ticks 5 and 4 of 0.001 s are 5000 and 4000 us.
  cases.push_back(Text(Bad("TimeGoesBack", text("t,gx,gy,gz\n5,0,0,0\n4,0,0,0\n"), 9, "t",
                           "4000 us is not after 5000 us on line 8")));
  cases.push_back(Text(Bad("TimeRepeats", text("t,gx,gy,gz\n5,0,0,0\n\n5,0,0,0\n"), 10, "t",
                           "times must increase")));
  cases.push_back(Text(Bad("TimeNotANumber", text("t,gx,gy,gz\n0x10,0,0,0\n"), 8, "t",
                           "expected a decimal number, got '0x10'")));
  cases.push_back(
      Text(Bad("RateNotANumber", text("t,gx,gy,gz\n0,abc,0,0\n"), 8, "gx", "got 'abc'")));
  cases.push_back(Text(Bad("RateNan", text("t,gx,gy,gz\n0,0,nan,0\n"), 8, "gy", "finite")));
  // Scaled by 0.5 the value is 5e38, still above the largest float of about 3.4e38.
  cases.push_back(Text(Bad("RateBeyondAFloatOnceScaled", text("t,gx,gy,gz\n0,0,0,1e39\n"), 8, "gz",
                           "32-bit float once scaled")));
  cases.push_back(
      Text(Bad("TimeBeyond64Bits", text("t,gx,gy,gz\n99999999999999999999999999,0,0,0\n"), 8, "t",
               "out of range")));
  cases.push_back(Bad("CsvMissingColumn", "t,x,y,z\n0,0,0,0\n", 1, "z", "missing column"));
  // The header has columns 0 to 3, so z=4 points past its end. Options set through back() belong
  // to the case pushed just before.
  cases.back().columns = "t=0,x=1,y=2,z=4";
  cases.push_back(Bad("CsvNoSuchColumnName", "time,x,y,z\n0,0,0,0\n", 1, "t", "no column 'stamp'"));
  cases.back().columns = "t=stamp,x=1,y=2,z=3";
  // The first line is all numbers and so counts as data, which leaves no names to look 'stamp' up
  // in.
  cases.push_back(Bad("CsvNameWithoutHeader", "0,0,0,0\n", 1, "t", "no header"));
  cases.back().columns = "t=stamp,x=1,y=2,z=3";
  cases.push_back(Bad("CsvRowMissingField", "0,0,0,0\n1,0,0\n", 2, "z", "missing"));
  cases.push_back(Bad("CsvTimeGoesBack", "t,x,y,z\n10,0,0,0\n9,0,0,0\n", 3, "t",
                      "9 us is not after 10 us on line 2"));
  cases.push_back(
      Bad("CsvMixedTimeUnits", "t_ns,x,y,z\n10,0,0,0\n", 1, "t",
          "mixed units: the header's column 't_ns' is in ns, the time unit given is us"));
  // No rate unit is given here, so the conflict lies between two columns of the header itself. In
  // the next case it lies between the header and the unit given.
  cases.push_back(Bad("CsvMixedRateUnitsInTheHeader", "t,gx_deg,gy_rad,gz\n10,0,0,0\n", 1, "y",
                      "mixed units: column 'gx_deg' is in deg/s, column 'gy_rad' in rad/s", kUs,
                      std::nullopt));
  cases.push_back(Bad("CsvRateUnitAgainstTheHeader", "t,gx (deg/s),gy,gz\n10,0,0,0\n", 1, "x",
                      "mixed units", kUs, kRad));
  cases.push_back(
      Bad("CsvNoTimeUnit", "t,x,y,z\n10,0,0,0\n", 1, "t", "no time unit", std::nullopt, kRad));
  cases.push_back(
      Bad("CsvNoRateUnit", "t,x,y,z\n10,0,0,0\n", 1, "x", "no rate unit", kUs, std::nullopt));
  cases.push_back(Bad("CsvTimeBeforeZeroOnTheFramesClock", "5,0,0,0\n", 1, "t", "before 0"));
  // 5 - 6 = -1 us, which an unsigned timestamp cannot hold.
  cases.back().clockOffsetUs = -6;
  cases.push_back(Bad("CsvNegativeTime", "-5,0,0,0\n", 1, "t", "before 0"));
  // A log cut short while it was written ends inside a line: "-0" there may
  // have been "-0.0123".
  cases.push_back(Bad("CsvLastLineCutShort", "0,0,0,0\n1,0.5,0.5,-0", 2, "", "cut short"));
  // The cut is reported ahead of the absent gz: the same row with a line break is RowMissingField,
  // which names gz instead.
  cases.push_back(Text(Bad("TextLogLastLineCutShort", text("t,gx,gy,gz\n0,1,2,3\n1,1,2"), 9, "",
                           "without a line break")));
  cases.push_back(Bad("CsvHeaderOnlyLineCutShort", "t,x,y,z", 1, "", "cut short"));
  // Without a column map the time is column 0; a header whose time is
  // elsewhere is named, with the map to give.
  cases.push_back(Bad("CsvTimeNotInColumnZero", "gyro_z,gyro_x,gyro_y,timestamp_ns\n3,1,2,5000\n",
                      1, "t",
                      "column 0 is taken for the time, but it is 'gyro_z' and column 3 "
                      "'timestamp_ns' looks like the time: name the columns, e.g. --columns "
                      "t=timestamp_ns,x=gyro_z,y=gyro_x,z=gyro_y",
                      std::nullopt, kRad));
  cases.push_back(Bad("CsvNoTimeUnitNamesTheColumn", "time,x,y,z\n10,0,0,0\n", 1, "t",
                      "the time column 'time' (column 0) names none", std::nullopt, kRad));
  // A semicolon file read with a comma given: one field, and the message
  // says how the fields were read.
  cases.push_back(Bad("CsvWrongDelimiterGiven", "t;x;y;z\n1;0;0;0\n", 1, "x",
                      "the header has 1 column (fields read as comma-separated; --delimiter"));
  cases.back().delimiter = ',';
  // Bytes outside ASCII must end in an ordinary RecordingError too. The time unit is left out, and
  // that is the fault named.
  cases.push_back(Bad("CsvBinaryGarbage", "\x01\x02\xff,\x80,0,0\n", 1, "t", "no time unit",
                      std::nullopt, kRad));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Logs, BadLogTest, testing::ValuesIn(BadLogs()),
                         [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

TEST(SampleLogTest, RefusesALineLongerThanTheLimit) {
  test::ScratchFiles files;
  // One character over the limit, placed after a good row so that the line number in the error
  // means something.
  const std::string path =
      files.Write("log", "0,0,0,0\n" + std::string(kMaxLineLength + 1, '1') + "\n");
  SampleLogOptions options;
  options.timeUnit = TimeUnit::kMicroseconds;
  options.rateUnit = RateUnit::kRadiansPerSecond;
  try {
    ReadAll(path, options);
    FAIL() << "accepted";
  } catch (const RecordingError& error) {
    EXPECT_EQ(error.line(), 2);
    EXPECT_NE(error.message().find("longer than"), std::string::npos) << error.what();
  }
}

TEST(SampleLogTest, ReportsTheHeadersReadoutAndHowItRead) {
  test::ScratchFiles files;
  const std::string path =
      files.Write("log", std::string(kTextHeader) + "frame_readout_time,15.25\nt,gx,gy,gz\n");
  // The info is complete once the constructor returns: it is checked below before the first call
  // of Next.
  SampleLogReader reader(path, {});
  EXPECT_EQ(reader.info().format, LogFormat::kText);
  ASSERT_TRUE(reader.info().frameReadoutMs.has_value());
  EXPECT_EQ(*reader.info().frameReadoutMs, 15.25);
  EXPECT_EQ(reader.info().timeText, "tscale 0.001 s");
  EXPECT_EQ(reader.info().valueText, "gscale 0.5 rad/s");
  SensorSample sample{};
  // The log ends after its column line. That is a valid log with no samples, not an error.
  EXPECT_FALSE(reader.Next(&sample));
}

// What the writer writes, the reader reads back bit for bit, at the edges
// of the float range and of the time range too.
TEST(TextLogWriterTest, ReadsBackTheSameBits) {
  // Values that lose bits if written with too few digits, along with both ends of the float range,
  // the smallest denormal and a negative zero. 16777217 is 2^24 + 1, which no float holds, so the
  // literal itself is already 16777216.
  const float values[] = {0.1f,
                          -0.0f,
                          1.0f / 3.0f,
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          16777217.0f,
                          -1.1920929e-07f};
  std::vector<SensorSample> samples;
  uint64_t time = 0;
  for (float value : values) {
    SensorSample sample{};
    sample.timestampUs = time;
    sample.x = value;
    sample.y = -value;
    sample.z = value / 7.0f;
    samples.push_back(sample);
    // Times must grow from row to row, as the reader refuses a repeated one.
    time += 12345;
  }
  SensorSample last{};
  // The largest time a signed 64-bit integer holds, far above the others, so the order is kept.
  last.timestampUs = uint64_t{INT64_MAX};
  samples.push_back(last);
  test::ScratchFiles files;
  const std::string path = files.path() + "/written.gcsv";
  {
    // The enclosing block closes the stream, and so flushes it, before the reader opens the file.
    std::ofstream out(path);
    TextLogHeader header;
    // Written as it is, the break would put "lines" on a header line of its own with no value,
    // which the reader refuses.
    header.note = "two\nlines";
    header.frameReadoutMs = 16.5;
    ASSERT_TRUE(WriteTextLog(out, header, samples));
  }
  SampleLogReader reader(path, {});
  std::vector<SensorSample> again;
  SensorSample sample{};
  while (reader.Next(&sample)) again.push_back(sample);
  ASSERT_EQ(again.size(), samples.size());
  // Compares bytes rather than values, because == would accept 0 where -0 was written. The size
  // check above must come first.
  EXPECT_EQ(std::memcmp(again.data(), samples.data(), samples.size() * sizeof(SensorSample)), 0);
  EXPECT_EQ(reader.info().frameReadoutMs, 16.5);
}

}  // namespace
}  // namespace findsharp::recordings
