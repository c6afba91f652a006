// SPDX-License-Identifier: Apache-2.0
#include <android/log.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "recording/RecordingLog.h"
#include "support/LogAssertions.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

// Runs WriteFile against a real file system and compares its result code, its log lines and what
// is left on disk. The fixture gives each test its own directory and an empty log, and the helpers
// look at the files independently of the code under test. Each test first states which dump switch
// setting it needs. Parameterised fixtures built on the same base cover refused paths, entries
// already standing at a dump name, unsuitable directories and a file-size limit.
constexpr int32_t kRefused = static_cast<int32_t>(0x8000000cu);
// Expected once writing has begun but not all bytes fit, even if none did. Refusals and failed
// opens give kRefused instead.
constexpr int32_t kShort = static_cast<int32_t>(0x8000000du);

// stat follows links, so a dangling link counts as absent, as does a path that cannot be examined.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened also yields an empty string, so a test that expects empty contents
// has to establish separately that the file exists.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller's next line runs.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory per test, removed with whatever the test left in it.
class DumpFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, which is why this is a mutable string that
    // afterwards holds the real directory name.
    std::string pattern = testing::TempDir() + "dumpfile_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    mDir = pattern + "/";
    test::ClearLog();
  }
  void TearDown() override {
    std::error_code error;
    // remove_all deletes links themselves without following them, and this overload reports
    // failure through the error code instead of throwing.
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
  // (A relative part that stays in the test's own directory: nothing outside
  // it can make the check fail.)
  EXPECT_EQ(WriteFile((mDir + "sub/../x").c_str(), bytes, -1), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(mDir + "x"));
  EXPECT_EQ(test::LoggedMessages(), std::vector<std::string>(3, "W WriteFile: dump file disable"));
}

// ---- Dumping switched on ----

TEST_F(DumpFileTest, WritesTheBytesAndReplacesAnOlderFile) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string path = mDir + "faceRectCrop_0.gray";
  // Longer than the 7 new bytes, so a writer that did not truncate would leave 93 old ones behind
  // and fail the comparison.
  Put(path, std::string(100, 'x'));
  // The explicit length keeps the zero bytes: three escapes, three letters and a final zero make
  // 7. Without it the string would end at its first byte and be empty.
  const std::string bytes("\x00\xff\x10raw\x00", 7);
  EXPECT_EQ(WriteFile(path.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  EXPECT_EQ(Contents(path), bytes);  // truncated to exactly the new bytes
  // The success line depends on a second switch, so both settings are covered. The expected text
  // must match the logged one letter for letter, spelling included.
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
  // Null data is accepted here because there is nothing to copy; with a nonzero size it is
  // refused, as NullDataWithBytesToWriteIsRefused shows.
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
  // The working directory belongs to the whole process, so it is restored before the result is
  // checked. TearDown would otherwise remove the directory the process is standing in.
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
  // With sub in place, the first two parameter paths could really be created, so only the path
  // check stands between them and a file.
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
  // Puts "../" straight after the dump directory, so starting with the permitted directory does
  // not exempt a path from the check.
  const std::string path = directory + "../inputRaw0.raw";
  EXPECT_EQ(WriteFile(path.c_str(), "data", 4), kRefused);
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "IsRelativePath", "it is not absulate path"));
  EXPECT_TRUE(test::Logged(ANDROID_LOG_ERROR, "WriteFile", "file " + path + " is Relative path"));
}

TEST_F(DumpFileTest, MissingDirectoryFailsWithTheSystemErrorText) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string path = mDir + "missing/inputRaw0.raw";
  EXPECT_EQ(WriteFile(path.c_str(), "data", 4), kRefused);
  // The expected text is taken from strerror, so the test does not depend on how the C library
  // words the error. Comparing the whole log also shows that no second line follows a failed open.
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
  // Covers both ends of the negative range. INT32_MIN has no positive counterpart in int32_t, so
  // code that negated the size would overflow on it.
  for (int32_t size : {-1, INT32_MIN}) {
    // Cleared in each round so that the count of 2 below means one line for each of the two calls.
    test::ClearLog();
    EXPECT_EQ(WriteFile(existing.c_str(), bytes, size), kRefused) << size;
    EXPECT_EQ(WriteFile(fresh.c_str(), bytes, size), kRefused) << size;
    EXPECT_EQ(Contents(existing), "keep me") << size;
    EXPECT_FALSE(Exists(fresh)) << size;
    const std::vector<std::string> lines = test::LoggedMessages();
    ASSERT_EQ(lines.size(), 2u) << size;
    // rfind with position 0 can match only at the start, so this is a prefix test: the text after
    // the size is left open.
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

// ---- Where the dump lands ----

// Names parameterised cases by their `name` field.
struct ByName {
  // A template so that it serves every case struct with a `name` field. The names become part of
  // the test names, so they must be unique within a suite and use only letters, digits and
  // underscores.
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// The entries of a directory, hidden ones included.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so sorting is what lets callers compare against a
  // literal list. It leaves out "." and ".." by itself.
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type:
// 0100600 becomes 0600. A missing entry gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(DumpFileTest, NewAndReplacedFilesAreReadableByTheOwnerOnly) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string fresh = mDir + "inputRaw0.raw";
  const std::string older = mDir + "inputRaw1.raw";
  Put(older, "older");
  // Set wider than the expected 0600, so the test fails if a replaced file keeps the mode of the
  // old one.
  ASSERT_EQ(::chmod(older.c_str(), 0644), 0);
  const mode_t previous = ::umask(0);  // the mode must not depend on a lax umask
  const int32_t freshResult = WriteFile(fresh.c_str(), "raw", 3);
  const int32_t olderResult = WriteFile(older.c_str(), "newer", 5);
  ::umask(previous);
  EXPECT_EQ(freshResult, 0);
  EXPECT_EQ(olderResult, 0);
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(ModeOf(older), 0600u);
  EXPECT_EQ(Contents(older), "newer");
  // The exact list also shows that no temporary file is left beside the two dumps.
  EXPECT_EQ(Entries(mDir), (std::vector<std::string>{"inputRaw0.raw", "inputRaw1.raw"}));
}

// Something that is not a regular file already stands at a dump name: the
// dump is refused and neither the entry nor what it points to changes.
enum class Planted { kLinkToFile, kDanglingLink, kLinkToDirectory, kDirectory, kFifo };

struct PlantedCase {
  const char* name;
  Planted planted;
};

class PlantedEntryTest : public DumpFileTest,
                         public testing::WithParamInterface<std::tuple<PlantedCase, const char*>> {
};

TEST_P(PlantedEntryTest, DumpIsRefusedAndTheTargetIsUntouched) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const Planted planted = std::get<0>(GetParam()).planted;
  const std::string dumpName = std::get<1>(GetParam());
  // The targets live outside the dump directory.
  const std::string outside = mDir + "outside/";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  const std::string targetFile = outside + "victim";
  const std::string targetDirectory = outside + "victimdir";
  Put(targetFile, "precious");
  // A mode other than the 0600 of a dump, so that a mode change made through the link would be
  // noticed below.
  ASSERT_EQ(::chmod(targetFile.c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(targetDirectory.c_str(), 0700), 0);
  const std::string dumpDir = mDir + "dumps/";
  ASSERT_EQ(::mkdir(dumpDir.c_str(), 0700), 0);
  const std::string dumpPath = dumpDir + dumpName;
  switch (planted) {
    case Planted::kLinkToFile:
      ASSERT_EQ(::symlink(targetFile.c_str(), dumpPath.c_str()), 0);
      break;
    case Planted::kDanglingLink:
      // The target does not exist: an open that followed the link with permission to create would
      // bring outside/created into being, which is checked for below.
      ASSERT_EQ(::symlink((outside + "created").c_str(), dumpPath.c_str()), 0);
      break;
    case Planted::kLinkToDirectory:
      ASSERT_EQ(::symlink(targetDirectory.c_str(), dumpPath.c_str()), 0);
      break;
    case Planted::kDirectory:
      ASSERT_EQ(::mkdir(dumpPath.c_str(), 0700), 0);
      break;
    case Planted::kFifo:
      // Nobody reads from this pipe, so a plain blocking open for writing would wait forever. The
      // call has to come back with a refusal instead.
      ASSERT_EQ(::mkfifo(dumpPath.c_str(), 0600), 0);
      break;
  }
  test::ClearLog();

  const std::string bytes(5000, 'f');
  EXPECT_EQ(WriteFile(dumpPath.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())),
            kRefused);

  EXPECT_EQ(test::LoggedMessages(),
            std::vector<std::string>{"E WriteFile: file " + dumpPath +
                                     " refused: it exists and is not a regular file"});
  EXPECT_EQ(Contents(targetFile), "precious");
  EXPECT_EQ(ModeOf(targetFile), 0644u);
  EXPECT_FALSE(Exists(outside + "created"));
  EXPECT_TRUE(Entries(targetDirectory).empty());
  EXPECT_EQ(Entries(outside), (std::vector<std::string>{"victim", "victimdir"}));
  // The planted entry stays what it was, and nothing else appeared beside it.
  EXPECT_EQ(Entries(dumpDir), std::vector<std::string>{dumpName});
  struct stat info;
  // lstat looks at the entry itself. stat would fail on the dangling link and describe the target
  // of the others.
  ASSERT_EQ(::lstat(dumpPath.c_str(), &info), 0);
  const bool isLink = planted == Planted::kLinkToFile || planted == Planted::kDanglingLink ||
                      planted == Planted::kLinkToDirectory;
  EXPECT_EQ(S_ISLNK(info.st_mode), isLink);
}

// The names the eye-open pass writes, at the first and a later burst position.
INSTANTIATE_TEST_SUITE_P(
    AtEveryDumpName, PlantedEntryTest,
    testing::Combine(testing::Values(PlantedCase{"LinkToFile", Planted::kLinkToFile},
                                     PlantedCase{"DanglingLink", Planted::kDanglingLink},
                                     PlantedCase{"LinkToDirectory", Planted::kLinkToDirectory},
                                     PlantedCase{"Directory", Planted::kDirectory},
                                     PlantedCase{"Fifo", Planted::kFifo}),
                     testing::Values("inputRaw0.raw", "faceRectCrop_0.gray", "inputRaw9.raw",
                                     "faceRectCrop_9.gray")),
    [](const testing::TestParamInfo<PlantedEntryTest::ParamType>& param) {
      // Joins both parameters, for example LinkToFile and inputRaw0.raw, into
      // LinkToFile_inputRaw0_raw. The dot has to go because test names may not contain it.
      std::string name =
          std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param);
      for (char& c : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(DumpFileTest, DeviceAtTheDumpNameIsRefusedWithoutWriting) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  // Writes to this device fail with a disk-full error, so the result alone would not prove the
  // refusal. The exact log line below shows that the call stopped at the file type.
  if (!Exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  EXPECT_EQ(WriteFile("/dev/full", "data", 4), kRefused);
  EXPECT_EQ(test::LoggedMessages(),
            std::vector<std::string>{
                "E WriteFile: file /dev/full refused: it exists and is not a regular file"});
}

// The directory the dump goes to must be a real directory that others cannot
// write to; otherwise nothing is created in it.
struct DirectoryCase {
  const char* name;
  const char* reason;  // null: the open fails with the system's text for ENOTDIR
  // Receives the test directory and the path to set up there. The lambdas below capture nothing,
  // so they convert to this pointer, and the void return is what allows ASSERT macros inside them.
  void (*make)(const std::string& base, const std::string& directory);
};

class DumpDirectoryTest : public DumpFileTest, public testing::WithParamInterface<DirectoryCase> {};

TEST_P(DumpDirectoryTest, NothingIsCreated) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const std::string directory = mDir + "dumps";
  // Created before make runs because the link case points to it. It must still be empty at the
  // end, which shows that nothing was written through the link.
  ASSERT_EQ(::mkdir((mDir + "real").c_str(), 0700), 0);
  GetParam().make(mDir, directory);
  const std::string path = directory + "/inputRaw0.raw";
  test::ClearLog();
  EXPECT_EQ(WriteFile(path.c_str(), "data", 4), kRefused);
  const std::string expected =
      GetParam().reason != nullptr
          ? "E WriteFile: file " + path + " refused: " + GetParam().reason
          : "E WriteFile: open file[" + path + "] Error:" + std::strerror(ENOTDIR) + "!";
  EXPECT_EQ(test::LoggedMessages(), std::vector<std::string>{expected});
  EXPECT_TRUE(Entries(mDir + "real").empty());
}

constexpr char kNotOwnersOnly[] = "its directory is not a directory only its owner can write to";

INSTANTIATE_TEST_SUITE_P(
    Directories, DumpDirectoryTest,
    testing::Values(DirectoryCase{"LinkToADirectory", nullptr,
                                  [](const std::string& base, const std::string& directory) {
                                    ASSERT_EQ(::symlink((base + "real").c_str(), directory.c_str()),
                                              0);
                                  }},
                    DirectoryCase{"WritableByOthers", kNotOwnersOnly,
                                  [](const std::string&, const std::string& directory) {
                                    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
                                    // Done as a separate step because mkdir filters its mode
                                    // through the umask: with 022, asking for 0777 would give 0755
                                    // and the case would test nothing.
                                    ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
                                  }},
                    DirectoryCase{"WritableByOthersWithStickyBit", kNotOwnersOnly,
                                  [](const std::string&, const std::string& directory) {
                                    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
                                    // The sticky bit restricts who may delete or rename entries,
                                    // but others can still create them, so the directory is
                                    // refused all the same.
                                    ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
                                  }},
                    DirectoryCase{"RegularFile", nullptr,
                                  [](const std::string&, const std::string& directory) {
                                    Put(directory, "not a directory");
                                  }}),
    ByName());

// ---- A full disk ----

// Lowers the file-size limit of the process for one scope, with SIGXFSZ
// ignored so that crossing it fails the write with EFBIG instead of ending
// the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &mPrevious);
    struct rlimit lowered = mPrevious;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    lowered.rlim_cur = bytes;
    mApplied = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // The limit goes back before the signal handler. In the other order there would be a moment when
  // crossing the limit could end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &mPrevious);
    std::signal(SIGXFSZ, mPreviousHandler);
  }
  // A copy would restore the limit and the handler a second time, possibly in the middle of
  // another scope.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // The constructor cannot return a failure, so the test asks here before relying on the limit.
  bool Applied() const { return mApplied; }

 private:
  struct rlimit mPrevious {};
  void (*mPreviousHandler)(int) = SIG_DFL;
  bool mApplied = false;
};

struct FullDiskCase {
  const char* name;
  rlim_t room;   // bytes the file system still takes
  int32_t size;  // bytes of the dump
};

class FullDiskTest : public DumpFileTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskTest, DumpFailsAndLeavesNoPartialFile) {
  FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
  const FullDiskCase& c = GetParam();
  const std::string fresh = mDir + "faceRectCrop_0.gray";
  const std::string older = mDir + "inputRaw0.raw";
  Put(older, "older dump");
  const std::vector<char> bytes(static_cast<size_t>(c.size), 'd');
  test::ClearLog();
  int32_t freshResult = 0;
  int32_t olderResult = 0;
  {
    // The limit applies to the size of each file, not to a shared total, so the second dump meets
    // the same room as the first. The scope ends before the checks, so they and the test output
    // run under the normal limit.
    FileSizeLimit limit(c.room);
    ASSERT_TRUE(limit.Applied());
    freshResult = WriteFile(fresh.c_str(), bytes.data(), c.size);
    olderResult = WriteFile(older.c_str(), bytes.data(), c.size);
  }
  EXPECT_EQ(freshResult, kShort);
  EXPECT_EQ(olderResult, kShort);
  // No partial file, no leftover temporary; an older dump stays as it was.
  EXPECT_EQ(Entries(mDir), std::vector<std::string>{"inputRaw0.raw"});
  EXPECT_EQ(Contents(older), "older dump");
  // The number of bytes reported as written equals the room: with room 10 and size 100 the line
  // ends in "size = 100, write = 10".
  const std::string count = std::to_string(c.room);
  const std::string tooLarge = std::strerror(EFBIG);
  EXPECT_EQ(
      test::LoggedMessages(),
      (std::vector<std::string>{"E WriteFile: write file Error:" + fresh +
                                    "! size = " + std::to_string(c.size) + ", write = " + count,
                                "E WriteFile: write file[" + fresh + "] Error:" + tooLarge + "!",
                                "E WriteFile: write file Error:" + older +
                                    "! size = " + std::to_string(c.size) + ", write = " + count,
                                "E WriteFile: write file[" + older + "] Error:" + tooLarge + "!"}));
}

// Room 0 fails on the first byte, and room 10 takes part of a small dump. The last case takes
// 65536 of 1048576 bytes, so a large partial file has to be cleaned up too.
INSTANTIATE_TEST_SUITE_P(Dumps, FullDiskTest,
                         testing::Values(FullDiskCase{"NoRoomForASmallDump", 0, 100},
                                         FullDiskCase{"SmallDumpCutShort", 10, 100},
                                         FullDiskCase{"LargeDumpCutShort", 64 * 1024, 1 << 20}),
                         ByName());

}  // namespace
}  // namespace findsharp
