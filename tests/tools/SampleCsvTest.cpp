// SPDX-License-Identifier: Apache-2.0
// Sample files are outside input: every malformed line is refused with the
// file, the line and the field, and good files read back bit for bit.
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/InputError.h"
#include "burst/SampleCsv.h"

namespace findsharp::tool {
namespace {

// Malformed texts are written to a scratch file and read with ReadSampleCsv, which must throw an
// InputError whose file, line, field and message match the table row. A BadCsvCase is one such
// row; the parameterised suite runs a single test body once per row and takes the test's name from
// it. The plain tests that follow cover round trips through WriteSampleCsv, tolerated whitespace,
// a header without rows and a path that cannot be opened.
struct BadCsvCase {
  const char* name;
  const char* text;
  int line;
  // A column name, "header" for a bad first line, or empty when no named column is at fault, as
  // with a fifth value.
  const char* field;
  const char* message;  // a fragment of the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCsvCase.
void PrintTo(const BadCsvCase& c, std::ostream* out) { *out << c.name; }

class BadSampleCsvTest : public testing::TestWithParam<BadCsvCase> {};

TEST_P(BadSampleCsvTest, NamesTheLineAndField) {
  const BadCsvCase& c = GetParam();
  test::ScratchFolder folder;
  const std::string path = folder.Write("gyro.csv", c.text);
  try {
    ReadSampleCsv(path);
    FAIL() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), path);
    EXPECT_EQ(error.line(), c.line);
    EXPECT_EQ(error.field(), c.field);
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    const std::string where = c.line > 0 ? path + ":" + std::to_string(c.line) + ": " : path + ": ";
    // rfind from position 0 can match only at the start, so this is a prefix test: MissingZ must
    // begin with the path and ":3: ", Empty with the path and ": ".
    EXPECT_EQ(std::string(error.what()).rfind(where, 0), 0u) << error.what();
  }
}

// TruncatedLastLine leaves y empty as well, yet z is expected: a missing column is reported ahead
// of a bad value. 18446744073709551616 is 2^64, one past the largest timestamp, and 1e39 fits a
// double but not a float, whose maximum is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadSampleCsvTest,
    testing::Values(
        BadCsvCase{"WrongHeader", "t,x,y,z\n1,0,0,0\n", 1, "header", "expected 'timestamp_us"},
        BadCsvCase{"HeaderOnlyAfterData", "1,0,0,0\n", 1, "header", "got '1,0,0,0'"},
        BadCsvCase{"Empty", "", 0, "header", "empty file"},
        BadCsvCase{"BlankOnly", "\n\n", 0, "header", "empty file"},
        BadCsvCase{"MissingZ", "timestamp_us,x,y,z\n1,0,0,0\n2,0.1,0.2\n", 3, "z", "missing"},
        BadCsvCase{"TruncatedLastLine", "timestamp_us,x,y,z\n1,0,0,0\n2,0.1,", 3, "z", "missing"},
        BadCsvCase{"FifthField", "timestamp_us,x,y,z\n1,0,0,0,0\n", 2, "", "more than 4"},
        BadCsvCase{"NegativeTimestamp", "timestamp_us,x,y,z\n-5,0,0,0\n", 2, "timestamp_us",
                   "unsigned integer"},
        BadCsvCase{"TimestampPast64Bits", "timestamp_us,x,y,z\n18446744073709551616,1,1,1\n", 2,
                   "timestamp_us", "below 2^64"},
        BadCsvCase{"FractionalTimestamp", "timestamp_us,x,y,z\n10.5,1,1,1\n", 2, "timestamp_us",
                   "got '10.5'"},
        BadCsvCase{"WordForX", "timestamp_us,x,y,z\n1,abc,0,0\n", 2, "x", "got 'abc'"},
        BadCsvCase{"HugeY", "timestamp_us,x,y,z\n1,0,1e39,0\n", 2, "y", "32-bit float"},
        BadCsvCase{"NanZ", "timestamp_us,x,y,z\n1,0,0,nan\n", 2, "z", "finite"},
        BadCsvCase{"TrailingJunk", "timestamp_us,x,y,z\n1,0,0,0.5x\n", 2, "z", "got '0.5x'"},
        BadCsvCase{"EmptyField", "timestamp_us,x,y,z\n1,,0,0\n", 2, "x", "got ''"},
        BadCsvCase{"BinaryGarbage", "timestamp_us,x,y,z\n\x01\x02\xff,\x80,0,0\n", 2,
                   "timestamp_us", "unsigned integer"}),
    [](const testing::TestParamInfo<BadCsvCase>& param) { return std::string(param.param.name); });

TEST(SampleCsvTest, ReadsBackTheSameBits) {
  const std::vector<float> values = {0.1f,
                                     -0.0f,
                                     1.0f / 3.0f,
                                     std::numeric_limits<float>::max(),
                                     -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::denorm_min(),
                                     16777217.0f,
                                     -1.1920929e-07f};
  std::vector<SensorSample> samples;
  // With nine values the pre-increment below gives the last sample 2^64 - 1, the largest timestamp
  // the reader accepts.
  uint64_t time = std::numeric_limits<uint64_t>::max() - values.size();
  for (float value : values) samples.push_back({++time, value, -value, value * 0.5f});
  test::ScratchFolder folder;
  const std::string path = folder.path() + "/samples.csv";
  WriteSampleCsv(path, samples);
  const std::vector<SensorSample> read = ReadSampleCsv(path);
  ASSERT_EQ(read.size(), samples.size());
  // Comparing bytes tells -0 from 0, which == would not.
  EXPECT_EQ(std::memcmp(read.data(), samples.data(), samples.size() * sizeof(SensorSample)), 0);
}

TEST(SampleCsvTest, AcceptsBlankLinesSpacesAndCarriageReturns) {
  test::ScratchFolder folder;
  // Blank lines before the header and between rows, CRLF ends, spaces around values and a last row
  // without a newline, all in one text.
  const std::string path =
      folder.Write("ois.csv", "\r\ntimestamp_us,x,y,z\r\n 10 , 1.5 ,-2,3e-2\r\n\r\n20,0,0,0");
  const std::vector<SensorSample> samples = ReadSampleCsv(path);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(static_cast<uint64_t>(samples[0].timestampUs), 10u);
  EXPECT_EQ(samples[0].x, 1.5f);
  EXPECT_EQ(samples[0].y, -2.0f);
  EXPECT_EQ(samples[0].z, 0.03f);
  EXPECT_EQ(static_cast<uint64_t>(samples[1].timestampUs), 20u);
}

TEST(SampleCsvTest, HeaderAloneIsAnEmptyStream) {
  test::ScratchFolder folder;
  EXPECT_TRUE(ReadSampleCsv(folder.Write("none.csv", "timestamp_us,x,y,z\n")).empty());
}

TEST(SampleCsvTest, MissingFileNamesIt) {
  try {
    ReadSampleCsv("/nonexistent/gyro.csv");
    FAIL() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "/nonexistent/gyro.csv");
    EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos);
  }
}

}  // namespace
}  // namespace findsharp::tool
