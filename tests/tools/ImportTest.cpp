// SPDX-License-Identifier: Apache-2.0
// findsharp import and export on hand-written recordings: the burst holds
// each frame's samples in the library's axes and units, export and import
// give back the same samples, and every fault ends in exit 2 naming the
// file, the line and the field.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"

namespace findsharp::tool {
namespace {

using test::RunTool;
using test::ScratchFolder;
using test::ToolRun;

constexpr double kPi = 3.14159265358979323846;
// Radians per degree. Expected values are multiplied out in double and narrowed to float once, at
// the end.
constexpr double kDegree = kPi / 180.0;

// One frame at 10000 us, exposure 2000 us, readout 3000 us: with a margin of
// 500 us its window is 7500 .. 15500 us. The logs below hold samples at
// 5000, 7000, 9000, 16000 and 17000 us; the frame keeps 7000 (the last at or
// before the window), 9000 and 16000 (the first after it).
constexpr char kOneFrame[] = "start_us,exposure_us,readout_us\n10000,2000,3000\n";
// Giving the margin spares the import from reading it out of the tuning file, which most of these
// tests never write. The leading space matters, because ImportArguments appends the text directly
// to the tuning file's name.
constexpr char kMargin[] = " --margin-us 500";

// One sample as the burst should hold it: microseconds, and rates in rad/s after the axes have
// been turned. The floats are compared exactly, so they must be written as the same float the
// import arrives at.
struct Expected {
  uint64_t timeUs;
  float x, y, z;
};

// Packed members, copied: a reference to one would be misaligned.
uint64_t TimeOf(const SensorSample& sample) { return sample.timestampUs; }
// Googletest's comparison macros bind their arguments by reference, so a packed member goes
// through this by-value parameter first and the macro sees the copy.
template <typename T>
T Value(T value) {
  return value;
}

// The tests' bursts name a tuning file that need not exist.
Burst ReadImported(const std::string& manifest) {
  // The samples and frame records can be read back without the tuning file, so its absence must
  // not make the reading fail.
  ManifestOptions options;
  options.requireTuning = false;
  return ReadBurstManifest(manifest, options);
}

// Keeps a path with spaces one argument. A path that itself holds a single quote would end the
// quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Arguments for an import into the folder's "burst" subfolder, with the size and tuning name that
// the format and fault tests share. The last parameter is appended as it is, so it must be empty
// or begin with a space.
std::string ImportArguments(const ScratchFolder& folder, const std::string& gyro,
                            const std::string& frames, const std::string& more) {
  return "import " + Quote(folder.path() + "/burst") + " --gyro " + Quote(gyro) + " --frames " +
         Quote(frames) + " --size 4000x3000 --tuning tuning.xml" + more;
}

// One log format with the options needed to read it. Each log holds the same five sample times,
// written in its own unit, so the window always keeps the same three.
struct ImportCase {
  const char* name;
  const char* logName;
  const char* log;
  const char* arguments;
  std::vector<Expected> samples;  // frame 0's gyro samples
  const char* described;          // a part of the manifest's description
};

// Googletest finds this overload through the argument's namespace and prints the case's name in
// its messages, where it would otherwise dump the struct's bytes.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

class ImportFormatTest : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportFormatTest, WritesTheSamplesInTheLibrarysAxesAndUnits) {
  const ImportCase& c = GetParam();
  ScratchFolder folder;
  const std::string gyro = folder.Write(c.logName, c.log);
  const std::string frames = folder.Write("frames.csv", kOneFrame);
  const ToolRun run = RunTool(ImportArguments(folder, gyro, frames, c.arguments));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Burst burst = ReadImported(folder.path() + "/burst/burst.json");
  // Fatal, because frame 0 is indexed next; the sample count below is fatal for the same reason.
  ASSERT_EQ(burst.frames.size(), 1u);
  const std::vector<SensorSample>& samples = burst.frames[0].gyro;
  ASSERT_EQ(samples.size(), c.samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint64_t time = samples[i].timestampUs;
    EXPECT_EQ(time, c.samples[i].timeUs) << i;
    // Exact comparison without a tolerance, so a rounding difference anywhere between the log and
    // the stored burst fails.
    EXPECT_EQ(samples[i].x, c.samples[i].x) << i;
    EXPECT_EQ(samples[i].y, c.samples[i].y) << i;
    EXPECT_EQ(samples[i].z, c.samples[i].z) << i;
  }
  EXPECT_NE(burst.description.find(c.described), std::string::npos) << burst.description;
  EXPECT_NE(run.out.find("wrote "), std::string::npos) << run.out;
  // Without the tuning file the margin was given, and there is no coverage.
  EXPECT_NE(run.err.find("note: no coverage report: "), std::string::npos) << run.err;
}

// The 180, 90 and -45 deg/s of the nanosecond CSV, in rad/s.
const float kA = static_cast<float>(180 * kDegree);
const float kB = static_cast<float>(90 * kDegree);
const float kC = static_cast<float>(-45 * kDegree);

// In an orientation the letter names the log's axis and lower case negates it. First case: gscale
// 0.5 turns 2,4,6 into 1,2,3, and yXz gives X = -2, Y = 1, Z = -3; tick 7 at tscale 0.001 s is
// 7000 us. Third case: Zxy turns 10,20,30 into 30,-10,-20, with the units read from the column
// names. Last case: 1.007 s is 1007000 us, and the clock offset of -1000000 brings it to 7000.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImportFormatTest,
    testing::Values(
        ImportCase{"TextLogMillisecondTicksSwappedAxes",
                   "gyro.gcsv",
                   "GYROFLOW IMU LOG\nversion,1.1\nid,phone\norientation,yXz\ntscale,0.001\n"
                   "gscale,0.5\nt,gx,gy,gz\n5,2,4,6\n7,2,4,6\n9,2,4,6\n16,2,4,6\n17,2,4,6\n",
                   kMargin,
                   {{7000, -2, 1, -3}, {9000, -2, 1, -3}, {16000, -2, 1, -3}},
                   "orientation yXz: X = -log y, Y = +log x, Z = -log z"},
        ImportCase{"CsvNanosecondsDegrees",
                   "gyro.csv",
                   "5000000,180,90,-45\n7000000,180,90,-45\n9000000,180,90,-45\n"
                   "16000000,180,90,-45\n17000000,180,90,-45\n",
                   " --columns t=0,x=1,y=2,z=3 --time-unit ns --rate-unit deg --margin-us 500",
                   {{7000, kA, kB, kC}, {9000, kA, kB, kC}, {16000, kA, kB, kC}},
                   "time ns, values deg/s, orientation XYZ"},
        ImportCase{"CsvMillisecondsUnitsFromTheHeaderReordered",
                   "export.csv",
                   "acc_x,acc_y,acc_z,time_ms,gyro_x_dps,gyro_y_dps,gyro_z_dps\n"
                   "9,9,9,5,10,20,30\n9,9,9,7,10,20,30\n9,9,9,9.0,10,20,30\n"
                   "9,9,9,16,10,20,30\n9,9,9,17,10,20,30\n",
                   " --columns t=time_ms,x=gyro_x_dps,y=gyro_y_dps,z=gyro_z_dps --orientation Zxy"
                   " --margin-us 500",
                   {{7000, static_cast<float>(30 * kDegree), static_cast<float>(-10 * kDegree),
                     static_cast<float>(-20 * kDegree)},
                    {9000, static_cast<float>(30 * kDegree), static_cast<float>(-10 * kDegree),
                     static_cast<float>(-20 * kDegree)},
                    {16000, static_cast<float>(30 * kDegree), static_cast<float>(-10 * kDegree),
                     static_cast<float>(-20 * kDegree)}},
                   "time ms, values deg/s, orientation Zxy: X = +log z, Y = -log x, Z = -log y"},
        ImportCase{"CsvSecondsRadiansWithAClockOffset",
                   "gyro.csv",
                   "t,x,y,z\n1.005,0.5,0.25,1\n1.007,0.5,0.25,1\n1.009,0.5,0.25,1\n"
                   "1.016,0.5,0.25,1\n1.017,0.5,0.25,1\n",
                   " --time-unit s --rate-unit rad --gyro-clock-offset-us -1000000 --margin-us 500",
                   {{7000, 0.5f, 0.25f, 1}, {9000, 0.5f, 0.25f, 1}, {16000, 0.5f, 0.25f, 1}},
                   "clock offset -1000000 us"}),
    [](const testing::TestParamInfo<ImportCase>& p) { return std::string(p.param.name); });

TEST(ImportTest, TakesTheMarginsFromTheTuningEntryAndTheFrameDetailsFromTheOptions) {
  ScratchFolder folder;
  // The entry of camera 1,0,3 with device icm426: oisOffsetUs -750, gyroOffsetUs 330.5.
  folder.Write("burst/tuning.xml",
               "<Config><Full_of_view_Params>"
               "<param0>1 0 3  0.3 -0.4  -750 330.5  3000  160  2  icm426 rear</param0>"
               "</Full_of_view_Params></Config>\n");
  std::ostringstream log;
  log << "t_us,x,y,z\n";
  // A sample every 100 us over 30 ms. The clock offset of 9999000 us used below moves the log to
  // 9999000 .. 10029000 us, onto the clock of the frames.
  for (int t = 0; t <= 30000; t += 100) log << t << ",0.1,0.2,0.3\n";
  const std::string gyro = folder.Write("gyro.csv", log.str());
  const std::string ois = folder.Write("ois.csv", log.str());
  // The starts are 10000000 and 10012000 us. The empty line between them must be skipped, neither
  // ending the list nor counting as a frame.
  const std::string frames = folder.Write("frames.csv", "start_ns\n10000000000\n\n10012000000\n");
  // The frame list has nothing but start times, so exposure and readout come from the options. The
  // device icm42688 is not equal to the entry's icm426 but begins with it, and the margins checked
  // below show that the entry was still found.
  const ToolRun run =
      RunTool("import " + Quote(folder.path() + "/burst") + " --gyro " + Quote(gyro) +
              " --rate-unit rad --ois " + Quote(ois) + " --frames " + Quote(frames) +
              " --exposure-us 2000 --readout-us 3000.5 --size 4000x3000 --tuning tuning.xml"
              " --camera 1,0,3,icm42688 --request-us 9000 --gyro-clock-offset-us 9999000"
              " --ois-clock-offset-us 9999000 --description 'A test.'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Burst burst = ReadImported(folder.path() + "/burst/burst.json");
  ASSERT_EQ(burst.frames.size(), 2u);
  const BurstFrame& frame = burst.frames[1];
  // Without a frame_no column the frames are numbered by their place in the list, from 0.
  EXPECT_EQ(Value(frame.imageInfo.frameNo), 1);
  EXPECT_EQ(Value(frame.imageInfo.frameTimeUs), 10012000);
  EXPECT_EQ(Value(frame.imageInfo.exposureTimeUs), 2000);
  EXPECT_EQ(Value(frame.imageInfo.readoutTimeUs), 3000.5f);
  EXPECT_EQ(Value(frame.imageInfo.imageW), 4000);
  EXPECT_EQ(Value(frame.imageInfo.deviceType), 1.0f);
  EXPECT_EQ(Value(frame.imageInfo.cameraID), 3.0f);
  // These two fields are in nanoseconds: the start of 10012000 us and the request time of 9000 us,
  // each times 1000.
  EXPECT_EQ(Value(frame.imageInfo.mSensorTimesTamp), 10012000000u);
  EXPECT_EQ(Value(frame.imageInfo.mApkCaptureTime), 9000000u);
  EXPECT_EQ(frame.deviceName, "icm42688");
  // Gyro window: 10012000 - 2000 - 331 .. 10012000 + 3001 + 2000 + 331 us,
  // on a log every 100 us from 9999000 us.
  ASSERT_FALSE(frame.gyro.empty());
  // The window is 10009669 .. 10017332 us, with the margin of 330.5 and the readout of 3000.5 both
  // rounded up. The last sample at or before it is at 10009600 and the first after it at 10017400,
  // which makes 7800 / 100 + 1 = 79 samples.
  EXPECT_EQ(TimeOf(frame.gyro.front()), 10009600u);
  EXPECT_EQ(TimeOf(frame.gyro.back()), 10017400u);
  EXPECT_EQ(frame.gyro.size(), 79u);
  // OIS window: 750 us on each side.
  ASSERT_FALSE(frame.ois.empty());
  // The offset is -750, but the margin uses its size on both sides: 10012000 - 2000 - 750 =
  // 10009250 and 10012000 + 3001 + 2000 + 750 = 10017751, widened to the samples just outside.
  EXPECT_EQ(TimeOf(frame.ois.front()), 10009200u);
  EXPECT_EQ(TimeOf(frame.ois.back()), 10017800u);
  EXPECT_EQ(frame.ois[0].x, 0.1f);
  // The text given with --description comes first, and the import adds its own account after it.
  EXPECT_EQ(burst.description.rfind("A test. Imported by findsharp import", 0), 0u)
      << burst.description;
  EXPECT_NE(burst.description.find("gyro 331 us, OIS 750 us"), std::string::npos)
      << burst.description;
  // The first frame's window reaches before the log: the import's own check
  // says so, and the library's score run finds cells without samples.
  EXPECT_NE(run.out.find("NO"), std::string::npos) << run.out;
  // Frame 0's gyro window opens at 10000000 - 2000 - 331 = 9997669 us, while the shifted log
  // starts at 9999000 us.
  EXPECT_NE(run.err.find("warning: frame 0: its score rests on partial sample coverage"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("note: frame 0: the gyro samples do not span its window"),
            std::string::npos)
      << run.err;
  // Frame 1 lies wholly inside the log, so no warning or note may name it.
  EXPECT_EQ(run.err.find("frame 1:"), std::string::npos) << run.err;
  // Finds the start of frame 1's row in the printed table. Searching for "full" from there on
  // keeps text about frame 0 from satisfying the check.
  const size_t lastRow = run.out.rfind("\n    1 ");
  ASSERT_NE(lastRow, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("full", lastRow), std::string::npos) << run.out;
}

// A burst imported from a log, exported, and imported again from what the
// export wrote: every frame gets the same samples, bit for bit.
TEST(ImportTest, ExportThenImportGivesTheSameSamples) {
  ScratchFolder folder;
  std::ostringstream log;
  // A tick is 0.25 ms, and the readout time stands in the header in milliseconds. The scale is not
  // a round number, so the exported values must keep enough digits to give back the same floats.
  log << "GYROFLOW IMU LOG\nversion,1.1\norientation,xZy\ntscale,0.00025\ngscale,0.0012217305\n"
         "frame_readout_time,16.5\nt,gx,gy,gz,ax,ay,az\n";
  for (int tick = 0; tick < 2000; ++tick) {
    // Four ticks are 1 ms, so the rows run at 1 kHz, starting 250 us after zero. The remainders
    // spread the rates over both signs: log x runs within -1000 .. 1000, and its step of 37 modulo
    // 2001 repeats no value in 2000 rows, so a sample that was shifted or swapped would show.
    log << tick * 4 + 1 << ',' << (tick * 37) % 2001 - 1000 << ',' << (tick * 53) % 1001 - 500
        << ',' << (tick * 11) % 401 - 200 << ",1,2,3\n";
  }
  const std::string gyro = folder.Write("gyro.gcsv", log.str());
  // The list has no readout column, so that value has to come from the log's header. Times such as
  // 133.333 ms must come out as whole microseconds, here 133333.
  const std::string frames = folder.Write(
      "frames.csv", "start_ms,exposure_ms,frame_no\n100,20,7\n133.333,20,8\n166.667,19.5,9\n");
  const std::string first = folder.path() + "/first";
  ToolRun run = RunTool("import " + Quote(first) + " --gyro " + Quote(gyro) + " --frames " +
                        Quote(frames) + " --size 4000x3000 --tuning ../tuning.xml --margin-us 700");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string exported = folder.path() + "/exported.gcsv";
  const std::string exportedFrames = folder.path() + "/exported_frames.csv";
  // Writes both inputs that a new import needs: the samples as a text log and the frames as a
  // list.
  run = RunTool("export " + Quote(first) + " -o " + Quote(exported) + " --frames-csv " +
                Quote(exportedFrames));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string second = folder.path() + "/second";
  // No units, exposure or readout are given here, so the exported files have to carry them. The
  // margin must equal that of the first import, or the windows would keep different samples.
  run = RunTool("import " + Quote(second) + " --gyro " + Quote(exported) + " --frames " +
                Quote(exportedFrames) + " --size 4000x3000 --tuning ../tuning.xml --margin-us 700");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const Burst a = ReadImported(first + "/burst.json");
  const Burst b = ReadImported(second + "/burst.json");
  ASSERT_EQ(a.frames.size(), 3u);
  ASSERT_EQ(b.frames.size(), 3u);
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const ImageInfo& x = a.frames[i].imageInfo;
    const ImageInfo& y = b.frames[i].imageInfo;
    EXPECT_EQ(Value(x.frameNo), Value(y.frameNo));
    EXPECT_EQ(Value(x.frameTimeUs), Value(y.frameTimeUs));
    EXPECT_EQ(Value(x.exposureTimeUs), Value(y.exposureTimeUs));
    EXPECT_EQ(Value(x.readoutTimeUs), Value(y.readoutTimeUs));
    EXPECT_EQ(Value(x.readoutTimeUs), 16500.0f);  // the log's frame_readout_time
    // Fatal, because memcmp below reads the first burst's byte count from both buffers and would
    // run past a shorter second one.
    ASSERT_EQ(a.frames[i].gyro.size(), b.frames[i].gyro.size()) << i;
    // Two empty lists would also compare equal. The window is 20 + 16.5 + 20 ms and 0.7 ms on each
    // side, 57.9 ms in all.
    EXPECT_GT(a.frames[i].gyro.size(), 50u);  // 1 kHz over about 58 ms
    EXPECT_EQ(std::memcmp(a.frames[i].gyro.data(), b.frames[i].gyro.data(),
                          a.frames[i].gyro.size() * sizeof(SensorSample)),
              0)
        << "frame " << i;
  }
  // One frame alone.
  run = RunTool("export " + Quote(first) + " --frame 8");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("GYROFLOW IMU LOG\n", 0), 0u);
  size_t rows = 0;
  // The column line is 11 characters long with its newline, so what remains is one line per
  // sample.
  std::istringstream lines(run.out.substr(run.out.find("t,gx,gy,gz\n") + 11));
  for (std::string line; std::getline(lines, line);) ++rows;
  EXPECT_EQ(rows, a.frames[1].gyro.size());
}

// A burst of which no frame could be scored is refused before anything is
// written (a script must not take it for a good import), unless --force.
struct ScorableCase {
  // One way of reading the same recording. The exit code also says whether burst files may exist
  // afterwards, and an empty message matches whatever stderr holds.
  const char* name;
  int64_t logTimeFactor;  // log times are microseconds x this
  const char* arguments;
  int exitCode;
  const char* message;  // in stderr
};

void PrintTo(const ScorableCase& c, std::ostream* out) { *out << c.name; }

class ImportScorableTest : public testing::TestWithParam<ScorableCase> {};

TEST_P(ImportScorableTest, RefusesABurstThatCannotBeScoredUnlessForced) {
  const ScorableCase& c = GetParam();
  ScratchFolder folder;
  // Written into the burst folder before the import runs, because the relative --tuning name is
  // looked up there. The import therefore has to accept a folder that already exists.
  folder.Write("burst/tuning.xml",
               "<Config><Full_of_view_Params>"
               "<param0>1 0 3  0.3 -0.4  -750 330.5  3000  160  2  icm426 rear</param0>"
               "</Full_of_view_Params></Config>\n");
  std::ostringstream log;
  log << "t,x,y,z\n";
  // The log covers 9999000 .. 10029000 us, which is more than both frames' windows need. A factor
  // of 1000 writes the same times in nanoseconds.
  for (int64_t t = 9999000; t <= 10029000; t += 100) {
    log << t * c.logTimeFactor << ",0.1,0.2,0.3\n";
  }
  const std::string gyro = folder.Write("gyro.csv", log.str());
  // The OIS header names its own unit, so its times stay in microseconds whatever --time-unit says
  // of the gyro log. Its two samples bracket both frames, which leaves the gyro times as the thing
  // that varies.
  const std::string ois =
      folder.Write("ois.csv", "t_us,x,y,z\n9999000,0.5,0.5,0\n10029000,0.5,0.5,0\n");
  const std::string frames = folder.Write("frames.csv", "start_ns\n10003000000\n10012000000\n");
  const ToolRun run =
      RunTool("import " + Quote(folder.path() + "/burst") + " --gyro " + Quote(gyro) +
              " --rate-unit rad --ois " + Quote(ois) + " --frames " + Quote(frames) +
              " --exposure-us 2000 --readout-us 3000 --size 4000x3000"
              " --tuning tuning.xml --camera 1,0,3,icm42688" +
              c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // The manifest must exist exactly when the import succeeds.
  EXPECT_EQ(std::ifstream(folder.path() + "/burst/burst.json").good(), c.exitCode == 0);
  // Looks for a leftover sample file after a refusal; on success this passes whether or not the
  // file is there.
  EXPECT_FALSE(std::ifstream(folder.path() + "/burst/gyro_0.csv").good() && c.exitCode != 0);
}

// The first two cases share one input and differ in --force alone. Read as microseconds, the
// nanosecond log starts at 9999000000 us, far after the frames near 10003000 us, so no sample
// falls into an exposure. The last two give the right unit for each form of the log and must pass
// without force.
INSTANTIATE_TEST_SUITE_P(
    Bursts, ImportScorableTest,
    testing::Values(ScorableCase{"NanosecondLogReadAsMicroseconds", 1000, " --time-unit us", 2,
                                 "no frame of the burst can be scored as given"},
                    ScorableCase{"ForcedAllTheSame", 1000, " --time-unit us --force", 0,
                                 "no cell of its exposure has gyro samples"},
                    ScorableCase{"NanosecondLogReadAsNanoseconds", 1000, " --time-unit ns", 0, ""},
                    ScorableCase{"MicrosecondLog", 1, " --time-unit us", 0, ""}),
    [](const testing::TestParamInfo<ScorableCase>& p) { return std::string(p.param.name); });

// The import's check of each frame's samples uses the windows the score
// uses: a burst exported and imported again with its tuning file is "yes"
// on every frame, as select's full coverage says.
TEST(ImportTest, SpansTheWindowsThatTheScoreUses) {
  ScratchFolder folder;
  const std::string exported = folder.path() + "/shaky.gcsv";
  const std::string frames = folder.path() + "/frames.csv";
  ToolRun run = RunTool("export " + Quote(test::ExamplePath("shaky")) + " -o " + Quote(exported) +
                        " --frames-csv " + Quote(frames));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // No --margin-us here: the margins come from the tuning entry for this camera, so the import has
  // to arrive at the score's windows by itself.
  run = RunTool("import " + Quote(folder.path() + "/again") + " --gyro " + Quote(exported) +
                " --frames " + Quote(frames) + " --size 4000x3000 --camera 0,0,2,icm42688" +
                " --tuning " + Quote(test::ExamplePath("tuning.xml")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("do not span"), std::string::npos) << run.err;
  // The spaces on both sides match the table's cell and not a longer word that contains these
  // letters.
  EXPECT_EQ(run.out.find(" NO "), std::string::npos) << run.out;
  run = RunTool("select --json " + Quote(folder.path() + "/again"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A broken input with the place where it must be reported. Line and field are read for file faults
// alone; a usage error leaves them 0 and empty.
struct FaultCase {
  const char* name;
  const char* gyroName;
  const char* gyro;
  const char* frames;
  const char* arguments;
  const char* file;  // "gyro" or "frames"; "" for a usage error
  int line;
  const char* field;
  const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ImportFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(ImportFaultTest, ExitsWithTwoNamingTheFileLineAndField) {
  const FaultCase& c = GetParam();
  ScratchFolder folder;
  const std::string gyro = folder.Write(c.gyroName, c.gyro);
  const std::string frames = folder.Write("frames.csv", c.frames);
  const ToolRun run = RunTool(ImportArguments(folder, gyro, frames, c.arguments));
  EXPECT_EQ(run.exitCode, 2) << run.out;
  // Stays empty for a usage error, where just the message is checked. For a file fault it becomes
  // a prefix such as "findsharp: PATH:8: t: " that stderr must start with.
  std::string where;
  if (std::string(c.file) == "gyro") where = gyro;
  if (std::string(c.file) == "frames") where = frames;
  if (!where.empty()) {
    where = "findsharp: " + where + ":" + std::to_string(c.line) + ": " + c.field + ": ";
    EXPECT_EQ(run.err.rfind(where, 0), 0u) << run.err;
  }
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // No fault may leave a manifest behind, or a later command could take the folder for a burst.
  EXPECT_FALSE(std::ifstream(folder.path() + "/burst/burst.json").good());
}

// Five header lines and no samples. The cases that use it have their fault in the frame list or
// the options, which must be reported although the log is empty.
constexpr char kLogHead[] =
    "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\ngscale,1\nt,gx,gy,gz\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, ImportFaultTest,
    testing::Values(
        FaultCase{"MalformedHeader", "gyro.gcsv",
                  "GYROFLOW IMU LOG\norientation,XYZ\ntscale 0.001\n", kOneFrame, kMargin, "gyro",
                  3, "header", "expected 'key,value'"},
        FaultCase{"UnknownOrientation", "gyro.gcsv",
                  "GYROFLOW IMU LOG\norientation,XYQ\ntscale,0.001\n", kOneFrame, kMargin, "gyro",
                  2, "orientation", "unknown orientation 'XYQ'"},
        FaultCase{"NonMonotonicTimes", "gyro.gcsv",
                  "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\ngscale,1\nt,gx,gy,gz\n"
                  "1,0,0,0\n3,0,0,0\n2,0,0,0\n",
                  kOneFrame, kMargin, "gyro", 8, "t", "times must increase"},
        FaultCase{"MissingColumnInTheTextLog", "gyro.gcsv",
                  "GYROFLOW IMU LOG\norientation,XYZ\ntscale,0.001\ngscale,1\nt,gx,gz\n", kOneFrame,
                  kMargin, "gyro", 5, "columns", "missing column gy"},
        FaultCase{"MissingCsvColumn", "gyro.csv", "t,x,y,z\n1,0,0,0\n", kOneFrame,
                  " --columns t=0,x=1,y=2,z=7 --time-unit us --rate-unit rad --margin-us 5", "gyro",
                  1, "z", "missing column"},
        FaultCase{"MissingFieldInARow", "gyro.csv", "1,0,0,0\n2,0,0\n", kOneFrame,
                  " --time-unit us --rate-unit rad --margin-us 5", "gyro", 2, "z", "missing"},
        FaultCase{"MixedUnitsInTheGyroLog", "gyro.csv", "t_ns,x_deg,y_deg,z_deg\n1,0,0,0\n",
                  kOneFrame, " --time-unit us --margin-us 5", "gyro", 1, "t", "mixed units"},
        FaultCase{"MixedRateUnitsAgainstTheOption", "gyro.csv", "t_ns,x_deg,y_deg,z_deg\n1,0,0,0\n",
                  kOneFrame, " --rate-unit rad --margin-us 5", "gyro", 1, "x", "mixed units"},
        FaultCase{"MixedUnitsInTheFrameList", "gyro.gcsv", kLogHead, "start_ns,exposure_us\n1,1\n",
                  kMargin, "frames", 1, "exposure_us", "mixed units"},
        FaultCase{"NoExposureTime", "gyro.gcsv", kLogHead, "start_us,readout_us\n10,10\n", kMargin,
                  "frames", 2, "exposure", "no exposure time"},
        FaultCase{"NoReadoutTime", "gyro.gcsv", kLogHead, "start_us,exposure_us\n10,10\n", kMargin,
                  "frames", 2, "readout", "no readout time"},
        FaultCase{"ExposureGivenTwice", "gyro.gcsv", kLogHead, kOneFrame,
                  " --exposure-us 10 --margin-us 5", "", 0, "", "exposure time is given twice"},
        FaultCase{"BadOrientationOption", "gyro.gcsv", kLogHead, kOneFrame,
                  " --orientation XYY --margin-us 5", "", 0, "", "is not an orientation"},
        FaultCase{"BadColumnsOption", "gyro.csv", "1,0,0,0\n", kOneFrame,
                  " --columns t=0,x=1,y=2 --time-unit us --rate-unit rad --margin-us 5", "", 0, "",
                  "no column for z"},
        FaultCase{"UnitsGivenForATextLog", "gyro.gcsv", kLogHead, kOneFrame,
                  " --time-unit ms --margin-us 5", "", 0, "", "would not be used"},
        FaultCase{"ColumnsGivenForATextLog", "gyro.gcsv", kLogHead, kOneFrame,
                  " --columns t=1,x=0,y=2,z=3 --margin-us 5", "", 0, "", "would not be used"},
        FaultCase{"TuningFileMissingForTheMargin", "gyro.gcsv", kLogHead, kOneFrame, "", "", 0, "",
                  "tuning.xml"}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

TEST(ImportTest, CopiesRawFramesAndReadsFaces) {
  ScratchFolder folder;
  // Two samples are enough: with a margin of 0 the frames need 8000 .. 20000 us, which lies
  // between them.
  const std::string gyro = folder.Write("gyro.csv", "t_us,x,y,z\n0,0,0,0\n30000,0,0,0\n");
  const std::string frames =
      folder.Write("frames.csv",
                   "start_us,exposure_us,readout_us,frame_no\n10000,2000,3000,4\n"
                   "15000,2000,3000,5\n");
  // 8 x 2 pixels of 10 bits: 2 rows of 10 bytes.
  const std::string raw0 = folder.Write("a.raw", "0123456789abcdefghij");
  const std::string raw1 = folder.Write("b.raw", "ABCDEFGHIJKLMNOPQRST");
  // The rows are out of frame order on purpose, as faces are matched by frame_no. Frame 5, the
  // second in the list, gets the first and third rows in that order; frame 4 gets the middle one.
  const std::string faces =
      folder.Write("faces.csv",
                   "frame_no,left,top,right,bottom,roll,yaw\n5,1,2,3,4,1,-12.5\n4,0,0,7,1,0,0\n"
                   "5,2,2,5,5,0,0\n");
  // Shared by all four imports below, so these differ just in their RAW files, faces and target
  // folder.
  const std::string common = " --rate-unit rad --frames " + Quote(frames) +
                             " --size 8x2 --tuning t.xml --margin-us 0 --raw-bit 10 --bayer 2";
  // The repeated --raw options follow the order of the frame list, so the second file belongs to
  // the second frame.
  ToolRun run =
      RunTool("import " + Quote(folder.path() + "/burst") + " --gyro " + Quote(gyro) + common +
              " --raw " + Quote(raw0) + " --raw " + Quote(raw1) + " --faces " + Quote(faces));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Burst burst = ReadImported(folder.path() + "/burst/burst.json");
  ASSERT_TRUE(burst.rawFormat.has_value());
  EXPECT_EQ(burst.rawFormat->bayerPattern, 2);
  ASSERT_EQ(burst.frames.size(), 2u);
  ASSERT_EQ(burst.frames[1].faces.size(), 2u);
  EXPECT_EQ(burst.frames[0].faces.size(), 1u);
  EXPECT_EQ(burst.frames[1].faces[0].rect.right, 3);
  EXPECT_EQ(burst.frames[1].faces[0].angle.faceRoll, 1);
  EXPECT_EQ(burst.frames[1].faces[0].angle.faceYaw, -12.5f);
  // The copy is named after the frame's place, 1, and not after its frame_no, 5. All 20 bytes must
  // arrive unchanged.
  std::ifstream copied(folder.path() + "/burst/frame_1.raw", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "ABCDEFGHIJKLMNOPQRST");

  // A RAW file of the wrong size, a face of a frame that is not there.
  const std::string shortRaw = folder.Write("c.raw", "short");
  run = RunTool("import " + Quote(folder.path() + "/other") + " --gyro " + Quote(gyro) + common +
                " --raw " + Quote(raw0) + " --raw " + Quote(shortRaw) + " --faces " + Quote(faces));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("findsharp: " + shortRaw + ": 5 bytes", 0), 0u) << run.err;
  const std::string strayFace =
      folder.Write("stray.csv", "frame_no,left,top,right,bottom\n4,0,0,1,1\n6,0,0,1,1\n");
  run = RunTool("import " + Quote(folder.path() + "/other") + " --gyro " + Quote(gyro) + common +
                " --raw " + Quote(raw0) + " --raw " + Quote(raw1) + " --faces " + Quote(strayFace));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("findsharp: " + strayFace + ":3: frame_no: no frame has frame_no 6", 0),
            0u)
      << run.err;
  // One RAW file for two frames: refused, not imported with a frame left without its picture.
  run = RunTool("import " + Quote(folder.path() + "/other") + " --gyro " + Quote(gyro) + common +
                " --raw " + Quote(raw0));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("one RAW file per frame"), std::string::npos) << run.err;
}

TEST(ExportTest, RefusesFramesThatDisagreeAndFramesThatAreNotThere) {
  ScratchFolder folder;
  // Neighbouring frames overlap by one sample. At 20 us frames 0 and 1 agree, while at 30 us
  // frames 1 and 2 differ in z alone (6 against 7), so the export must compare the values and not
  // just the times.
  const std::string manifest = folder.Write("burst.json",
                                            R"({"version": 1, "tuning": "t.xml", "frames": [
        {"frameNo": 0, "frameTimeUs": 0, "exposureTimeUs": 0, "readoutTimeUs": 0, "imageW": 4,
         "imageH": 4, "cameraID": 0, "deviceType": 0, "frontFlag": 0, "mSensorTimesTamp": 0,
         "mApkCaptureTime": 0, "gyro": {"samples": [[10, 1, 2, 3], [20, 1, 2, 3]]}},
        {"frameNo": 1, "frameTimeUs": 0, "exposureTimeUs": 0, "readoutTimeUs": 0, "imageW": 4,
         "imageH": 4, "cameraID": 0, "deviceType": 0, "frontFlag": 0, "mSensorTimesTamp": 0,
         "mApkCaptureTime": 0, "gyro": {"samples": [[20, 1, 2, 3], [30, 4, 5, 6]]}},
        {"frameNo": 2, "frameTimeUs": 0, "exposureTimeUs": 0, "readoutTimeUs": 0, "imageW": 4,
         "imageH": 4, "cameraID": 0, "deviceType": 0, "frontFlag": 0, "mSensorTimesTamp": 0,
         "mApkCaptureTime": 0, "gyro": {"samples": [[30, 4, 5, 7]]}}]}
)");
  ToolRun run = RunTool("export " + Quote(manifest));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("frames[1] and frames[2] hold different samples at 30 us"),
            std::string::npos)
      << run.err;
  // Frames 0 and 1 share the sample at 20 us: it is written once.
  run = RunTool("export " + Quote(manifest) + " --frame 1");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("t,gx,gy,gz\n20,1,2,3\n30,4,5,6\n"), std::string::npos) << run.out;
  // The manifest holds frameNo 0 to 2, so asking for 5 must fail rather than give an empty log.
  run = RunTool("export " + Quote(manifest) + " --frame 5");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no frame with frameNo 5"), std::string::npos) << run.err;
}

TEST(ImportTest, HelpListsEveryOption) {
  const ToolRun import = RunTool("import --help");
  EXPECT_EQ(import.exitCode, 0);
  // The last entry is no option: the help must also point to the document that describes the
  // formats.
  for (const char* option :
       {"--gyro", "--format", "--columns", "--time-unit", "--rate-unit", "--orientation", "--ois",
        "--frames", "--exposure-us", "--readout-us", "--size", "--camera", "--request-us",
        "--margin-us", "--tuning", "--raw", "--faces", "docs/import.md"}) {
    EXPECT_NE(import.out.find(option), std::string::npos) << option;
  }
  const ToolRun exported = RunTool("export --help");
  EXPECT_EQ(exported.exitCode, 0);
  for (const char* option : {"--output", "--frame", "--frames-csv"}) {
    EXPECT_NE(exported.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace findsharp::tool
