// SPDX-License-Identifier: Apache-2.0
#include <android/log.h>

#include <climits>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "eyeopen/RawToGrey.h"
#include "recording/RecordingLog.h"
#include "recording/RecordingTrace.h"
#include "support/Cores.h"
#include "support/LogAssertions.h"
#include "support/PackedFrame.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::CropRequest;
using test::PackedFrame;
using test::Sampling;

// One crop is 224 x 224 grey pixels of one byte each, so a slot takes 50176 bytes and slot k
// starts k * 50176 bytes after the front guard.
constexpr size_t kSlot = 224 * 224;
// Must differ from 0, the value the slots start with, so that a stray zero written into a guard
// shows as well.
constexpr uint8_t kGuardByte = 0xA5;
// Bytes of guard on each side of the slots. The hostile-input test also uses it as the length of
// the 0xFF tail behind the frame.
constexpr size_t kGuard = 4096;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Selects the function Convert calls. kDispatch goes through RawDataPreProcess, which picks a
// conversion from the layout; the other three call one conversion directly and so reach arguments
// the dispatch would have refused.
enum class Entry { kDispatch, kBin, kQuad10, kQuad12 };

// Keeps a box and its angles together in the test tables; Convert splits them into the two
// parallel arrays that the conversions take.
struct Face {
  FaceRect rect;
  FaceAngle angle;
};

// The corners are inclusive: (0, 0, 447, 451) covers a 448 x 452 frame. Pitch and yaw are 0, so
// only the box or the roll can decide the outcome.
Face Upright(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t roll = 0) {
  return Face{{left, top, right, bottom}, {roll, 0.0f, 0.0f}};
}

// The grey buffer of one call with guard bytes on both sides, so that a write
// outside the slots shows in any build.
struct Crops {
  int32_t count = 0;
  std::vector<uint8_t> buffer;

  uint8_t* Slots() { return buffer.data() + kGuard; }
  // The index k is not checked. Slot(faces.size()) is already the rear guard, so callers stay
  // below the number of faces they passed.
  const uint8_t* Slot(size_t k) const { return buffer.data() + kGuard + k * kSlot; }
  std::vector<uint8_t> SlotBytes(size_t k) const { return {Slot(k), Slot(k) + kSlot}; }
  // Walks inwards from both ends at once. It relies on Convert having made the buffer at least two
  // guards long, which holds even without faces.
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (buffer[i] != kGuardByte || buffer[buffer.size() - 1 - i] != kGuardByte) return false;
    }
    return true;
  }
};

// Runs one conversion on a fresh buffer and fresh cores. The result owns its buffer, so crops of
// several calls can be compared after their cores are gone.
Crops Convert(Entry entry, const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
              int32_t bayerPattern, const std::vector<Face>& faces) {
  std::vector<FaceRect> rects;
  std::vector<FaceAngle> angles;
  for (const Face& face : faces) {
    rects.push_back(face.rect);
    angles.push_back(face.angle);
  }
  const int32_t faceNum = static_cast<int32_t>(faces.size());
  Crops crops;
  // There is one slot for each face passed, not for each face accepted. The slots a rejected face
  // leaves over stay zero, and the tests check that. The guards are filled afterwards because
  // assign overwrites the whole buffer.
  crops.buffer.assign(2 * kGuard + faces.size() * kSlot, 0);
  std::fill(crops.buffer.begin(), crops.buffer.begin() + kGuard, kGuardByte);
  std::fill(crops.buffer.end() - kGuard, crops.buffer.end(), kGuardByte);
  // No faces: no arrays at all, as a caller without faces may pass.
  const FaceRect* rectArg = faces.empty() ? nullptr : rects.data();
  const FaceAngle* angleArg = faces.empty() ? nullptr : angles.data();
  test::Cores cores;
  switch (entry) {
    case Entry::kDispatch:
      crops.count = cores.RawDataPreProcess(raw, imageW, imageH, rawBit, bayerPattern, faceNum,
                                            rectArg, angleArg, crops.Slots());
      break;
    case Entry::kBin:
      crops.count = BinRawPreProcess(cores.Faces(), raw, imageW, imageH, rawBit, bayerPattern,
                                     faceNum, rectArg, angleArg, crops.Slots());
      break;
    // The quad conversions take no depth argument, so rawBit has no effect for kQuad10 and
    // kQuad12; the depth is fixed by the function chosen.
    case Entry::kQuad10:
      crops.count = QuaRaw10BitPreProcess(cores.Faces(), raw, imageW, imageH, bayerPattern, faceNum,
                                          rectArg, angleArg, crops.Slots());
      break;
    case Entry::kQuad12:
      crops.count = QuaRaw12BitPreProcess(cores.Faces(), raw, imageW, imageH, bayerPattern, faceNum,
                                          rectArg, angleArg, crops.Slots());
      break;
  }
  return crops;
}

// Takes size and depth from the frame itself, so the call cannot disagree with the packing. Tests
// that need such a disagreement use the longer overload.
Crops Convert(const PackedFrame& frame, int32_t bayerPattern, const std::vector<Face>& faces) {
  return Convert(Entry::kDispatch, frame.bytes.data(), frame.width, frame.height, frame.bits,
                 bayerPattern, faces);
}

bool AllBytesAre(const uint8_t* bytes, size_t size, uint8_t value) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

// The log as "P Function: message" lines, [ALGOTIME] lines cut after "cost:"
// since the time varies; the detail lines of the debug-log switch left out.
std::vector<std::string> LogWithoutTimes() {
  std::vector<std::string> lines;
  // Copied by value because the line may be cut below.
  for (std::string line : test::LoggedMessages()) {
    if (line.rfind("I ", 0) == 0 && line.find(": face ") != std::string::npos) continue;
    const size_t cost = line.find(" cost:");
    if (line.find("[ALGOTIME]") != std::string::npos && cost != std::string::npos) {
      // The 6 is the length of " cost:", so the line ends right after the colon, just as
      // AlgoTimeLine builds it.
      line.resize(cost + 6);
    }
    lines.push_back(line);
  }
  return lines;
}

// Builds the timing line as LogWithoutTimes leaves it. The label is right-aligned in 36 columns:
// "__BinRawPreProcess__" has 20 characters and gets 16 spaces in front. A change to the padding in
// the log breaks each comparison that uses this.
std::string AlgoTimeLine(const std::string& name) {
  char label[64];
  std::snprintf(label, sizeof(label), "%36s", ("__" + name + "__").c_str());
  return "I " + name + ": [ALGOTIME] " + label + " cost:";
}

// A frame whose neighbouring pixels, rows and group positions all differ, so
// that reading any other pixel than the rules name changes the crop.
int32_t Pattern(int32_t x, int32_t y, int32_t bits) {
  // The arithmetic is unsigned so that the large products wrap around, which is undefined for
  // signed integers. The same position and depth give the same code in every run.
  uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Keeps the low bits that fit the depth: at 10 bits the mask is 1023, at 12 bits 4095.
  return static_cast<int32_t>(h & ((1u << bits) - 1));
}

const PackedFrame& PatternedFrame(int32_t bits) {
  // Each depth is packed once and then shared by the tests. The returned reference stays valid
  // when the other depth is added later, since inserting into a std::map does not move its
  // elements.
  static std::map<int32_t, PackedFrame> frames;
  auto found = frames.find(bits);
  if (found == frames.end()) {
    found =
        frames
            .emplace(bits, test::Pack(464, 300, bits,
                                      [bits](int32_t x, int32_t y) { return Pattern(x, y, bits); }))
            .first;
  }
  return found->second;
}

Sampling SamplingOf(int32_t bayerPattern) {
  // Only separates the two families and does not validate: pattern 4 would count as Bayer here,
  // though the dispatch refuses it. The callers pass 0 to 3 and 5 to 8.
  return bayerPattern >= 5 ? Sampling::kQuad : Sampling::kBayer;
}

// ---- The test's own frame model ----

TEST(PackedFrameModelTest, PacksGroupsAsTheLayoutDescribes) {
  // Worked out by hand from the layout: high bytes first, low bits gathered at
  // the end of the group (10 bits) or of each half (12 bits).
  const std::vector<int32_t> tenBit = {0x3FF, 0x000, 0x2AA, 0x155};
  // The low bit pairs of the four codes are 11, 00, 10 and 01. With the first pixel in the top
  // bits they make 11001001, the 0xC9 that ends the group.
  const PackedFrame ten = test::Pack(4, 1, 10, [&](int32_t x, int32_t) { return tenBit[x]; });
  EXPECT_EQ(ten.bytes, (std::vector<uint8_t>{0xFF, 0x00, 0xAA, 0x55, 0xC9}));
  const std::vector<int32_t> twelveBit = {0xABC, 0x123, 0xFFF, 0x001};
  // Each half holds two high bytes and then both low nibbles, first pixel on top: 0xABC and 0x123
  // give AB, 12, C3, and 0xFFF and 0x001 give FF, 00, F1.
  const PackedFrame twelve = test::Pack(4, 1, 12, [&](int32_t x, int32_t) { return twelveBit[x]; });
  EXPECT_EQ(twelve.bytes, (std::vector<uint8_t>{0xAB, 0x12, 0xC3, 0xFF, 0x00, 0xF1}));
  for (int32_t x = 0; x < 4; ++x) {
    // Pixel must undo Pack, because the expected crops are only as good as this model of the
    // frame.
    EXPECT_EQ(ten.Pixel(x, 0), tenBit[x]);
    EXPECT_EQ(twelve.Pixel(x, 0), twelveBit[x]);
  }
}

// ---- Uniform frames ----

struct UniformCase {
  int32_t bits;
  int32_t bayerPattern;
  // The raw code that fills the frame; it must fit the depth, so at most 1023 at 10 bits and 4095
  // at 12.
  int32_t level;
  uint8_t grey;
};

class UniformFrameTest : public testing::TestWithParam<UniformCase> {};

// When all pixels hold the same code, it does not matter which of them an output pixel reads. A
// failure here therefore points at unpacking or at the tone curve, while the patterned frames test
// the positions.
TEST_P(UniformFrameTest, GivesOneGreyEverywhere) {
  const UniformCase& c = GetParam();
  const PackedFrame frame = test::Uniform(448, 452, c.bits, c.level);
  const Crops crops = Convert(frame, c.bayerPattern, {Upright(0, 0, 447, 451)});
  ASSERT_EQ(crops.count, 1);
  EXPECT_TRUE(AllBytesAre(crops.Slot(0), kSlot, c.grey))
      << "first byte " << static_cast<int>(*crops.Slot(0));
  EXPECT_TRUE(crops.GuardsIntact());
}

std::vector<UniformCase> UniformCases() {
  std::vector<UniformCase> cases;
  // Codes 512 of 1023 and 2047 of 4095 are both close to half scale and give 186, where a linear
  // scaling of 512 would give 127. The ends of the range must map to exactly 0 and 255.
  const struct {
    int32_t bits;
    int32_t level;
    uint8_t grey;
  } kLevels[] = {{10, 512, 186},  {10, 1, 10},     {10, 1023, 255}, {10, 0, 0},
                 {12, 2047, 186}, {12, 4095, 255}, {12, 0, 0}};
  for (const auto& level : kLevels) {
    // Pattern 4 is left out because the dispatch refuses it. Seven levels with eight patterns make
    // 56 cases.
    for (int32_t pattern : {0, 1, 2, 3, 5, 6, 7, 8}) {
      cases.push_back({level.bits, pattern, level.level, level.grey});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Levels, UniformFrameTest, testing::ValuesIn(UniformCases()),
                         [](const testing::TestParamInfo<UniformCase>& param) {
                           // Test names must be unique within the suite, and depth, pattern and
                           // level together tell all the cases apart.
                           return std::to_string(param.param.bits) + "bit_pattern" +
                                  std::to_string(param.param.bayerPattern) + "_level" +
                                  std::to_string(param.param.level);
                         });

// ---- Patterned frames: which bytes each output pixel reads ----

struct PatternCase {
  int32_t bits;
  int32_t bayerPattern;
  FaceRect box;  // aligned already: even left and top, odd right and bottom
};

class PatternedFrameTest : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternedFrameTest, ReadsTheGroupPixelsAndRowsTheRulesName) {
  const PatternCase& c = GetParam();
  const PackedFrame& frame = PatternedFrame(c.bits);
  const Crops crops =
      Convert(frame, c.bayerPattern, {Upright(c.box.left, c.box.top, c.box.right, c.box.bottom)});
  ASSERT_EQ(crops.count, 1);
  // The expected bytes come from the test-side model, not from the library. The box goes in as it
  // stands, which is why the cases need boxes that alignment would not change.
  const std::vector<uint8_t> expected =
      test::ExpectedCrop(frame, CropRequest{SamplingOf(c.bayerPattern), c.bayerPattern, c.box.left,
                                            c.box.top, c.box.right, c.box.bottom});
  const std::vector<uint8_t> actual = crops.SlotBytes(0);
  // Mismatches are counted instead of asserted one by one, so a wrong rule gives one message
  // rather than up to 50176. The value kSlot in `first` means that none has been found yet; index
  // 500 would be reported as row 2, column 52.
  size_t mismatches = 0;
  size_t first = kSlot;
  for (size_t i = 0; i < kSlot; ++i) {
    if (actual[i] != expected[i]) {
      ++mismatches;
      if (first == kSlot) first = i;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at row " << first / 224 << " column " << first % 224;
}

std::vector<PatternCase> PatternCases() {
  const FaceRect kBoxes[] = {
      {0, 0, 463, 299},     // the whole frame, ending on its last row and group
      {2, 4, 225, 227},     // exactly 224: one output pixel per frame pixel
      {6, 10, 401, 293},    // left 2 past a group of four: quad leftByte truncates
      {100, 50, 459, 299},  // odd scale factors
  };
  std::vector<PatternCase> cases;
  int i = 0;
  for (int32_t bits : {10, 12}) {
    for (int32_t pattern : {0, 1, 2, 3, 5, 6, 7, 8}) {
      // The counter runs on across patterns and depths. Patterns 0 to 3 get boxes 0 to 3, and so
      // do 5 to 8, so Bayer and quad each meet all four boxes at both depths.
      cases.push_back({bits, pattern, kBoxes[i++ % 4]});
    }
  }
  return cases;
}

// The name leaves out the box, which works only while each depth and pattern pair occurs once. A
// second box for a pair would need the box in the name too.
INSTANTIATE_TEST_SUITE_P(Layouts, PatternedFrameTest, testing::ValuesIn(PatternCases()),
                         [](const testing::TestParamInfo<PatternCase>& param) {
                           return std::to_string(param.param.bits) + "bit_pattern" +
                                  std::to_string(param.param.bayerPattern);
                         });

// ---- Face boxes ----

class FaceBoxTest : public testing::Test {
 protected:
  // These tests compare the whole log, so lines left by an earlier test would make them fail.
  void SetUp() override { test::ClearLog(); }
};

// Alignment moves left and top up to an even number and right and bottom down to an odd one: 1 to
// 224 becomes 2 to 223, which is 222 pixels and below the 224 a crop needs.
TEST_F(FaceBoxTest, BoxFromOneTo224LosesAColumnEachSideAndIsRejected) {
  const PackedFrame frame = test::Uniform(448, 452, 10, 512);
  const Crops crops = Convert(frame, 1, {Upright(1, 1, 224, 224)});
  EXPECT_EQ(crops.count, 0);
  EXPECT_TRUE(AllBytesAre(crops.Slot(0), kSlot, 0));
  EXPECT_EQ(LogWithoutTimes(),
            (std::vector<std::string>{
                "W FaceOK: input faceRect is too small!",
                "W BinRawPreProcess: face 0 is not suitable, rectW = 222, rectH = 222, "
                "faceYaw = 0.000000, facePitch = 0.000000",
                AlgoTimeLine("BinRawPreProcess")}));
}

// The smallest box that passes: 0 to 223 is aligned already and exactly 224 pixels each way.
// Together with the test before it this pins both sides of the size limit.
TEST_F(FaceBoxTest, BoxFromZeroTo223Passes) {
  const PackedFrame frame = test::Uniform(448, 452, 10, 512);
  const Crops crops = Convert(frame, 1, {Upright(0, 0, 223, 223)});
  EXPECT_EQ(crops.count, 1);
  EXPECT_TRUE(AllBytesAre(crops.Slot(0), kSlot, 186));
  EXPECT_EQ(LogWithoutTimes(), std::vector<std::string>{AlgoTimeLine("BinRawPreProcess")});
}

TEST_F(FaceBoxTest, BoxesPastTheFrameAreClippedToIt) {
  const PackedFrame& frame = PatternedFrame(12);
  const std::vector<uint8_t> whole =
      Convert(frame, 6, {Upright(0, 0, frame.width - 1, frame.height - 1)}).SlotBytes(0);
  // The boxes go past the edges by one pixel, by many, and by as much as int32 allows. In the last
  // one right - left + 1 would overflow int32 if the size were taken before clipping.
  for (const Face& face : {Upright(-40, -3, 5000, 301), Upright(-1, -1, 464, 300),
                           Upright(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)}) {
    const Crops crops = Convert(frame, 6, {face});
    ASSERT_EQ(crops.count, 1) << face.rect.left;
    EXPECT_EQ(crops.SlotBytes(0), whole) << face.rect.left;
  }
}

// For face 1 the left edge rounds up to 2147483648, which int32 cannot hold, and the right edge is
// clipped to 447. The width is 447 - 2147483648 + 1 = -2147483200, as logged. For face 0 the
// difference falls below the int32 range and is held at its minimum.
TEST_F(FaceBoxTest, BoxesAtTheInt32LimitsAreRejectedWithSaturatedSizes) {
  const PackedFrame frame = test::Uniform(448, 452, 10, 512);
  const Crops crops = Convert(
      frame, 0,
      {Upright(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), Upright(INT32_MAX, 0, INT32_MAX, 451)});
  EXPECT_EQ(crops.count, 0);
  EXPECT_EQ(LogWithoutTimes(),
            (std::vector<std::string>{
                "W FaceOK: input faceRect is too small!",
                "W BinRawPreProcess: face 0 is not suitable, rectW = -2147483648, "
                "rectH = -2147483648, faceYaw = 0.000000, facePitch = 0.000000",
                "W FaceOK: input faceRect is too small!",
                "W BinRawPreProcess: face 1 is not suitable, rectW = -2147483200, rectH = 452, "
                "faceYaw = 0.000000, facePitch = 0.000000",
                AlgoTimeLine("BinRawPreProcess")}));
}

TEST_F(FaceBoxTest, RejectedFaceTakesNoSlot) {
  // Left half at level 512 (grey 186), right half at level 1 (grey 10).
  const PackedFrame frame =
      test::Pack(448, 224, 10, [](int32_t x, int32_t) { return x < 224 ? 512 : 1; });
  Face turned = Upright(0, 0, 447, 223);
  // Only the yaw rules this face out, since its 448 x 224 box is large enough. The log prints
  // 40.009998 because that is the float nearest to 40.01.
  turned.angle.faceYaw = 40.01f;
  const Crops crops =
      Convert(frame, 2, {turned, Upright(0, 0, 223, 223), Upright(224, 0, 447, 223)});
  // Accepted faces are packed without gaps: faces 1 and 2 land in slots 0 and 1, told apart by
  // their grey, and slot 2 stays untouched. A caller cannot use the face's index as its slot
  // number.
  EXPECT_EQ(crops.count, 2);
  EXPECT_TRUE(AllBytesAre(crops.Slot(0), kSlot, 186));
  EXPECT_TRUE(AllBytesAre(crops.Slot(1), kSlot, 10));
  EXPECT_TRUE(AllBytesAre(crops.Slot(2), kSlot, 0));
  EXPECT_TRUE(crops.GuardsIntact());
  EXPECT_EQ(LogWithoutTimes(),
            (std::vector<std::string>{
                "W FaceOK: input face yawAngle or pitchAngle is not suitable!",
                "W BinRawPreProcess: face 0 is not suitable, rectW = 448, rectH = 224, "
                "faceYaw = 40.009998, facePitch = 0.000000",
                AlgoTimeLine("BinRawPreProcess")}));
}

TEST_F(FaceBoxTest, NoFacesGiveNoCropsAfterTheTimingLine) {
  const PackedFrame frame = test::Uniform(448, 452, 12, 4095);
  for (Entry entry : {Entry::kBin, Entry::kQuad10, Entry::kQuad12}) {
    // Depth 12 and pattern 5 go to all three entries although they do not suit each of them. The
    // box and angle pointers are null and the buffer has no slots, only guards.
    EXPECT_EQ(Convert(entry, frame.bytes.data(), 448, 452, 12, 5, {}).count, 0);
  }
  EXPECT_EQ(LogWithoutTimes(), (std::vector<std::string>{AlgoTimeLine("BinRawPreProcess"),
                                                         AlgoTimeLine("QuaRaw10BitPreProcess"),
                                                         AlgoTimeLine("QuaRaw12BitPreProcess")}));
}

// ---- Rotation by the first face's roll ----

class RotationTest : public testing::TestWithParam<int32_t> {};

// Where output row r, column c of a turned crop comes from in the upright one.
uint8_t Turned(const std::vector<uint8_t>& upright, int32_t roll, int32_t r, int32_t c) {
  int32_t row = r;
  int32_t column = c;
  // Maps an output position back to its source. For roll 1, output (0, 0) reads row 223, column 0:
  // the bottom-left corner moves to the top left. For roll 3 it reads row 0, column 223. Roll 0
  // matches no case and keeps the position.
  switch (roll) {
    case 1:
      row = 223 - c, column = r;
      break;  // a quarter turn clockwise
    case 2:
      row = 223 - r, column = 223 - c;
      break;  // half a turn
    case 3:
      row = c, column = 223 - r;
      break;  // a quarter turn counter-clockwise
  }
  return upright[static_cast<size_t>(row * 224 + column)];
}

// Checks the turn against the upright model crop, so sampling and rotation are tested together.
// Both faces must follow the first one's roll.
TEST_P(RotationTest, FirstFacesRollTurnsEveryFace) {
  const int32_t roll = GetParam();
  const int32_t bayerPattern = 7;
  const PackedFrame& frame = PatternedFrame(10);
  const FaceRect boxes[] = {{0, 0, 463, 299}, {100, 50, 459, 299}};
  // The second face's own roll differs and must be ignored.
  const Crops crops =
      Convert(frame, bayerPattern,
              {Upright(0, 0, 463, 299, roll), Upright(100, 50, 459, 299, (roll + 1) % 4)});
  ASSERT_EQ(crops.count, 2);
  for (size_t k = 0; k < 2; ++k) {
    const std::vector<uint8_t> upright =
        test::ExpectedCrop(frame, CropRequest{Sampling::kQuad, bayerPattern, boxes[k].left,
                                              boxes[k].top, boxes[k].right, boxes[k].bottom});
    size_t mismatches = 0;
    for (int32_t r = 0; r < 224; ++r) {
      for (int32_t c = 0; c < 224; ++c) {
        // Adds 1 for each byte that differs, since the comparison is evaluated before the
        // addition.
        mismatches += crops.Slot(k)[r * 224 + c] != Turned(upright, roll, r, c);
      }
    }
    EXPECT_EQ(mismatches, 0u) << "face " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Rolls, RotationTest, testing::Values(0, 1, 2, 3));

// ---- Dispatch by layout ----

struct DispatchCase {
  int32_t bayerPattern;
  int32_t rawBit;
  int32_t count;
  const char* conversion;  // nullptr: none runs
  bool error;
};

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

// Three things show which path ran: the count, the grey value and the complete log. A call that
// converts nothing must also leave the slot at zero.
TEST_P(DispatchTest, ChoosesTheConversionByLayout) {
  const DispatchCase& c = GetParam();
  // A uniform frame of the depth the call names: a conversion of the wrong
  // depth would not give 186.
  const PackedFrame frame =
      test::Uniform(448, 452, c.rawBit == 12 ? 12 : 10, c.rawBit == 12 ? 2047 : 512);
  test::ClearLog();
  const Crops crops = Convert(Entry::kDispatch, frame.bytes.data(), 448, 452, c.rawBit,
                              c.bayerPattern, {Upright(0, 0, 447, 451)});
  EXPECT_EQ(crops.count, c.count);
  EXPECT_TRUE(AllBytesAre(crops.Slot(0), kSlot, c.count == 1 ? 186 : 0));
  std::vector<std::string> expected;
  // A refused layout logs the error and no timing line, while a quad layout of an unsupported
  // depth logs nothing at all. Comparing the whole list keeps these two apart.
  if (c.error) {
    expected.push_back(
        "E RawDataPreProcess: FrameSelectHandle::RawDataPreProcess param incorrect!");
  }
  if (c.conversion != nullptr) expected.push_back(AlgoTimeLine(c.conversion));
  EXPECT_EQ(LogWithoutTimes(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DispatchTest,
    testing::Values(DispatchCase{0, 10, 1, "BinRawPreProcess", false},
                    DispatchCase{1, 12, 1, "BinRawPreProcess", false},
                    DispatchCase{2, 10, 1, "BinRawPreProcess", false},
                    DispatchCase{3, 12, 1, "BinRawPreProcess", false},
                    DispatchCase{5, 10, 1, "QuaRaw10BitPreProcess", false},
                    DispatchCase{8, 10, 1, "QuaRaw10BitPreProcess", false},
                    DispatchCase{6, 12, 1, "QuaRaw12BitPreProcess", false},
                    DispatchCase{7, 12, 1, "QuaRaw12BitPreProcess", false},
                    // Quad-Bayer of another depth: nothing, silently.
                    DispatchCase{6, 11, 0, nullptr, false}, DispatchCase{5, 8, 0, nullptr, false},
                    DispatchCase{8, 16, 0, nullptr, false},
                    // Bayer of a depth without a packing: the conversion runs, makes nothing.
                    DispatchCase{1, 11, 0, "BinRawPreProcess", false},
                    DispatchCase{0, 8, 0, "BinRawPreProcess", false},
                    DispatchCase{4, 10, 0, nullptr, true}, DispatchCase{9, 12, 0, nullptr, true},
                    DispatchCase{-1, 10, 0, nullptr, true},
                    DispatchCase{INT32_MIN, 10, 0, nullptr, true},
                    DispatchCase{INT32_MAX, 12, 0, nullptr, true}));

// ---- Inputs that must never reach outside the frame or the grey buffer ----

struct HostileCase {
  const char* label;
  Entry entry;
  int32_t imageW;
  int32_t imageH;
  int32_t frameBits;  // packing of the frame buffer that is allocated
  int32_t rawBit;     // what the call says
  int32_t bayerPattern;
  std::vector<Face> faces;
  // The number of faces that must be accepted, not the number passed: of the three boxes in
  // BoxesAtLimits only the one that clips to the whole frame counts.
  int32_t count;
};

// The frame is all zero and followed by bytes of 0xFF: a read past its
// imageH x stride bytes turns some grey above 0 in any build, and a read
// further out is caught by the address sanitizer.
TEST(HostileInputTest, ReadsStayInsideTheFrameAndWritesInsideTheSlots) {
  // The table covers rows that end inside a group, odd heights, sizes of zero or less, boxes at
  // the int32 limits and arguments outside their range. NaN needs its own case because every
  // ordered comparison with it is false, so a check written as "angle > limit" would let it
  // through.
  const HostileCase kCases[] = {
      // Heights of 2 over a multiple of 4 put the last row into the last row
      // pair: a group that ran past the end of a row would leave the frame.
      {"Width4001TenBitRightEdge",
       Entry::kDispatch,
       4001,
       302,
       10,
       10,
       2,
       {Upright(3700, 0, 4000, 301), Upright(0, 0, 5000, 400)},
       2},
      {"Width4001TwelveBitQuad",
       Entry::kDispatch,
       4001,
       302,
       12,
       12,
       5,
       {Upright(3700, 0, 4001, 301)},
       1},
      {"Width4002TenBitQuad",
       Entry::kDispatch,
       4002,
       230,
       10,
       10,
       8,
       {Upright(3000, 0, 4002, 230)},
       1},
      {"Height449BottomRows",
       Entry::kDispatch,
       450,
       449,
       10,
       10,
       0,
       {Upright(200, 200, 500, 500)},
       1},
      {"Height449TwelveBit", Entry::kDispatch, 452, 449, 12, 12, 3, {Upright(0, 0, 451, 449)}, 1},
      {"OddSizes225", Entry::kDispatch, 225, 225, 12, 12, 7, {Upright(0, 0, 225, 225)}, 1},
      {"OddSizes225Bayer",
       Entry::kDispatch,
       225,
       225,
       10,
       10,
       1,
       {Upright(-5, -5, INT32_MAX, INT32_MAX)},
       1},
      {"OneByOne",
       Entry::kDispatch,
       1,
       1,
       10,
       10,
       0,
       {Upright(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)},
       0},
      {"NarrowerThanAGroup", Entry::kDispatch, 3, 300, 12, 12, 6, {Upright(0, 0, 300, 300)}, 0},
      {"ZeroSize", Entry::kDispatch, 0, 0, 10, 10, 1, {Upright(0, 0, 500, 500)}, 0},
      {"NegativeSize", Entry::kBin, -448, -452, 10, 10, 1, {Upright(0, 0, 500, 500)}, 0},
      {"HugeWidthOneRow",
       Entry::kDispatch,
       1 << 20,
       1,
       10,
       10,
       1,
       {Upright(0, 0, INT32_MAX, INT32_MAX)},
       0},
      {"BoxesAtLimits",
       Entry::kDispatch,
       448,
       452,
       12,
       12,
       2,
       {Upright(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX),
        Upright(INT32_MIN, INT32_MIN, INT32_MIN + 300, INT32_MIN + 300),
        Upright(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)},
       1},
      {"AnglesNaNAndInfinite",
       Entry::kDispatch,
       448,
       452,
       10,
       10,
       0,
       {Face{{0, 0, 447, 451}, {0, kNaN, 0.0f}},
        Face{{0, 0, 447, 451}, {0, 0.0f, std::numeric_limits<float>::infinity()}}},
       0},
      // Direct calls that the entry point would have refused.
      {"RollFour", Entry::kQuad10, 448, 452, 10, 10, 5, {Upright(0, 0, 447, 451, 4)}, 0},
      {"RollNegative", Entry::kBin, 448, 452, 10, 10, 0, {Upright(0, 0, 447, 451, -1)}, 0},
      {"RollMinimal", Entry::kQuad12, 448, 452, 12, 12, 5, {Upright(0, 0, 447, 451, INT32_MIN)}, 0},
      {"BinPatternFour", Entry::kBin, 448, 452, 10, 10, 4, {Upright(0, 0, 447, 451)}, 0},
      {"BinPatternNegative", Entry::kBin, 448, 452, 10, 10, -1, {Upright(0, 0, 447, 451)}, 0},
      {"QuadPatternNine", Entry::kQuad10, 448, 452, 10, 10, 9, {Upright(0, 0, 447, 451)}, 0},
      {"BinDepthEight", Entry::kBin, 448, 452, 10, 8, 0, {Upright(0, 0, 447, 451)}, 0},
      {"BinDepthHuge", Entry::kBin, 448, 452, 10, INT32_MAX, 0, {Upright(0, 0, 447, 451)}, 0},
      {"BinDepthNegative", Entry::kBin, 448, 452, 10, -12, 0, {Upright(0, 0, 447, 451)}, 0},
  };
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.label);
    // The row length is rounded down to whole bytes: 4001 pixels at 10 bits are 5001 bytes, which
    // is 1000 groups of 5 and one byte over. Sizes of zero or less count as an empty frame, so no
    // negative length reaches the vector.
    const int64_t stride =
        c.imageW > 0 && c.imageH > 0 ? static_cast<int64_t>(c.imageW) * c.frameBits / 8 : 0;
    const size_t frameBytes = static_cast<size_t>(stride * (c.imageH > 0 ? c.imageH : 0));
    // The tail keeps raw.data() non-null even for an empty frame, so those cases are refused for
    // their size and not for a null pointer.
    std::vector<uint8_t> raw(frameBytes + kGuard, 0);
    std::fill(raw.begin() + static_cast<std::ptrdiff_t>(frameBytes), raw.end(), 0xFF);
    const Crops crops =
        Convert(c.entry, raw.data(), c.imageW, c.imageH, c.rawBit, c.bayerPattern, c.faces);
    EXPECT_EQ(crops.count, c.count);
    EXPECT_TRUE(crops.GuardsIntact());
    // Checks all slots in one go. Accepted faces read code 0, which maps to grey 0, and the slots
    // of rejected faces were never written, so any other value means a read from the 0xFF tail or
    // a wrong write.
    EXPECT_TRUE(AllBytesAre(crops.Slot(0), c.faces.size() * kSlot, 0));
  }
}

// Each call has exactly one null pointer, in turn the frame, the boxes, the angles and the grey
// buffer. The other arguments describe a face that would be accepted, so a count of 0 can only
// come from that pointer.
TEST(HostileInputTest, NullBuffersWithFacesMakeNoCrops) {
  test::Cores cores;
  const PackedFrame frame = test::Uniform(448, 452, 10, 512);
  const FaceRect rect{0, 0, 447, 451};
  const FaceAngle angle{0, 0.0f, 0.0f};
  std::vector<uint8_t> grey(kSlot, 0);
  EXPECT_EQ(
      BinRawPreProcess(cores.Faces(), nullptr, 448, 452, 10, 0, 1, &rect, &angle, grey.data()), 0);
  EXPECT_EQ(QuaRaw10BitPreProcess(cores.Faces(), frame.bytes.data(), 448, 452, 5, 1, nullptr,
                                  &angle, grey.data()),
            0);
  EXPECT_EQ(QuaRaw12BitPreProcess(cores.Faces(), frame.bytes.data(), 448, 452, 5, 1, &rect, nullptr,
                                  grey.data()),
            0);
  EXPECT_EQ(cores.RawDataPreProcess(frame.bytes.data(), 448, 452, 10, 1, 1, &rect, &angle, nullptr),
            0);
  EXPECT_TRUE(AllBytesAre(grey.data(), kSlot, 0));
}

// ---- With the debug-log and systrace switches on (a run of its own) ----

TEST(DebugSwitchesOnTest, DetailLineDescribesEachAcceptedFace) {
  FINDSHARP_REQUIRE_SWITCH(debuglogEnable, true);
  const PackedFrame frame = test::Uniform(464, 300, 10, 512);
  // The first box is clipped to bottom 299 and aligned to 2..449 by 4..299, which is 448 x 296.
  // The scale factors are then 448 / 224 = 2 and 296 / 224 = 1.321429. The second box is only 101
  // pixels wide and is rejected.
  const std::vector<Face> faces = {Face{{1, 3, 450, 300}, {1, -12.5f, 7.25f}},
                                   Face{{0, 0, 100, 100}, {0, 0.0f, 0.0f}}};
  test::ClearLog();
  const Crops crops = Convert(frame, 7, faces);
  EXPECT_EQ(crops.count, 1);
  // The detail line must be the first one logged, ahead of the second face's warnings and the
  // timing line. It shows the box both as passed and after clipping and alignment.
  EXPECT_EQ(test::LoggedMessages().front(),
            "I QuaRaw10BitPreProcess: face 0, faceRect.left = 1, faceRect.right = 450, "
            "faceRect.top = 3, faceRect.bottom = 300,rectCrop.left = 2, rectCrop.right = 449, "
            "rectCrop.top = 4, rectCrop.bottom = 299, bayerPattern = 7,rectW = 448, "
            "rectH = 296, facW = 2.000000, facH = 1.321429, faceRoll = 1, "
            "facePitch = -12.500000, faceYaw = 7.250000");
  // The rejected face gets no detail line.
  size_t details = 0;
  // Reads the raw messages because LogWithoutTimes drops exactly these lines. The priority check
  // keeps the rejected face's warning out of the count.
  for (const std::string& line : test::LoggedMessages()) {
    details += line.find(": face ") != std::string::npos && line.rfind("I ", 0) == 0;
  }
  EXPECT_EQ(details, 1u);
}

TEST(DebugSwitchesOnTest, EachConversionIsOneTraceSection) {
  FINDSHARP_REQUIRE_SWITCH(systraceEnable, true);
  const PackedFrame frame = test::Uniform(448, 452, 12, 2047);
  // The events expected for each layout. The last two run no conversion, so not even an empty
  // section may appear.
  const struct {
    int32_t rawBit;
    int32_t bayerPattern;
    std::vector<std::string> events;
  } kCases[] = {
      {12, 0, {"B __BinRawPreProcess__", "E"}},
      {10, 5, {"B __QuaRaw10BitPreProcess__", "E"}},
      {12, 5, {"B __QuaRaw12BitPreProcess__", "E"}},
      {11, 5, {}},
      {12, 4, {}},
  };
  for (const auto& c : kCases) {
    // Cleared for each case, since the events of the case before would otherwise be compared
    // again.
    test::ClearTrace();
    // One face is accepted and one is too small. The section must span the whole call, with one
    // begin and one end, however many faces there are and whether or not they are accepted.
    Convert(Entry::kDispatch, frame.bytes.data(), 448, 452, c.rawBit, c.bayerPattern,
            {Upright(0, 0, 447, 451), Upright(0, 0, 10, 10)});
    EXPECT_EQ(test::TraceEvents(), c.events) << c.rawBit << " " << c.bayerPattern;
  }
}

}  // namespace
}  // namespace findsharp
