// SPDX-License-Identifier: Apache-2.0
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/CalibrationEntry.h"
#include "support/TuningFiles.h"

namespace findsharp {
namespace {

class CalibrationEntryReadTest : public test::TuningFileTest {};

// What one reading leaves in the shared slots is what the next entry is
// read over; found and complete describe the last reading alone.
TEST_F(CalibrationEntryReadTest, ReadingsShareTheSlots) {
  // The four readings below build on each other and can't be reordered. Entry 0 fills all slots,
  // entry 1 breaks off at its third value, entry 2 is absent, and entry 3 has ten numbers but one
  // word.
  XmlConfig config;
  ASSERT_TRUE(config.LoadConfig(Write("tuning.xml", test::TuningXml({
                                                        {0, "1 2 3 4 5 6 7 8 9 10 A B"},
                                                        {1, "11 12 x 14"},
                                                        {3, "21 22 23 24 25 26 27 28 29 30 C"},
                                                    }))
                                    .c_str()));
  CalibrationEntry entry;
  for (float number : entry.numbers) EXPECT_EQ(number, 0.0f);
  EXPECT_STREQ(entry.words[0], "");

  ASSERT_TRUE(ReadCalibrationEntry(config, 0, &entry));
  EXPECT_TRUE(entry.found);
  EXPECT_TRUE(entry.complete);
  EXPECT_EQ(entry.numbers[kEntryOisMode], 10.0f);
  EXPECT_STREQ(entry.words[kEntryUnusedWord], "B");

  // The call still returns true for a broken entry; only complete tells. The x leaves 0 in the
  // third slot and stops the reading, so 14 is not stored and the fourth slot keeps the 4 from
  // entry 0.
  ASSERT_TRUE(ReadCalibrationEntry(config, 1, &entry));
  EXPECT_TRUE(entry.found);
  EXPECT_FALSE(entry.complete);
  const float afterShort[kCalibrationNumbers] = {11, 12, 0, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(0, std::memcmp(entry.numbers, afterShort, sizeof(afterShort)));
  EXPECT_STREQ(entry.words[0], "A");

  // An absent entry isn't a failure either: the call returns true, found turns false and the slots
  // keep what entry 1 left. A caller that looks at the return value alone would use stale numbers.
  ASSERT_TRUE(ReadCalibrationEntry(config, 2, &entry));
  EXPECT_FALSE(entry.found);
  EXPECT_FALSE(entry.complete);
  EXPECT_EQ(0, std::memcmp(entry.numbers, afterShort, sizeof(afterShort)));

  ASSERT_TRUE(ReadCalibrationEntry(config, 3, &entry));
  EXPECT_TRUE(entry.found);
  EXPECT_TRUE(entry.complete) << "the second word is optional";
  EXPECT_EQ(entry.numbers[kKeyDeviceType], 21.0f);
  EXPECT_STREQ(entry.words[kKeyDeviceName], "C");
  // This B is left over from entry 0, as entry 3 has no second word.
  EXPECT_STREQ(entry.words[kEntryUnusedWord], "B");
}

TEST(CalibrationEntryPathTest, FormatsTheEntryNumberOrFails) {
  char path[100];
  ASSERT_TRUE(FormatCalibrationEntryPath(26, path, sizeof(path)));
  EXPECT_STREQ(path, "/Config/Full_of_view_Params/param26");
  // The number isn't range checked; the longest int, 11 characters with its sign, must still
  // format whole.
  ASSERT_TRUE(FormatCalibrationEntryPath(INT_MIN, path, sizeof(path)));
  EXPECT_STREQ(path, "/Config/Full_of_view_Params/param-2147483648");
  // 35 characters need 36 bytes.
  EXPECT_FALSE(FormatCalibrationEntryPath(26, path, 35));
  EXPECT_TRUE(FormatCalibrationEntryPath(26, path, 36));
}

// ---- Matching ----

CalibrationEntry CompleteEntry(float deviceType, float frontFlag, float cameraId,
                               const char* word) {
  CalibrationEntry entry;
  entry.numbers[kKeyDeviceType] = deviceType;
  entry.numbers[kKeyFrontFlag] = frontFlag;
  entry.numbers[kKeyCameraId] = cameraId;
  // strcpy doesn't check the slot's size, so word must fit with its terminator; the longest used
  // here has eight characters.
  std::strcpy(entry.words[kKeyDeviceName], word);
  entry.found = true;
  entry.complete = true;
  return entry;
}

ImageInfo CameraOf(float deviceType, float frontFlag, float cameraId) {
  ImageInfo image{};
  image.deviceType = deviceType;
  image.frontFlag = frontFlag;
  image.cameraID = cameraId;
  return image;
}

TEST(EntryMatchesTest, NeedsAFoundCompleteEntryAndEveryKey) {
  // A full match comes first, then each check spoils one thing, so a failure names the condition
  // that was ignored. "SENSOR01" matches because its first six characters equal the word.
  const ImageInfo camera = CameraOf(2.0f, 1.0f, 3.0f);
  CalibrationEntry entry = CompleteEntry(2.0f, 1.0f, 3.0f, "SENSOR");
  EXPECT_TRUE(EntryMatches(entry, camera, "SENSOR01"));

  CalibrationEntry notFound = entry;
  notFound.found = false;
  EXPECT_FALSE(EntryMatches(notFound, camera, "SENSOR01"));
  CalibrationEntry incomplete = entry;
  incomplete.complete = false;
  EXPECT_FALSE(EntryMatches(incomplete, camera, "SENSOR01"));

  EXPECT_FALSE(EntryMatches(entry, CameraOf(3.0f, 1.0f, 3.0f), "SENSOR"));
  EXPECT_FALSE(EntryMatches(entry, CameraOf(2.0f, 0.0f, 3.0f), "SENSOR"));
  EXPECT_FALSE(EntryMatches(entry, CameraOf(2.0f, 1.0f, 4.0f), "SENSOR"));
  EXPECT_FALSE(EntryMatches(entry, camera, nullptr));
  EXPECT_FALSE(EntryMatches(entry, camera, "SENSO"));
  EXPECT_FALSE(EntryMatches(entry, camera, "SENSOX01"));
}

// The name is cut to six characters and must then equal the entire word, case included. "ABCDEFGH"
// as a word therefore fails even against the same name, which is cut to "ABCDEF", and "AB" isn't
// accepted as a prefix of "ABC".
TEST(EntryMatchesTest, ComparesTheWordWithAtMostSixCharactersOfTheName) {
  struct Case {
    const char* word;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"ABCDEF", "ABCDEFGH", true}, {"ABCDEFGH", "ABCDEFGH", false},
      {"ABCDEF", "ABCDEF", true},   {"ABCDE", "ABCDEF", false},
      {"ABC", "ABC", true},         {"ABCDEF", "ABC", false},
      {"AB", "ABC", false},         {"", "", true},
      {"abc", "ABC", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryMatches(CompleteEntry(0, 0, 0, c.word), CameraOf(0, 0, 0), c.name), c.matches)
        << "word '" << c.word << "', name '" << c.name << "'";
  }
}

TEST(EntryMatchesTest, UnterminatedWordSlotIsNotReadPastItsEnd) {
  CalibrationEntry entry = CompleteEntry(0, 0, 0, "");
  // Fills both word slots, leaving no terminator to stop at. Six characters agree with the name,
  // but the word goes on, so the answer is no match.
  std::memset(entry.words, 'A', sizeof(entry.words));
  EXPECT_FALSE(EntryMatches(entry, CameraOf(0, 0, 0), "AAAAAA"));
}

// One number supplies both offsetH and offsetW: 159.99 becomes 159 in each, where rounding would
// give 160. The mode 1.99 becomes 1, and the gains, time offsets and focal length pass through
// unchanged.
TEST(CalibrationOfTest, CutsTheGridCellAndModeTowardZero) {
  CalibrationEntry entry;
  const float numbers[kCalibrationNumbers] = {0,        0,      0,        0.25f,   -0.5f,
                                              -1320.5f, 161.5f, 1296.75f, 159.99f, 1.99f};
  std::memcpy(entry.numbers, numbers, sizeof(numbers));
  const FindSharpAlgoInfo c = CalibrationOf(entry);
  EXPECT_EQ(c.mGainX, 0.25f);
  EXPECT_EQ(c.mGainY, -0.5f);
  EXPECT_EQ(c.oisOffsetUs, -1320.5f);
  EXPECT_EQ(c.gyroOffsetUs, 161.5f);
  EXPECT_EQ(c.focalLength, 1296.75f);
  EXPECT_EQ(c.offsetH, 159);
  EXPECT_EQ(c.offsetW, 159);
  EXPECT_EQ(c.oisflag, 1);
}

// ---- Truncation ----

TEST(TruncateToInt32Test, CutsTowardZeroAndPinsEverythingElse) {
  struct Case {
    float value;
    int32_t expected;
  };
  const Case cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1.9f, 1},
      {-1.9f, -1},
      {0.4f, 0},
      {-0.5f, 0},
      {120.7f, 120},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, INT32_MAX},
      {3e9f, INT32_MAX},
      {INFINITY, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-2147483904.0f, INT32_MIN},  // the next float below -2^31
      {-INFINITY, INT32_MIN},
      {NAN, 0},
      {-NAN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateToInt32(c.value), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace findsharp
