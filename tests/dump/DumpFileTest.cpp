#include <android/log.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

constexpr int32_t kRefused = static_cast<int32_t>(0x8000000cu);
constexpr int32_t kShort = static_cast<int32_t>(0x8000000du);

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory per test, removed with whatever the test left in it.
class DumpFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "dumpfile_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    mDir = pattern + "/";
    test::ClearLog();
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(mDir, error);
    EXPECT_FALSE(error) << error.message();
  }
  std::string mDir;
};

// ---- Dumping switched off ----

TEST_F(DumpFileTest, SwitchOffWritesNothingAndWarns) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, false);
  const std::string path = mDir + "frame.raw";
  const char bytes[] = "abc";
  EXPECT_EQ(WriteFile(path.c_str(), bytes, 3), 0);
  // The switch is consulted first: even a path that would be refused is not looked at.
  EXPECT_EQ(WriteFile(nullptr, bytes, 3), 0);
  EXPECT_EQ(WriteFile((mDir + "../x").c_str(), bytes, -1), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(mDir + "../x"));
  EXPECT_EQ(test::LoggedMessages(), std::vector<std::string>(3, "W WriteFile: dump file disable"));
}

// ---- Dumping switched on ----

TEST_F(DumpFileTest, WritesTheBytesAndReplacesAnOlderFile) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string path = mDir + "faceRectCrop_0.gray";
  Put(path, std::string(100, 'x'));
  const std::string bytes("\x00\xff\x10raw\x00", 7);
  EXPECT_EQ(WriteFile(path.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  EXPECT_EQ(Contents(path), bytes);  // truncated to exactly the new bytes
  if (GetDebugSwitches().debuglogEnable) {
    EXPECT_EQ(test::LoggedMessages(),
              std::vector<std::string>{"D WriteFile: wirte " + path + " success."});
  } else {
    EXPECT_TRUE(test::LoggedMessages().empty());
  }
}

TEST_F(DumpFileTest, SizeZeroLeavesAnEmptyFile) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string fresh = mDir + "fresh.gray";
  const std::string existing = mDir + "existing.gray";
  Put(existing, "old contents");
  const char bytes[] = "ignored";
  EXPECT_EQ(WriteFile(fresh.c_str(), bytes, 0), 0);
  EXPECT_EQ(WriteFile(existing.c_str(), nullptr, 0), 0);
  ASSERT_TRUE(Exists(fresh));
  EXPECT_EQ(Contents(fresh), "");
  EXPECT_EQ(Contents(existing), "");
}

TEST_F(DumpFileTest, PathWithoutRelativePartsIsAcceptedWithoutLeadingSlash) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  char previous[PATH_MAX];
  ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(::chdir(mDir.c_str()), 0);
  const int32_t result = WriteFile("plain.raw", "ab", 2);
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Contents(mDir + "plain.raw"), "ab");
}

// Paths with "../" or "./" anywhere are refused, and so is a null path.
class RefusedPathTest : public DumpFileTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedPathTest, RefusedWithBothErrorLinesAndNoFile) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const char* suffix = GetParam();
  const std::string path = suffix != nullptr ? mDir + suffix : std::string();
  const char* argument = suffix != nullptr ? path.c_str() : nullptr;
  ASSERT_EQ(::mkdir((mDir + "sub").c_str(), 0700), 0);

  EXPECT_EQ(WriteFile(argument, "data", 4), kRefused);
  const std::string shown = suffix != nullptr ? path : "(null)";
  EXPECT_EQ(test::LoggedMessages(),
            (std::vector<std::string>{"E IsRelativePath: it is not absulate path",
                                      "E WriteFile: file " + shown + " is Relative path"}));
  if (suffix != nullptr) {
    EXPECT_FALSE(Exists(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedPathTest,
                         testing::Values("sub/../escape.raw",  // parent step
                                         "sub/./here.raw",     // current-directory step
                                         "sub/name./x.raw",    // "./" ends a name: still refused
                                         static_cast<const char*>(nullptr)));

TEST_F(DumpFileTest, DumpDirectoryFollowedByParentStepIsRefused) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string directory = kDumpDirectory;
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/') << "callers append file names to it";
  const std::string path = directory + "../inputRaw0.raw";
  EXPECT_EQ(WriteFile(path.c_str(), "data", 4), kRefused);
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "IsRelativePath", "it is not absulate path"));
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "WriteFile", "file " + path + " is Relative path"));
}

TEST_F(DumpFileTest, MissingDirectoryFailsWithTheSystemErrorText) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string path = mDir + "missing/inputRaw0.raw";
  EXPECT_EQ(WriteFile(path.c_str(), "data", 4), kRefused);
  EXPECT_EQ(test::LoggedMessages(),
            std::vector<std::string>{"E WriteFile: open file[" + path +
                                     "] Error:" + std::strerror(ENOENT) + "!"});
}

TEST_F(DumpFileTest, NegativeSizeIsRefusedAndLeavesTheFileAlone) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string existing = mDir + "existing.raw";
  const std::string fresh = mDir + "fresh.raw";
  Put(existing, "keep me");
  const char bytes[] = "data";
  for (int32_t size : {-1, INT32_MIN}) {
    test::ClearLog();
    EXPECT_EQ(WriteFile(existing.c_str(), bytes, size), kRefused) << size;
    EXPECT_EQ(WriteFile(fresh.c_str(), bytes, size), kRefused) << size;
    EXPECT_EQ(Contents(existing), "keep me") << size;
    EXPECT_FALSE(Exists(fresh)) << size;
    const std::vector<std::string> lines = test::LoggedMessages();
    ASSERT_EQ(lines.size(), 2u) << size;
    EXPECT_EQ(lines[0].rfind(
                  "E WriteFile: file " + existing + " refused, size = " + std::to_string(size), 0),
              0u)
        << lines[0];
  }
}

TEST_F(DumpFileTest, NullDataWithBytesToWriteIsRefused) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string path = mDir + "x.raw";
  EXPECT_EQ(WriteFile(path.c_str(), nullptr, 16), kRefused);
  EXPECT_FALSE(Exists(path));
}

TEST_F(DumpFileTest, ShortWriteReportsBothCounts) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  if (!Exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  // Larger than any stdio buffer, so the failure shows in the write itself.
  const int32_t size = 1 << 20;
  std::vector<char> bytes(static_cast<size_t>(size), 'r');
  EXPECT_EQ(WriteFile("/dev/full", bytes.data(), size), kShort);
  const std::vector<test::LogLine> log = test::RecordedLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(log[0].Function(), "WriteFile");
  const std::string prefix = "write file Error:/dev/full! size = 1048576, write = ";
  const std::string message = log[0].Message();
  ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
  EXPECT_LT(std::atoll(message.substr(prefix.size()).c_str()), size);
}

}  // namespace
}  // namespace findsharp
