// SPDX-License-Identifier: Apache-2.0
// Manifests are outside input: wrong types, missing members, numbers out of
// range, missing or truncated files are refused with one message naming the
// file, the line and the field; good manifests give the records as written.
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "burst/BurstManifest.h"
#include "burst/BurstWriter.h"
#include "burst/InputError.h"
#include "synth/SynthBurst.h"

namespace findsharp::tool {
namespace {

// One frame; the line numbers of the cases below refer to these lines.
const std::vector<std::string> kBaseLines = {
    R"({)",                                                                          // 1
    R"(  "version": 1,)",                                                            // 2
    R"(  "tuning": "tuning.xml",)",                                                  // 3
    R"(  "frames": [)",                                                              // 4
    R"(    {)",                                                                      // 5
    R"(      "frameNo": 7,)",                                                        // 6
    R"(      "frameTimeUs": 1000000,)",                                              // 7
    R"(      "exposureTimeUs": 20000,)",                                             // 8
    R"(      "readoutTimeUs": 16000,)",                                              // 9
    R"(      "imageW": 4000,)",                                                      // 10
    R"(      "imageH": 3000,)",                                                      // 11
    R"(      "cameraID": 0,)",                                                       // 12
    R"(      "deviceType": 0,)",                                                     // 13
    R"(      "frontFlag": 0,)",                                                      // 14
    R"(      "mSensorTimesTamp": 1000000000,)",                                      // 15
    R"(      "mApkCaptureTime": 1000000000,)",                                       // 16
    R"(      "gyro": {"deviceName": "icm42688", "csv": "gyro.csv"},)",               // 17
    R"(      "ois": {"samples": [[990000, 1.5, 2.5, 0], [1000000, 1.5, 2.5, 0]]})",  // 18
    R"(    })",                                                                      // 19
    R"(  ])",                                                                        // 20
    R"(})",                                                                          // 21
};

// Holds a scratch folder with the tuning and gyro files that the base manifest names, so a
// manifest built from it can fail only through the line a test replaced.
class ManifestFixture : public testing::Test {
 protected:
  void SetUp() override {
    folder.Write("tuning.xml", "<Config><a>1</a></Config>\n");
    // The two gyro rows lie 10 ms either side of the frame time 1000000. The base test checks the
    // second row's time and z, so changing them here means changing it there.
    folder.Write("gyro.csv", "timestamp_us,x,y,z\n990000,0.1,0.2,0.3\n1010000,0.1,0.2,0.3\n");
  }

  // The base manifest with line `line` (1-based) replaced; an empty
  // replacement removes the line.
  std::string WriteManifest(int line = 0, const std::string& replacement = "") const {
    std::ostringstream text;
    for (size_t i = 0; i < kBaseLines.size(); ++i) {
      if (static_cast<int>(i) + 1 != line) {
        text << kBaseLines[i] << '\n';
      } else if (!replacement.empty()) {
        // A replacement should stay on one line, or the lines after it no longer have the numbers
        // the cases expect. Removing a line moves the later ones up by one, which does not touch
        // an error reported above it.
        text << replacement << '\n';
      }
    }
    return folder.Write("burst.json", text.str());
  }

  test::ScratchFolder folder;
};

// This is the control for the refusal cases: because the untouched manifest is accepted, a refusal
// there comes from the replaced line.
TEST_F(ManifestFixture, BaseManifestGivesTheRecords) {
  const Burst burst = ReadBurstManifest(WriteManifest());
  // ASSERT rather than EXPECT, since the next line indexes frames[0] and must not run on an empty
  // list.
  ASSERT_EQ(burst.frames.size(), 1u);
  const BurstFrame& frame = burst.frames[0];
  EXPECT_EQ(frame.imageInfo.frameNo, 7);
  EXPECT_EQ(static_cast<int64_t>(frame.imageInfo.frameTimeUs), 1000000);
  EXPECT_EQ(frame.imageInfo.exposureTimeUs, 20000);
  EXPECT_EQ(frame.imageInfo.readoutTimeUs, 16000.0f);
  EXPECT_EQ(frame.imageInfo.imageW, 4000);
  EXPECT_EQ(frame.imageInfo.imageH, 3000);
  EXPECT_EQ(static_cast<uint64_t>(frame.imageInfo.mSensorTimesTamp), 1000000000u);
  // deviceName is optional; value_or turns an absent name into an ordinary mismatch instead of an
  // exception or undefined access.
  EXPECT_EQ(frame.deviceName.value_or(""), "icm42688");
  ASSERT_EQ(frame.gyro.size(), 2u);
  EXPECT_EQ(static_cast<uint64_t>(frame.gyro[1].timestampUs), 1010000u);
  // Exact equality is meant: the text 0.3 must end up as the same float as the literal 0.3f, with
  // no further rounding on the way.
  EXPECT_EQ(frame.gyro[1].z, 0.3f);
  ASSERT_TRUE(frame.hasOis);
  ASSERT_EQ(frame.ois.size(), 2u);
  EXPECT_EQ(frame.ois[0].y, 2.5f);
  EXPECT_EQ(frame.manifestLine, 5);
  // Paths in the manifest are taken relative to its folder.
  EXPECT_EQ(burst.tuningPath, folder.path() + "/tuning.xml");
  EXPECT_FALSE(burst.CarriesFaces());
}

// The writer gives every float its shortest text; for the largest float that
// text (3.4028235e38) lies a little above it and must still read back as it.
TEST_F(ManifestFixture, LargestFloatsShortestTextReadsBackAsIt) {
  // The largest float is about 3.40282347e38, so a plain comparison of the parsed double against
  // it would refuse 3.4028235e38. The value is still below the midpoint to 2^128, about
  // 3.40282357e38, and so rounds down to the largest float.
  const Burst burst =
      ReadBurstManifest(WriteManifest(9, R"(      "readoutTimeUs": 3.4028235e38,)"));
  EXPECT_EQ(burst.frames[0].imageInfo.readoutTimeUs, std::numeric_limits<float>::max());
}

struct BadManifestCase {
  const char* name;
  int line;                 // replaced (0: none)
  const char* replacement;  // empty: the line is removed
  int errorLine;
  // The path from the top of the document, with 0-based indexes for list elements, as in
  // frames[0].ois.samples[1][2]. It is empty when the text does not parse, since no member can
  // then be named.
  const char* field;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadManifestCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadManifestCase& c, std::ostream* out) { *out << c.name; }

class BadManifestTest : public ManifestFixture,
                        public testing::WithParamInterface<BadManifestCase> {};

// Runs once for each case in the list below. An exception of another type is not caught here, and
// GoogleTest then reports the case as failed.
TEST_P(BadManifestTest, NamesTheLineAndField) {
  const BadManifestCase& c = GetParam();
  const std::string path = WriteManifest(c.line, c.replacement);
  try {
    ReadBurstManifest(path);
    // Reached only when the read did not throw. FAIL also leaves the test, so a wrongly accepted
    // manifest gives this one failure.
    FAIL() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), path);
    EXPECT_EQ(error.line(), c.errorLine) << error.what();
    EXPECT_EQ(error.field(), c.field) << error.what();
    // The expected message need only occur somewhere in what(), so the text around it may change
    // without breaking the cases.
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Members, BadManifestTest,
    testing::Values(
        BadManifestCase{"StringForInteger", 10, R"("imageW": "4000",)", 10, "frames[0].imageW",
                        "expected an integer, got a string"},
        BadManifestCase{"FractionForInteger", 10, R"("imageW": 4000.5,)", 10, "frames[0].imageW",
                        "expected an integer, got 4000.5"},
        BadManifestCase{"ZeroWidth", 10, R"("imageW": 0,)", 10, "frames[0].imageW",
                        "out of range: 0"},
        BadManifestCase{"HugeWidth", 10, R"("imageW": 99999999999999999999999,)", 10,
                        "frames[0].imageW", "expected an integer"},
        BadManifestCase{"ExposurePastInt32", 8, R"("exposureTimeUs": 3000000000,)", 8,
                        "frames[0].exposureTimeUs", "out of range: 3000000000"},
        BadManifestCase{"NegativeExposure", 8, R"("exposureTimeUs": -1,)", 8,
                        "frames[0].exposureTimeUs", "out of range: -1"},
        BadManifestCase{"NegativeSensorTime", 15, R"("mSensorTimesTamp": -1,)", 15,
                        "frames[0].mSensorTimesTamp", "expected 0 or more"},
        BadManifestCase{"ReadoutPastFloat", 9, R"("readoutTimeUs": 1e39,)", 9,
                        "frames[0].readoutTimeUs", "out of range"},
        BadManifestCase{"ReadoutRoundingToInfinity", 9, R"("readoutTimeUs": 3.40282357e38,)", 9,
                        "frames[0].readoutTimeUs", "out of range"},
        BadManifestCase{"NegativeReadout", 9, R"("readoutTimeUs": -5,)", 9,
                        "frames[0].readoutTimeUs", "out of range"},
        BadManifestCase{"NullCameraId", 12, R"("cameraID": null,)", 12, "frames[0].cameraID",
                        "expected a number, got null"},
        BadManifestCase{"MissingExposure", 8, "", 5, "frames[0].exposureTimeUs", "missing"},
        BadManifestCase{"MisspeltMember", 8, R"("exposureTime": 20000,)", 8,
                        "frames[0].exposureTime", "unknown member"},
        BadManifestCase{"FrameNoOfNoFrame", 6, R"("frameNo": 255,)", 6, "frames[0].frameNo",
                        "no-frame result"},
        BadManifestCase{"GyroWithoutSamples", 17, R"("gyro": {"deviceName": "icm42688"},)", 17,
                        "frames[0].gyro", "needs csv"},
        BadManifestCase{"GyroBothSources", 17, R"("gyro": {"csv": "gyro.csv", "samples": []},)", 17,
                        "frames[0].gyro", "not both"},
        BadManifestCase{"MissingCsv", 17, R"("gyro": {"csv": "absent.csv"},)", 17,
                        "frames[0].gyro.csv", "cannot open"},
        BadManifestCase{"NulInDeviceName", 17,
                        R"("gyro": {"deviceName": "icm\u0000x", "csv": "gyro.csv"},)", 17,
                        "frames[0].gyro.deviceName", "NUL"},
        BadManifestCase{"ShortInlineSample", 18, R"("ois": {"samples": [[990000, 1.5, 2.5]]})", 18,
                        "frames[0].ois.samples[0]", "expected 4 elements, got 3"},
        BadManifestCase{"WordInInlineSample", 18,
                        R"("ois": {"samples": [[1, 0, 0, 0], [990000, 1.5, "x", 0]]})", 18,
                        "frames[0].ois.samples[1][2]", "expected a number, got a string"},
        BadManifestCase{"NegativeInlineTime", 18, R"("ois": {"samples": [[-990000, 1, 2, 0]]})", 18,
                        "frames[0].ois.samples[0][0]", "expected 0 or more"},
        BadManifestCase{"RawWithoutRawFormat", 18, R"("raw": "frame.raw")", 18, "frames[0].raw",
                        "needs rawFormat at the top level"},
        BadManifestCase{"FacesWithoutRaw", 18,
                        R"("faces": [{"left": 0, "top": 0, "right": 231, "bottom": 231}])", 18,
                        "frames[0].faces", "faces need raw"},
        BadManifestCase{"MissingTuning", 3, R"("tuning": "missing.xml",)", 3, "tuning",
                        "cannot open"},
        BadManifestCase{"OtherVersion", 2, R"("version": 2,)", 2, "version", "out of range: 2"},
        BadManifestCase{"TrailingComma", 18, R"("ois": {"samples": [[990000, 1.5, 2.5, 0]]},)", 19,
                        "", "not valid JSON"}),
    [](const testing::TestParamInfo<BadManifestCase>& param) {
      // The case name becomes part of the test name, so it must be unique and made of letters and
      // digits only. Without this function the cases would carry bare indexes.
      return std::string(param.param.name);
    });

TEST_F(ManifestFixture, TruncatedManifestNamesWhereItStops) {
  std::string text;
  for (int i = 0; i < 11; ++i) text += kBaseLines[static_cast<size_t>(i)] + "\n";
  text += R"(      "cameraID": 0.)";  // the file ends inside line 12
  const std::string path = folder.Write("burst.json", text);
  try {
    ReadBurstManifest(path);
    FAIL() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.line(), 12) << error.what();
    EXPECT_NE(std::string(error.what()).find("not valid JSON"), std::string::npos);
  }
}

// Bursts with RAW frames and faces, made by the synthesiser and then broken.
class RawBurstFixture : public testing::Test {
 protected:
  // Two frames let a test break the second while the first stays good. The width 256 is a multiple
  // of 4, as the RAW layout requires, and RawWidthMustHoldWholeGroups departs from it on purpose.
  void SetUp() override {
    folder.Write("tuning.xml", "<Config><a>1</a></Config>\n");
    SynthSettings settings;
    settings.frames = 2;
    settings.width = 256;
    settings.height = 224;
    settings.faces = 2;
    settings.tuningPath = "tuning.xml";
    // WriteBurst returns the manifest's path, which ReadManifest and ReadError use. The edits
    // below write to burst.json in the folder, so they take effect only while both name the same
    // file.
    manifest = WriteBurst(SynthesizeBurst(settings), folder.path(), WriteOptions{});
  }

  // Reads the file anew on each call, so LineOf gives positions in the manifest as last edited,
  // not as first written.
  std::string ReadManifest() const {
    std::ifstream file(manifest);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The line of the n-th (0-based) occurrence of needle in the manifest.
  int LineOf(const std::string& needle, int occurrence = 0) const {
    const std::string text = ReadManifest();
    size_t at = text.find(needle);
    // Each step searches from one past the previous hit, so occurrence 1 gives the second. Callers
    // pass a needle that occurs more than occurrence times.
    for (int i = 0; i < occurrence; ++i) at = text.find(needle, at + 1);
    // Counts the newlines before the hit and adds 1, which matches the 1-based lines of
    // InputError.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  }

  // Changes one occurrence and leaves the rest. With occurrence 0, a text that is not found leaves
  // at as npos and text.replace throws std::out_of_range, so the test fails rather than reading an
  // unbroken manifest.
  void Replace(const std::string& from, const std::string& to, int occurrence) const {
    std::string text = ReadManifest();
    size_t at = text.find(from);
    for (int i = 0; i < occurrence; ++i) at = text.find(from, at + 1);
    text.replace(at, from.size(), to);
    folder.Write("burst.json", text);
  }

  // Returns a copy of the error the reader throws, so that a test can check its parts without a
  // try block of its own.
  InputError ReadError() const {
    try {
      ReadBurstManifest(manifest);
    } catch (const InputError& error) {
      return error;
    }
    // FAIL cannot be used here because it returns without a value. The blank error that follows
    // only satisfies the return type, and the caller's own checks on it fail as well.
    ADD_FAILURE() << "accepted";
    return InputError("", 0, "", "");
  }

  test::ScratchFolder folder;
  std::string manifest;
};

TEST_F(RawBurstFixture, ReadsRawFramesAndFaces) {
  const Burst burst = ReadBurstManifest(manifest);
  ASSERT_TRUE(burst.CarriesFaces());
  ASSERT_TRUE(burst.rawFormat.has_value());
  EXPECT_EQ(burst.rawFormat->rawBit, 10);
  // At 10 bits a row of 256 pixels takes 256 * 10 / 8 = 320 bytes, and 224 rows make 71680, the
  // size that TruncatedRawFileIsRefused also expects in its message.
  for (const BurstFrame& frame : burst.frames) {
    // The size is checked, the bytes stay in the file until a call needs them.
    EXPECT_EQ(frame.rawBytes, 256u * 10u / 8u * 224u);
    EXPECT_TRUE(frame.raw.empty());
    EXPECT_EQ(LoadRawFrame(frame).size(), 256u * 10u / 8u * 224u);
    EXPECT_EQ(frame.faces.size(), 2u);
  }
}

// A RAW file that changed after the manifest was read is refused when the
// frame's call needs it, not read short.
TEST_F(RawBurstFixture, RawFileThatShrankAfterReadingIsRefusedWhenLoaded) {
  // The manifest must be read before the file shrinks: the reader checks RAW sizes itself and
  // would otherwise refuse the burst here, before LoadRawFrame is reached.
  const Burst burst = ReadBurstManifest(manifest);
  std::filesystem::resize_file(burst.frames[1].rawPath, 1000);
  // The untouched first frame must still load, which shows that the refusal belongs to the changed
  // file and not to the burst.
  EXPECT_EQ(LoadRawFrame(burst.frames[0]).size(), burst.frames[0].rawBytes);
  try {
    LoadRawFrame(burst.frames[1]);
    ADD_FAILURE() << "accepted";
  } catch (const InputError& error) {
    EXPECT_NE(std::string(error.what()).find("now holds 1000 bytes"), std::string::npos)
        << error.what();
  }
}

TEST_F(RawBurstFixture, TruncatedRawFileIsRefused) {
  std::filesystem::resize_file(folder.path() + "/frame_1.raw", 1000);
  const InputError error = ReadError();
  EXPECT_EQ(error.field(), "frames[1].raw");
  // Occurrence 1 is the second frame's member. The closing quote in the needle keeps it from
  // matching rawFormat.
  EXPECT_EQ(error.line(), LineOf("\"raw\":", 1));
  EXPECT_NE(std::string(error.what()).find("holds 1000 bytes; the frame needs 71680"),
            std::string::npos)
      << error.what();
}

TEST_F(RawBurstFixture, FacesInOnlySomeFramesAreInconsistent) {
  std::string text = ReadManifest();
  // Drop raw and faces from the second frame.
  const size_t raw = text.find("\"raw\":", text.find("\"raw\":") + 1);
  // A newline, four spaces and a brace end the frame itself; deeper braces are indented further
  // and do not match. This relies on the writer's indentation and on raw and faces being the
  // frame's last members.
  const size_t end = text.find("\n    }", raw);
  const size_t comma = text.rfind(',', raw);
  // Erases from the comma before raw up to the newline before the closing brace. The comma has to
  // go too, or the manifest would be refused as invalid JSON instead of as inconsistent.
  text.erase(comma, end - comma);
  folder.Write("burst.json", text);
  const InputError error = ReadError();
  EXPECT_EQ(error.field(), "frames[1]");
  EXPECT_NE(std::string(error.what()).find("but frames[0] has"), std::string::npos) << error.what();
}

TEST_F(RawBurstFixture, DuplicateFrameNoIsRefused) {
  // The text with number 1 first occurs in the second frame, so occurrence 0 gives both frames
  // number 0. The error is expected at the later of the two.
  Replace("\"frameNo\": 1", "\"frameNo\": 0", 0);
  const InputError error = ReadError();
  EXPECT_EQ(error.field(), "frames[1].frameNo");
  EXPECT_EQ(error.line(), LineOf("\"frameNo\"", 1));
}

TEST_F(RawBurstFixture, RawFormatOutsideTheLibrarysLayoutsIsRefused) {
  const struct {
    const char* from;
    const char* to;
    const char* field;
  } cases[] = {
      {"\"rawBit\": 10", "\"rawBit\": 11", "rawFormat.rawBit"},
      {"\"rawBit\": 10", "\"rawBit\": 8", "rawFormat.rawBit"},
      {"\"bayerPattern\": 1", "\"bayerPattern\": 4", "rawFormat.bayerPattern"},
      {"\"bayerPattern\": 1", "\"bayerPattern\": -1", "rawFormat.bayerPattern"},
  };
  const std::string original = ReadManifest();
  for (const auto& c : cases) {
    // Each case starts again from the unbroken manifest. Otherwise the second would no longer find
    // rawBit 10, and an earlier fault could hide the one under test.
    folder.Write("burst.json", original);
    Replace(c.from, c.to, 0);
    const InputError error = ReadError();
    EXPECT_EQ(error.field(), c.field) << c.to;
    // Looks up the replacement text, since the original text is no longer in the file.
    EXPECT_EQ(error.line(), LineOf(c.to)) << c.to;
  }
}

TEST_F(ManifestFixture, FrameCountIsOneToTen) {
  std::string frames;
  // Eleven empty objects, one more than allowed. Each also lacks its members, so an error naming
  // frames shows that the count is checked before any element is read.
  for (int i = 0; i < 11; ++i) frames += std::string(i > 0 ? ", " : "") + "{}";
  for (const std::string& list : {std::string("[]"), "[" + frames + "]"}) {
    const std::string path = folder.Write(
        "burst.json", "{\"version\": 1, \"tuning\": \"tuning.xml\",\n \"frames\": " + list + "}");
    try {
      ReadBurstManifest(path);
      // ADD_FAILURE does not leave the test, so the second list is still tried when the first is
      // wrongly accepted.
      ADD_FAILURE() << list;
    } catch (const InputError& error) {
      EXPECT_EQ(error.line(), 2);
      EXPECT_EQ(error.field(), "frames");
      EXPECT_NE(std::string(error.what()).find("expected 1 to 10 elements"), std::string::npos);
    }
  }
}

TEST_F(RawBurstFixture, RawWidthMustHoldWholeGroups) {
  // Four 10-bit pixels fill exactly five bytes. 254 leaves two pixels over after 63 groups, so the
  // width is refused.
  Replace("\"imageW\": 256", "\"imageW\": 254", 0);
  const InputError error = ReadError();
  EXPECT_EQ(error.field(), "frames[0].imageW");
  EXPECT_NE(std::string(error.what()).find("multiple of 4"), std::string::npos);
}

}  // namespace
}  // namespace findsharp::tool
