// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/XmlConfig.h"
#include "support/LogAssertions.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

// Checks how XmlConfig loads a tuning file and reads values from it: loading and reloading, files
// refused by kind or size, path lookup, and reading one float or a row of numbers and words. A
// test writes its document into its own directory through TuningFileTest, passes the path to
// LoadConfig and asks for values by paths such as /Config/Value. XmlConfig remembers the loaded
// path and document between calls, so the order of loads within a test matters. Sentinels show
// what was not read: a result equal to kDefault, or a slot still holding kKept.
constexpr float kDefault = -7.0f;

// The value goes in unescaped, so markup in it would become part of the document.
std::string ValueXml(const std::string& value) {
  return "<Config><Value>" + value + "</Value></Config>";
}

class XmlConfigLoadTest : public test::TuningFileTest {
 protected:
  // Gives kDefault when nothing is loaded, which lets a test tell a discarded document from a kept
  // one in a single call. No document here holds -7.
  float Value() const { return config_.GetFloat("/Config/Value", kDefault); }
  XmlConfig config_;
};

// The file on disk is changed behind the object's back, and the value read shows whether
// LoadConfig went to the disk. Only one path is remembered: naming the second file drops the
// first, so coming back to the first parses it afresh.
TEST_F(XmlConfigLoadTest, ParsesAPathOnlyOnceUntilAnotherPathIsNamed) {
  const std::string first = Write("first.xml", ValueXml("1"));
  const std::string second = Write("second.xml", ValueXml("2"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 1.0f);

  // The disk now says 11 while the loaded document says 1, so a second parse would show.
  Write("first.xml", ValueXml("11"));
  EXPECT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 1.0f) << "the same path must not be read again";

  // Even a file that is gone by now: the same path does not touch the disk.
  std::remove(first.c_str());
  EXPECT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 1.0f);

  // Written again because the file was removed above; the later return to this path must find it
  // and read 11.
  Write("first.xml", ValueXml("11"));
  ASSERT_TRUE(config_.LoadConfig(second.c_str()));
  EXPECT_EQ(Value(), 2.0f);
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 11.0f);
}

// A failed load leaves the object empty and does not fall back to the earlier document. It also
// forgets the earlier path: first.xml is parsed anew afterwards and gives 3, where a remembered
// path would have answered true without reading.
TEST_F(XmlConfigLoadTest, FailedLoadDiscardsTheDocumentAndTheNextLoadReadsTheDiskAgain) {
  const std::string first = Write("first.xml", ValueXml("1"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));

  EXPECT_FALSE(config_.LoadConfig(PathOf("missing.xml").c_str()));
  EXPECT_EQ(config_.FindNode("/Config/Value"), nullptr);
  EXPECT_EQ(Value(), kDefault);
  // Nothing is loaded, so the failed path is not taken for the loaded one.
  EXPECT_FALSE(config_.LoadConfig(PathOf("missing.xml").c_str()));

  Write("first.xml", ValueXml("3"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 3.0f);
}

// The limit is tested from both sides with real files, so the 256-character path fails for its
// length and not because the file is missing. Unlike a missing file, a path that is too long costs
// the caller nothing: document and remembered path both survive.
TEST_F(XmlConfigLoadTest, PathLengthLimitIs255Characters) {
  const std::string longest = WriteAtPathLength(255, ValueXml("255"));
  const std::string tooLong = WriteAtPathLength(256, ValueXml("256"));
  ASSERT_EQ(longest.size(), 255u);
  ASSERT_EQ(tooLong.size(), 256u);

  const std::string first = Write("first.xml", ValueXml("1"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  // Changes the file after loading, so the reads below can tell the kept document (1) from one
  // parsed again (11).
  Write("first.xml", ValueXml("11"));

  // Refused before the file is looked at; the loaded document stays in use.
  EXPECT_FALSE(config_.LoadConfig(tooLong.c_str()));
  EXPECT_EQ(Value(), 1.0f);
  EXPECT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_EQ(Value(), 1.0f) << "the loaded path must still count as loaded";

  EXPECT_TRUE(config_.LoadConfig(longest.c_str()));
  EXPECT_EQ(Value(), 255.0f);
}

// Null is turned down like a path that is too long: the call fails but the loaded document stays.
TEST_F(XmlConfigLoadTest, NullPathChangesNothing) {
  const std::string first = Write("first.xml", ValueXml("1"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_FALSE(config_.LoadConfig(nullptr));
  EXPECT_EQ(Value(), 1.0f);
}

// An object that has loaded nothing must not take the empty path for a match with its own empty
// state and report success. After a good load the empty path acts as a failed load and discards
// the document, which sets it apart from null.
TEST_F(XmlConfigLoadTest, EmptyPathIsNeverTheLoadedOne) {
  XmlConfig fresh;
  EXPECT_FALSE(fresh.LoadConfig(""));
  const std::string first = Write("first.xml", ValueXml("1"));
  ASSERT_TRUE(config_.LoadConfig(first.c_str()));
  EXPECT_FALSE(config_.LoadConfig(""));
  EXPECT_EQ(Value(), kDefault);
}

// Before a load, lookups fail quietly and leave the caller's buffer as it was. A null word buffer
// goes with a word count of 0.
TEST_F(XmlConfigLoadTest, LookupsFindNothingBeforeALoad) {
  EXPECT_EQ(config_.FindNode("/Config"), nullptr);
  EXPECT_EQ(Value(), kDefault);
  float numbers[1] = {5.0f};
  EXPECT_FALSE(config_.GetFloatArray("/Config/Value", numbers, 1, nullptr, 0));
  EXPECT_EQ(numbers[0], 5.0f);
}

// The 60000 fillers and the run of blanks come to about 2.66 million bytes, large but still below
// kMaxFileSize, so the size check does not step in.
TEST_F(XmlConfigLoadTest, LargeFileWithManyElementsLoads) {
  std::string xml = "<Config>";
  for (int i = 0; i < 60000; ++i) {
    xml += "<Filler" + std::to_string(i) + ">" + std::string(16, 'x') + "</Filler" +
           std::to_string(i) + ">";
  }
  // Puts 100000 blanks before the number: skipping leading blanks must not stop at some fixed
  // length.
  xml += "<Value>" + std::string(100000, ' ') + "42</Value></Config>";
  ASSERT_GT(xml.size(), 2000000u);
  ASSERT_TRUE(config_.LoadConfig(Write("large.xml", xml).c_str()));
  EXPECT_EQ(Value(), 42.0f);
}

struct BadFile {
  const char* name;
  // A std::string and not a C string, because one of the rows has a zero byte in the middle.
  std::string content;
};

class XmlConfigBadFileTest : public test::TuningFileTest,
                             public testing::WithParamInterface<BadFile> {};

// Every one of them fails, and leaves nothing loaded behind.
TEST_P(XmlConfigBadFileTest, FailsToLoadAndDiscardsTheEarlierDocument) {
  XmlConfig config;
  // A good document is loaded first, as otherwise the null lookup below would hold even if the
  // failed load had discarded nothing.
  ASSERT_TRUE(config.LoadConfig(Write("good.xml", ValueXml("1")).c_str()));
  const std::string path = Write("bad.xml", GetParam().content);
  EXPECT_FALSE(config.LoadConfig(path.c_str()));
  EXPECT_EQ(config.FindNode("/Config"), nullptr);
  EXPECT_EQ(config.GetFloat("/Config/Value", kDefault), kDefault);
  EXPECT_FALSE(config.LoadConfig(path.c_str())) << "a failed path is tried again, and fails";
}

// Gives the same bytes on each run. The factor 131 is odd, so any 256 steps in a row pass through
// all 256 byte values, zero included; the first bytes are 7, 138 and 13. The 4096 bytes repeat
// that cycle 16 times.
std::string BinaryBytes() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) {
    bytes += static_cast<char>((i * 131 + 7) & 0xff);
  }
  return bytes;
}

// Well-formed XML with depth elements inside one another; a depth of 2 gives <a><a></a></a>. At
// 20000 levels it is only 140000 bytes, so the load fails on the nesting and not on syntax or
// size.
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// NulInside passes its length, 8 + 1 + 9 = 18, because the string would otherwise end at the zero
// byte and hold only the opening tag. The declaration and comment rows are valid pieces of XML but
// have no element.
INSTANTIATE_TEST_SUITE_P(
    Files, XmlConfigBadFileTest,
    testing::Values(BadFile{"Empty", ""}, BadFile{"Blanks", " \n\t\r\n"},
                    BadFile{"DeclarationOnly", "<?xml version=\"1.0\"?>\n"},
                    BadFile{"CommentsOnly", "<?xml version=\"1.0\"?><!-- a --><!-- b -->"},
                    BadFile{"TextOnly", "1.5 2.5"}, BadFile{"Unclosed", "<Config><Value>1</Value>"},
                    BadFile{"Mismatched", "<Config><Value>1</Other></Config>"},
                    BadFile{"NulInside", std::string("<Config>\0</Config>", 18)},
                    BadFile{"Binary", BinaryBytes()}, BadFile{"DeeplyNested", Nested(20000)}),
    test::CaseName());

// dir_ exists but is a folder, so opening it by name is not enough for a load to succeed.
TEST_F(XmlConfigLoadTest, MissingFileAndFolderFail) {
  EXPECT_FALSE(config_.LoadConfig(PathOf("missing.xml").c_str()));
  EXPECT_FALSE(config_.LoadConfig(dir_.c_str()));
  EXPECT_EQ(config_.FindNode("/Config"), nullptr);
}

// ---- Files that are not tuning files ----

// Kills the process if the scope takes longer than a few seconds: a load
// that blocks would otherwise hang the suite until its timeout.
class Watchdog {
 public:
  // SIGALRM ends the process by default, and no handler is installed here. A process has just one
  // alarm timer, so two of these must not overlap.
  Watchdog() { ::alarm(10); }
  // An argument of 0 cancels the pending alarm, so the tests that follow are not killed by it.
  ~Watchdog() { ::alarm(0); }
  // A copy's destructor would cancel the alarm while the original still relies on it.
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

// A file of `size` bytes: a valid document padded with blanks.
std::string PaddedXml(size_t size) {
  // The document itself takes 33 bytes; a smaller size would cut it short. The blanks come after
  // the closing tag, where they do not affect the parse.
  std::string xml = ValueXml("4");
  xml.resize(size, ' ');
  return xml;
}

// Writes content to path; returns the path, or "" when it could not.
std::string Put(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return out.good() ? path : "";
}

// One path that LoadConfig must refuse for what it is, not for its content. make is a plain
// function pointer, so the lambdas in the table cannot capture anything and get the directory as
// an argument.
struct SpecialPath {
  const char* name;
  // Makes the path in the test's directory (ending in '/'); "" to skip.
  std::string (*make)(const std::string& dir);
  const char* cause;  // LoadRefusal() after the failed load
};

class XmlConfigSpecialPathTest : public test::TuningFileTest,
                                 public testing::WithParamInterface<SpecialPath> {};

// Creates the special file, then loads it over a good document. The load must return promptly,
// give its reason through LoadRefusal and log nothing itself. A missing file afterwards fails
// without a refusal, which separates "refused" from "could not be opened".
TEST_P(XmlConfigSpecialPathTest, FailsAtOnceNamingTheCauseAndDiscardsTheEarlierDocument) {
  XmlConfig config;
  ASSERT_TRUE(config.LoadConfig(Write("good.xml", ValueXml("1")).c_str()));
  const std::string path = GetParam().make(dir_);
  if (path.empty()) GTEST_SKIP() << "the special file is not available here";
  // Comes after the good load, so that only the refused one can fail the check for an empty log.
  test::ClearLog();
  {
    // The inner block ends the watchdog right after the load; the checks below run without an
    // alarm.
    Watchdog watchdog;
    EXPECT_FALSE(config.LoadConfig(path.c_str()));
  }
  // Stops the test on null, before the text is compared.
  ASSERT_NE(config.LoadRefusal(), nullptr);
  EXPECT_STREQ(config.LoadRefusal(), GetParam().cause);
  EXPECT_TRUE(test::LoggedMessages().empty()) << "the caller logs the refusal";
  EXPECT_EQ(config.FindNode("/Config"), nullptr);
  // The next load that gets as far as the file clears the refusal.
  EXPECT_FALSE(config.LoadConfig(PathOf("missing.xml").c_str()));
  EXPECT_EQ(config.LoadRefusal(), nullptr);
}

// Returns an empty path when the device is missing or unreadable, and the test then skips itself.
std::string Device(const char* path) { return ::access(path, R_OK) == 0 ? path : ""; }

// The size rows expect the exact text, with the real size and the limit in bytes. The device and
// FIFO rows all report a size that says nothing about how much a read would yield, so they are
// refused by file type; /dev/zero, for one, never comes to an end.
INSTANTIATE_TEST_SUITE_P(
    Paths, XmlConfigSpecialPathTest,
    testing::Values(SpecialPath{"FifoWithoutWriter",
                                [](const std::string& dir) {
                                  // Opening a FIFO for reading normally blocks until someone opens
                                  // it for writing, and nobody does here. This is the row that
                                  // most needs the watchdog.
                                  const std::string path = dir + "tuning.fifo";
                                  return ::mkfifo(path.c_str(), 0600) == 0 ? path : "";
                                },
                                "is not a regular file"},
                    SpecialPath{"DevNull", [](const std::string&) { return Device("/dev/null"); },
                                "is not a regular file"},
                    SpecialPath{"DevZero", [](const std::string&) { return Device("/dev/zero"); },
                                "is not a regular file"},
                    SpecialPath{"Directory", [](const std::string& dir) { return dir; },
                                "is not a regular file"},
                    SpecialPath{"OneByteOverTheLimit",
                                [](const std::string& dir) {
                                  // 4194304 + 1 bytes: the smallest size that must be refused.
                                  // FileOfExactlyTheLimitLoads covers the other side.
                                  return Put(dir + "big.xml",
                                             PaddedXml(XmlConfig::kMaxFileSize + 1));
                                },
                                "is 4194305 bytes, more than 4194304"},
                    SpecialPath{"OneGigabyteSparse",
                                [](const std::string& dir) {
                                  const std::string path = Put(dir + "huge.xml", ValueXml("1"));
                                  // truncate extends the file to 2^30 = 1073741824 bytes without
                                  // writing them, so the test stays quick and takes little disk
                                  // space. The file still starts with a valid document, which must
                                  // not be enough to get it loaded.
                                  return !path.empty() && ::truncate(path.c_str(), 1L << 30) == 0
                                             ? path
                                             : "";
                                },
                                "is 1073741824 bytes, more than 4194304"}),
    test::CaseName());

// The limit is inclusive: 4194304 bytes load, one more is refused.
TEST_F(XmlConfigLoadTest, FileOfExactlyTheLimitLoads) {
  ASSERT_TRUE(config_.LoadConfig(Write("limit.xml", PaddedXml(XmlConfig::kMaxFileSize)).c_str()));
  EXPECT_EQ(Value(), 4.0f);
}

// ---- FindNode ----

class XmlConfigFindTest : public test::TuningFileTest {
 protected:
  // The base SetUp has to run first, since Write needs the directory it prepares. The document has
  // two elements named Group and a second top-level element, Other, for the lookups below.
  void SetUp() override {
    test::TuningFileTest::SetUp();
    ASSERT_TRUE(config_.LoadConfig(Write("find.xml",
                                         "<?xml version=\"1.0\"?>\n"
                                         "<!-- leading comment -->\n"
                                         "<Config>\n"
                                         "  <Leaf>1</Leaf>\n"
                                         "  <Group><First>2</First></Group>\n"
                                         "  <Group><Second>3</Second></Group>\n"
                                         "  <Deep><A><B><C>4</C></B></A></Deep>\n"
                                         "  <Empty/>\n"
                                         "</Config>\n"
                                         "<Other><X>5</X></Other>\n")
                                       .c_str()));
  }

  // Keeps two failures apart: "(none)" when the path leads nowhere, "(no text)" when the element
  // exists but does not begin with text.
  std::string TextAt(const char* path) const {
    const tinyxml2::XMLElement* element = config_.FindNode(path);
    if (element == nullptr) return "(none)";
    return element->GetText() != nullptr ? element->GetText() : "(no text)";
  }

  XmlConfig config_;
};

// At each level the first child with the name is taken for good. /Config/Group/Second goes into
// the first Group, finds only First there and gives up, although the second Group holds a match.
TEST_F(XmlConfigFindTest, FollowsTheFirstElementOfEachName) {
  EXPECT_EQ(TextAt("/Config/Leaf"), "1");
  EXPECT_EQ(TextAt("/Config/Deep/A/B/C"), "4");
  EXPECT_EQ(TextAt("/Config/Group/First"), "2");
  // Only the first Group is searched: no backtracking into the second.
  EXPECT_EQ(TextAt("/Config/Group/Second"), "(none)");
  // The first segment is looked for among the top-level elements.
  EXPECT_EQ(TextAt("/Other/X"), "5");
  EXPECT_NE(config_.FindNode("/Config"), nullptr);
}

// Names are compared whole and by letter case, and an empty segment matches nothing, so a doubled
// or trailing slash is an error and is not skipped.
TEST_F(XmlConfigFindTest, MalformedOrMismatchedPathsFindNothing) {
  const char* const paths[] = {
      "Config/Leaf",      // no leading '/'
      "//Config/Leaf",    // doubled '/'
      "/Config//Leaf",    // doubled '/'
      "/Config/Leaf/",    // trailing '/'
      "/",                // empty segment
      "",                 // empty path
      "/config/leaf",     // letter case
      "/Config/LEAF",     // letter case
      "/Config/Lea",      // prefix of a name
      "/Config/Leaf2",    // name plus more
      "/Config/Leaf/X",   // below a leaf
      "/Config/Empty/X",  // below an element without children
      "/Config/Deep/B",   // not a child of Deep
      "/Leaf",            // not at the top level
  };
  for (const char* path : paths) {
    EXPECT_EQ(config_.FindNode(path), nullptr) << "'" << path << "'";
  }
  EXPECT_EQ(config_.FindNode(nullptr), nullptr);
}

// Both elements exist in the file, so the longer one is missed only because of the length of its
// path. The limit is one less than the 255 characters LoadConfig takes for a file path.
TEST_F(XmlConfigLoadTest, FindNodeTakesPathsOfUpTo254Characters) {
  // "/Config/" and a name: 254 characters in all, and 255 with a longer name.
  const std::string fits(246, 'N');
  const std::string tooLong(247, 'N');
  ASSERT_TRUE(config_.LoadConfig(Write("long.xml", "<Config><" + fits + ">1</" + fits + "><" +
                                                       tooLong + ">2</" + tooLong + "></Config>")
                                     .c_str()));
  EXPECT_EQ(config_.GetFloat(("/Config/" + fits).c_str(), kDefault), 1.0f);
  EXPECT_EQ(config_.FindNode(("/Config/" + tooLong).c_str()), nullptr);
  EXPECT_EQ(config_.GetFloat(("/Config/" + tooLong).c_str(), kDefault), kDefault);
}

// ---- GetFloat ----

struct FloatCase {
  const char* name;
  const char* element;  // the whole <Value> element
  // Compared exactly, without a tolerance.
  float expected;
};

class XmlConfigGetFloatTest : public test::TuningFileTest,
                              public testing::WithParamInterface<FloatCase> {};

// GetFloat is lenient about what follows the number: 2.5xyz gives 2.5. The array reader below
// rejects such a token.
TEST_P(XmlConfigGetFloatTest, ReadsTheLeadingNumberOrGivesTheDefault) {
  XmlConfig config;
  ASSERT_TRUE(config.LoadConfig(
      Write("value.xml", std::string("<Config>") + GetParam().element + "</Config>").c_str()));
  EXPECT_EQ(config.GetFloat("/Config/Value", kDefault), GetParam().expected);
}

// Comments before the text are passed over, but a child element is not: in ChildElementFirst the 5
// after Inner is never reached. The parser resolves entities before the number is read, so
// &#x36;&#46;5 arrives as 6.5. Of two elements with the same name the first one counts.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlConfigGetFloatTest,
    testing::Values(FloatCase{"ExponentWithBlanks", "<Value> \n\t 1.5e2 \r\n </Value>", 150.0f},
                    FloatCase{"Negative", "<Value>-0.25</Value>", -0.25f},
                    FloatCase{"TrailingText", "<Value>2.5xyz</Value>", 2.5f},
                    FloatCase{"SecondNumberIgnored", "<Value>3 4</Value>", 3.0f},
                    FloatCase{"LeadingLetter", "<Value>x1.5</Value>", kDefault},
                    FloatCase{"EmptyElement", "<Value></Value>", kDefault},
                    FloatCase{"SelfClosed", "<Value/>", kDefault},
                    FloatCase{"BlanksOnly", "<Value>   </Value>", kDefault},
                    FloatCase{"CommentThenText", "<Value><!-- tuned --> 3.5</Value>", 3.5f},
                    FloatCase{"TwoCommentsThenText", "<Value><!--a--><!--b-->4.5</Value>", 4.5f},
                    FloatCase{"ChildElementFirst", "<Value><Inner>1</Inner>5</Value>", kDefault},
                    FloatCase{"Entities", "<Value>&#x36;&#46;5</Value>", 6.5f},
                    FloatCase{"CData", "<Value><![CDATA[7.5]]></Value>", 7.5f},
                    FloatCase{"AttributeNotRead", "<Value v=\"9\"></Value>", kDefault},
                    FloatCase{"FirstOfTwo", "<Value>8</Value><Value>9</Value>", 8.0f}),
    test::CaseName());

// The second path goes one step below an element that holds only text; it is treated like any
// other missing element.
TEST_F(XmlConfigLoadTest, GetFloatOnAMissingElementGivesTheDefault) {
  ASSERT_TRUE(config_.LoadConfig(Write("value.xml", ValueXml("1")).c_str()));
  EXPECT_EQ(config_.GetFloat("/Config/Missing", kDefault), kDefault);
  EXPECT_EQ(config_.GetFloat("/Config/Value/Below", kDefault), kDefault);
}

// ---- GetFloatArray ----

constexpr float kKept = 777.0f;  // what the slots hold before the call
// Does not occur as a word in the rows, so finding it afterwards means the slot was not written.
constexpr const char* kKeptWord = "kept";

// One text with the number of slots asked for and the full state of the buffers afterwards,
// including the slots that must stay untouched. The test's arrays hold four numbers and two words,
// so the two counts must not go beyond that.
struct ArrayCase {
  const char* name;
  std::string text;
  int numberCount;
  int wordCount;
  // Needs exactly four values, and words exactly two, because the test indexes them without
  // looking at their size.
  std::vector<float> numbers;      // all four slots after the call
  std::vector<std::string> words;  // both slots after the call
  // Counts only the slots that were read successfully. A slot set to 0 by a bad token is not
  // included, so the caller can tell that 0 from a real one.
  int numbersRead;
  int wordsRead;
};

class XmlConfigArrayTest : public test::TuningFileTest,
                           public testing::WithParamInterface<ArrayCase> {};

// Numbers come first, then words, and the first failure ends both. How it ends shows in the slot:
// a bad token writes 0, while text that runs out writes nothing. "1 2 x 3" leaves 1, 2, 0 and
// kKept with two numbers read, and "1 2" leaves 1, 2, kKept, kKept with the same count.
TEST_P(XmlConfigArrayTest, ReadsNumbersThenWordsUpToTheFirstFailure) {
  const ArrayCase& c = GetParam();
  XmlConfig config;
  ASSERT_TRUE(config.LoadConfig(
      Write("array.xml", "<Config><Entry>" + c.text + "</Entry></Config>").c_str()));

  float numbers[4] = {kKept, kKept, kKept, kKept};
  char words[2][XmlConfig::kWordSize];
  for (auto& word : words) std::strcpy(word, kKeptWord);

  const XmlConfig::ArrayReading reading =
      config.ReadFloatArray("/Config/Entry", numbers, c.numberCount, words, c.wordCount);
  // Holds for the rows that stop early too: found says that the element has text, not that the
  // slots were filled.
  EXPECT_TRUE(reading.found);
  EXPECT_EQ(reading.numbersRead, c.numbersRead);
  EXPECT_EQ(reading.wordsRead, c.wordsRead);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(numbers[i], c.numbers[i]) << "number slot " << i;
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(words[i], c.words[i].c_str()) << "word slot " << i;
  }

  // The plain form reads the same and only reports that the text exists.
  float again[4] = {kKept, kKept, kKept, kKept};
  char againWords[2][XmlConfig::kWordSize];
  for (auto& word : againWords) std::strcpy(word, kKeptWord);
  EXPECT_TRUE(config.GetFloatArray("/Config/Entry", again, c.numberCount, againWords, c.wordCount));
  // Compares the bytes of all four slots, so the untouched and zeroed ones must match as well.
  EXPECT_EQ(0, std::memcmp(again, numbers, sizeof(numbers)));
}

// With its terminating zero this word takes 100 bytes and still fits a slot; the next one would
// take 101.
const std::string kWord99(99, 'w');
const std::string kWord100(100, 'w');

// Numbers are decimal only: hexadecimal, inf and nan end the reading like letters do. Too large
// and too small are treated differently: 3.5e38 is above FLT_MAX (about 3.4028235e38) and ends the
// reading, while 1e-50 becomes 0 and counts as read. WordOf100 leaves an empty string in its slot
// and never gets to "b". WordsMayLookLikeNumbers shows that the counts, not the look of a token,
// decide where numbers end and words begin.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlConfigArrayTest,
    testing::Values(
        ArrayCase{"AllSlots",
                  "1 2.5 -3 4e1 first second",
                  4,
                  2,
                  {1.0f, 2.5f, -3.0f, 40.0f},
                  {"first", "second"},
                  4,
                  2},
        ArrayCase{"LetterAmongNumbers",
                  "1 2 x 3",
                  4,
                  2,
                  {1.0f, 2.0f, 0.0f, kKept},
                  {kKeptWord, kKeptWord},
                  2,
                  0},
        ArrayCase{"TextRunsOutInNumbers",
                  "1 2",
                  4,
                  2,
                  {1.0f, 2.0f, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  2,
                  0},
        ArrayCase{"TextRunsOutInWords",
                  " 1 2 3 4 only ",
                  4,
                  2,
                  {1.0f, 2.0f, 3.0f, 4.0f},
                  {"only", kKeptWord},
                  4,
                  1},
        ArrayCase{
            "EveryBlank", "\t1\n2\r3\v4\fa\r\nb", 4, 2, {1.0f, 2.0f, 3.0f, 4.0f}, {"a", "b"}, 4, 2},
        ArrayCase{"WordsMayLookLikeNumbers",
                  "1 2 3",
                  1,
                  2,
                  {1.0f, kKept, kKept, kKept},
                  {"2", "3"},
                  1,
                  2},
        ArrayCase{"WordsKeepPunctuation",
                  "1 2 3 4 &lt;a&gt;&amp;b x/y",
                  4,
                  2,
                  {1.0f, 2.0f, 3.0f, 4.0f},
                  {"<a>&b", "x/y"},
                  4,
                  2},
        ArrayCase{"NumberForms",
                  "+1.5E+2 -.5e-1 5. 0.125",
                  4,
                  0,
                  {150.0f, -0.05f, 5.0f, 0.125f},
                  {kKeptWord, kKeptWord},
                  4,
                  0},
        ArrayCase{"NumberGluedToLetters",
                  "1 1.5abc 3",
                  4,
                  0,
                  {1.0f, 0.0f, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  1,
                  0},
        ArrayCase{"Hexadecimal",
                  "1 0x10 3",
                  4,
                  0,
                  {1.0f, 0.0f, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  1,
                  0},
        ArrayCase{
            "Infinity", "1 inf", 4, 0, {1.0f, 0.0f, kKept, kKept}, {kKeptWord, kKeptWord}, 1, 0},
        ArrayCase{
            "NotANumber", "nan", 4, 0, {0.0f, kKept, kKept, kKept}, {kKeptWord, kKeptWord}, 0, 0},
        ArrayCase{"BareSignsAndPoints",
                  "1 - .",
                  4,
                  0,
                  {1.0f, 0.0f, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  1,
                  0},
        ArrayCase{"ExponentWithoutDigits",
                  "1e",
                  4,
                  0,
                  {0.0f, kKept, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  0,
                  0},
        // Beyond the float range: ends the reading like a non-number, with 0.
        ArrayCase{"Overflow",
                  "1 3.5e38 3",
                  4,
                  0,
                  {1.0f, 0.0f, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  1,
                  0},
        ArrayCase{"NegativeOverflow",
                  "-1e39 3",
                  4,
                  0,
                  {0.0f, kKept, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  0,
                  0},
        ArrayCase{"LargestFloats",
                  "3.4028235e38 -3.4028235e38 1e-50 1e-40",
                  4,
                  0,
                  {FLT_MAX, -FLT_MAX, 0.0f, 1e-40f},
                  {kKeptWord, kKeptWord},
                  4,
                  0},
        ArrayCase{"LongDigitRun",
                  "0.000000000000000000000000000000000000000000000000000000001e57",
                  1,
                  0,
                  {1.0f, kKept, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  1,
                  0},
        ArrayCase{"WordOf99",
                  "1 " + kWord99 + " b",
                  1,
                  2,
                  {1.0f, kKept, kKept, kKept},
                  {kWord99, "b"},
                  1,
                  2},
        // Too long for a slot: refused, not cut, and the reading ends.
        ArrayCase{"WordOf100",
                  "1 " + kWord100 + " b",
                  1,
                  2,
                  {1.0f, kKept, kKept, kKept},
                  {"", kKeptWord},
                  1,
                  0},
        ArrayCase{"NothingAsked",
                  "1 2",
                  0,
                  0,
                  {kKept, kKept, kKept, kKept},
                  {kKeptWord, kKeptWord},
                  0,
                  0}),
    test::CaseName());

// True from GetFloatArray promises only that there is text. With nothing but blanks in a CDATA
// section it returns true and leaves the slots as they were, so a caller that needs the values has
// to look at the counts from ReadFloatArray.
TEST_F(XmlConfigLoadTest, GetFloatArrayNeedsAnElementWithText) {
  ASSERT_TRUE(config_.LoadConfig(Write("array.xml",
                                       "<Config><Empty/><Nested><X>1</X></Nested><Blank> </Blank>"
                                       "<Spaces><![CDATA[ \t ]]></Spaces></Config>")
                                     .c_str()));
  float numbers[2] = {kKept, kKept};
  char words[1][XmlConfig::kWordSize] = {"kept"};
  // The parser keeps no text node of blanks alone between tags.
  for (const char* path : {"/Config/Missing", "/Config/Empty", "/Config/Nested", "/Config/Blank"}) {
    EXPECT_FALSE(config_.GetFloatArray(path, numbers, 2, words, 1)) << path;
    EXPECT_FALSE(config_.ReadFloatArray(path, numbers, 2, words, 1).found) << path;
  }
  // Blanks that are text: found, with nothing to read.
  EXPECT_TRUE(config_.GetFloatArray("/Config/Spaces", numbers, 2, words, 1));
  EXPECT_EQ(numbers[0], kKept);
  EXPECT_EQ(numbers[1], kKept);
  EXPECT_STREQ(words[0], "kept");
}

// The text holds 200000 numbers in 800000 characters, yet only three tokens are taken: two as
// numbers and the third, also 1.5, as a word. numbers has one slot more than is asked for; its 0
// at the end shows that nothing was written past the count.
TEST_F(XmlConfigLoadTest, GetFloatArrayOnAHugeTextStopsAtTheSlots) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "1.5 ";
  ASSERT_TRUE(config_.LoadConfig(Write("huge.xml", ValueXml(text)).c_str()));
  float numbers[3] = {};
  char words[1][XmlConfig::kWordSize] = {};
  const XmlConfig::ArrayReading reading =
      config_.ReadFloatArray("/Config/Value", numbers, 2, words, 1);
  EXPECT_EQ(reading.numbersRead, 2);
  EXPECT_EQ(reading.wordsRead, 1);
  EXPECT_EQ(numbers[1], 1.5f);
  EXPECT_EQ(numbers[2], 0.0f);
  EXPECT_STREQ(words[0], "1.5");
}

}  // namespace
}  // namespace findsharp
