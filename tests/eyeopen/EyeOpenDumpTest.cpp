// SPDX-License-Identifier: Apache-2.0
// The eye-open pass's dumps: each frame's RAW input and its grey crops, named
// by the frame's position in the burst. Runs with the dump switch on.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "EyeOpenBurst.h"
#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
#include "recording/RecordingLog.h"
#include "support/FakeDetector.h"
#include "support/Switches.h"

namespace findsharp {
namespace {

using test::BurstFrame;
using Bytes = std::vector<uint8_t>;

std::string DumpPath(const std::string& name) { return std::string(kDumpDirectory) + name; }

// False for any stat failure, not just for a missing file.
bool Exists(const std::string& name) {
  struct stat info;
  return ::stat(DumpPath(name).c_str(), &info) == 0;
}

// A missing file reads as empty bytes rather than throwing, so comparing it with a frame's RAW
// data or crops fails as it should.
Bytes Contents(const std::string& name) {
  std::ifstream in(DumpPath(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names this pass writes, for the frame positions the tests use.
const char* const kPassDumps[] = {"inputRaw0.raw", "inputRaw1.raw", "faceRectCrop_0.gray",
                                  "faceRectCrop_1.gray"};

class EyeOpenDumpTest : public testing::Test {
 protected:
  void SetUp() override {
    FINDSHARP_REQUIRE_SWITCH(bypass, false);
    FINDSHARP_REQUIRE_SWITCH(dumpfileEnable, true);
    ASSERT_TRUE(fake_.Attached());
    fake_.Reset();
    std::error_code error;
    std::filesystem::create_directories(kDumpDirectory, error);
    ASSERT_FALSE(error) << kDumpDirectory << ": " << error.message();
    // Dumps left by an earlier test would satisfy the existence and content checks. A file that is
    // not there is no error here, so the result is ignored.
    for (const char* name : kPassDumps) std::filesystem::remove(DumpPath(name), error);
    test::ClearLog();
  }

  test::TuningFile tuning_;
  test::FakeDetector fake_{FINDSHARP_FAKE_DETECTOR};
};

TEST_F(EyeOpenDumpTest, EachFrameDumpsItsRawInputAndCropsUnderItsBurstPosition) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame first(1, test::kSharpRate, 11);
  BurstFrame second(2, test::kSharpRate, 12, 12);  // 12 bits: a larger RAW dump
  BurstFrame nextBurst(3, test::kSharpRate, 13);

  // 255 because the burst of two is still one frame short; the second frame completes it and must
  // return something else.
  EXPECT_EQ(test::Submit(handle.get(), tuning_, first, 2), 255);
  EXPECT_TRUE(Contents("inputRaw0.raw") == first.raw);
  EXPECT_EQ(Contents("faceRectCrop_0.gray").size(), 2 * test::kGreySlotBytes);
  EXPECT_TRUE(Contents("faceRectCrop_0.gray") == test::IndependentCrops(first));
  EXPECT_FALSE(Exists("inputRaw1.raw"));

  EXPECT_NE(test::Submit(handle.get(), tuning_, second, 2), 255);
  // 640 x 12 x 480 / 8 is 460800 bytes, against 384000 for the 10-bit first frame, so the dump
  // size has to follow each frame's own bit depth.
  EXPECT_EQ(Contents("inputRaw1.raw").size(),
            static_cast<size_t>(test::kFrameW) * 12 * test::kFrameH / 8);
  EXPECT_TRUE(Contents("inputRaw1.raw") == second.raw);
  EXPECT_TRUE(Contents("faceRectCrop_1.gray") == test::IndependentCrops(second));

  // The burst is complete: the next frame counts from 0 again.
  EXPECT_EQ(test::Submit(handle.get(), tuning_, nextBurst, 2), 255);
  // Seeds 11 and 13 give different RAW bytes, so a file left over from the first frame cannot pass
  // as this one's.
  EXPECT_TRUE(Contents("inputRaw0.raw") == nextBurst.raw);
  EXPECT_TRUE(Contents("faceRectCrop_0.gray") == test::IndependentCrops(nextBurst));
}

// A frame of another capture request starts its burst before it dumps.
TEST_F(EyeOpenDumpTest, TheFirstFrameOfANewRequestDumpsAsTheBurstsFirst) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame unfinished(1, test::kSharpRate, 11);
  BurstFrame nextRequest(2, test::kSharpRate, 12);
  test::MoveToRequest(nextRequest, test::kRequest + 900000000);

  EXPECT_EQ(test::Submit(handle.get(), tuning_, unfinished, 3), 255);
  EXPECT_EQ(test::Submit(handle.get(), tuning_, nextRequest, 3), 255);
  EXPECT_TRUE(Contents("inputRaw0.raw") == nextRequest.raw);
  EXPECT_TRUE(Contents("faceRectCrop_0.gray") == test::IndependentCrops(nextRequest));
  EXPECT_FALSE(Exists("inputRaw1.raw"));
  EXPECT_EQ(handle->Burst().FrameCount(), 1);
}

TEST_F(EyeOpenDumpTest, AFrameWithoutAcceptableFacesStillDumpsAndSkipsTheDetector) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame frame(1, test::kSharpRate, 11);
  frame.faceNum = 3;
  // Once aligned, the box spans 100 to 199, which is 100 pixels a side against the required 224.
  frame.faces[2] = {100, 100, 200, 200};  // too small
  frame.angles[0].facePitch = 31.0f;      // turned away
  frame.angles[1].faceYaw = -41.0f;

  EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);
  EXPECT_TRUE(Contents("inputRaw0.raw") == frame.raw);
  // All three faces are rejected, yet the dump keeps one zeroed slot per submitted face: 3 x 50176
  // bytes.
  EXPECT_TRUE(Contents("faceRectCrop_0.gray") == Bytes(3 * test::kGreySlotBytes, 0));
  EXPECT_TRUE(fake_.State().processes.empty());
  // The frame still enters the burst, with 0 open eyes, though the detector was never run for it.
  ASSERT_EQ(handle->Burst().Records().size(), 1u);
  EXPECT_EQ(handle->Burst().Records()[0].faceEyeOpen, 0);
}

// The crop buffer is the handle's, and the earlier frame's crops must not
// show through in a frame that makes none.
TEST_F(EyeOpenDumpTest, AFrameWithoutCropsAfterOneWithCropsDumpsZeros) {
  test::HandlePtr handle = test::MakeHandle(FINDSHARP_FAKE_DETECTOR);
  BurstFrame cropped(1, test::kSharpRate, 11);
  cropped.faceNum = 3;
  cropped.faces[2] = cropped.faces[1];
  BurstFrame turnedAway(2, test::kSharpRate, 12);
  turnedAway.angles[0].faceYaw = 50.0f;
  turnedAway.angles[1].faceYaw = 50.0f;

  EXPECT_EQ(test::Submit(handle.get(), tuning_, cropped, 3), 255);
  ASSERT_FALSE(Contents("faceRectCrop_0.gray") == Bytes(3 * test::kGreySlotBytes, 0));
  EXPECT_EQ(test::Submit(handle.get(), tuning_, turnedAway, 3), 255);
  EXPECT_TRUE(Contents("faceRectCrop_1.gray") == Bytes(2 * test::kGreySlotBytes, 0));
  EXPECT_EQ(fake_.State().processes.size(), 1u);
}

// Covers two ways to end up without a detector: a handle given no init parameters, and a detector
// library whose initialisation fails. The frame is recorded in both. SetUp clears the dump files
// only once, which is enough because neither round may write any.
TEST_F(EyeOpenDumpTest, WithoutADetectorThePassDumpsNothing) {
  for (const char* library : {static_cast<const char*>(nullptr),
                              static_cast<const char*>(FINDSHARP_FAKE_DETECTOR_INIT_FAILS)}) {
    SCOPED_TRACE(library != nullptr ? library : "no init parameters");
    test::HandlePtr handle = test::MakeHandle(library);
    BurstFrame frame(1, test::kSharpRate, 11);

    EXPECT_EQ(test::Submit(handle.get(), tuning_, frame, 2), 255);
    EXPECT_EQ(handle->Burst().Records().size(), 1u);
    for (const char* name : kPassDumps) EXPECT_FALSE(Exists(name)) << name;
  }
}

}  // namespace
}  // namespace findsharp
