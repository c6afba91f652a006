// SPDX-License-Identifier: Apache-2.0
// The tool reads and prints numbers the same way under every locale: a
// comma-decimal locale must change nothing (under de_DE, strtod stops at
// the '.' of "0.5" and printf writes "0,5").
#include <clocale>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"
#include "burst/SampleCsv.h"
#include "cli/Commands.h"
#include "report/FrameReport.h"

namespace findsharp::tool {
namespace {

// SetUp puts the process under de_DE.UTF-8 twice over, once for the C functions such as strtod and
// printf and once for C++ streams, since either could turn up behind a number that the tool reads
// or prints. Both settings are process-wide, so TearDown puts both back; otherwise tests that run
// later in the same program would inherit the comma.
class CommaLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // A null locale only queries. The text it returns may be overwritten by the next setlocale
    // call, so it is copied into a string first.
    mSaved = std::setlocale(LC_ALL, nullptr);
    // Skipping leaves SetUp here, yet TearDown still runs. It stays harmless because mSavedGlobal
    // was default-constructed as a copy of the global locale then in force.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    mSavedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, mSaved.c_str());
    std::locale::global(mSavedGlobal);
  }

 private:
  std::string mSaved;
  std::locale mSavedGlobal;
};

TEST_F(CommaLocaleTest, NumbersReadAndPrintedAsUnderC) {
  float value = 0.0f;
  ASSERT_TRUE(ParseFloatText("0.5", &value));
  EXPECT_EQ(value, 0.5f);
  // A parser that followed de_DE would accept this text as 0.5.
  EXPECT_FALSE(ParseFloatText("0,5", &value));
  EXPECT_EQ(FloatText(1.25f), "1.25");
  EXPECT_EQ(PixelText(2.16862f), "2.1686");
}

TEST_F(CommaLocaleTest, SampleFilesReadAndWrittenAsUnderC) {
  test::ScratchFolder folder;
  const std::vector<SensorSample> samples =
      ReadSampleCsv(folder.Write("g.csv", "timestamp_us,x,y,z\n1000000000,0.5,-1.25,+2e-3\n"));
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].timestampUs, 1000000000u);
  EXPECT_EQ(samples[0].x, 0.5f);
  EXPECT_EQ(samples[0].y, -1.25f);
  EXPECT_EQ(samples[0].z, 0.002f);
  // No digit grouping in what is written ("1.000.000.000" under de_DE).
  const std::string path = folder.path() + "/w.csv";
  // A comma written as decimal sign would also split one value into two fields: -1.25 would become
  // "-1,25".
  WriteSampleCsv(path, samples);
  const std::vector<SensorSample> back = ReadSampleCsv(path);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].timestampUs, 1000000000u);
  EXPECT_EQ(back[0].y, -1.25f);
}

TEST_F(CommaLocaleTest, ManifestNumbersReadAsUnderC) {
  const Burst burst = ReadBurstManifest(test::ExamplePath("steady/burst.json"));
  EXPECT_EQ(burst.frames[0].imageInfo.readoutTimeUs, 16000.0f);
  EXPECT_EQ(burst.frames[0].gyro[0].x, 0.005990509f);
}

TEST_F(CommaLocaleTest, CommandLineNumbersReadAsUnderC) {
  CLI::App app("test");
  std::optional<double> number;
  AddNumber(app, "--value", &number, 0.0, 10.0, "a number");
  // This stands for "--value 2.5". Parsing that followed de_DE would stop at the point and see 2.
  app.parse(std::vector<std::string>{"2.5", "--value"});  // CLI11 takes them in reverse
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(*number, 2.5);
}

}  // namespace
}  // namespace findsharp::tool
