// SPDX-License-Identifier: Apache-2.0
#include "EyeOpenBurst.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "eyeopen/FaceScreening.h"
#include "eyeopen/RawToGrey.h"
#include "support/PackedFrame.h"

namespace findsharp::test {
namespace {

constexpr int64_t kFrameTimeUs = 100000;
constexpr int32_t kExposureUs = 10000;
constexpr float kReadoutUs = 30000.0f;
// Samples from well before the first row's exposure to after the last row.
constexpr uint64_t kFirstSampleUs = 60000;
// 61 samples at this step run from 60000 us to 180000 us.
constexpr uint64_t kSampleStepUs = 2000;
constexpr int kGyroSamples = 61;

void* UnusedMalloc(size_t) { return nullptr; }
void UnusedFree(void*) {}
void UnusedGetIbuf() {}
FindSharpAllocator gAllocator = {UnusedMalloc, nullptr, UnusedFree, UnusedGetIbuf};

}  // namespace

TuningFile::TuningFile(int32_t rankMode) : mFolder("eyeopen_tuning") {
  TuningEntry entry;
  entry.deviceType = 1.0f;
  entry.frontFlag = 0.0f;
  entry.cameraID = 2.0f;
  entry.gainX = kTunedGainX;
  entry.gainY = kTunedGainY;
  entry.oisOffset = kTunedOisOffset;
  entry.gyroOffset = kTunedGyroOffset;
  entry.focal = kTunedFocal;
  entry.cell = kTunedBand;
  entry.device = "sensor";
  std::string xml = TuningXml({{0, entry.Text()}}, "1.25");
  if (rankMode != 0) {
    const std::string close = "</lamda>";
    xml.insert(xml.find(close) + close.size(),
               "\n    <rankMode>" + std::to_string(rankMode) + "</rankMode>");
  }
  mPath = mFolder.Write("tuning.xml", xml);
}

BurstFrame::BurstFrame(int32_t frameNo, float gyroRate, uint32_t seed, int32_t bits, int32_t width,
                       int32_t height)
    : records(width, height),
      info(records.image),
      gyro(records.gyro),
      ois(records.ois),
      gyroInfo(records.gyroInfo),
      oisInfo(records.oisInfo),
      rawBit(bits) {
  // Equal shutter lags: the ranking then goes by open eyes and sharpness. A
  // steady turn: the blur grows with the rate.
  records.Number(frameNo)
      .Timing(kFrameTimeUs, kExposureUs, kReadoutUs)
      .Camera(1.0f, 0.0f, 2.0f, "sensor_gyro")
      .Lag(kRequest, 0)
      .SteadyTurn(kFirstSampleUs, kSampleStepUs, kGyroSamples, gyroRate, gyroRate * 0.5f, 0.0f);
  ois = {{kFirstSampleUs, 1.0f, 2.0f, 3.0f}, {kFirstSampleUs + 100000, 1.0f, 2.0f, 3.0f}};
  records.Ois();

  faces[0] = {40, 40, 300, 300};
  faces[1] = {330, 120, 620, 420};
  for (int i = 2; i < 10; ++i) {
    faces[i] = {1000 + i, 2000 + i, 3000 + i, 4000 + i};  // beyond faceNum: copied, not read
  }
  for (FaceAngle& angle : angles) angle = {0, 0.0f, 0.0f};

  raw.resize(static_cast<size_t>(height) * static_cast<size_t>(width) * bits / 8);
  std::mt19937 random(seed);
  for (uint8_t& byte : raw) byte = static_cast<uint8_t>(random());

  out.pFindSharpAlgoInfo = &algoInfo;
}

void MoveToRequest(BurstFrame& frame, uint64_t request) {
  frame.info.mApkCaptureTime = request;
  frame.info.mSensorTimesTamp = request;
}

int Submit(void* handle, const TuningFile& tuning, BurstFrame& frame, int framesNum) {
  return FindsharpframeProcessWithEyeOpen(
      handle, tuning.Path(), &frame.info, &frame.gyroInfo, &frame.oisInfo, framesNum, frame.faceNum,
      frame.faces, frame.angles, 0, frame.raw.data(), frame.rawBit, frame.bayerPattern, &frame.out);
}

std::vector<uint8_t> ExpectedCrops(const BurstFrame& frame) {
  std::vector<uint8_t> grey(static_cast<size_t>(frame.faceNum) * kGreySlotBytes, 0);
  RawDataPreProcess(FaceLimits{}, frame.raw.data(), frame.info.imageW, frame.info.imageH,
                    frame.rawBit, frame.bayerPattern, frame.faceNum, frame.faces, frame.angles,
                    grey.data());
  return grey;
}

std::vector<uint8_t> IndependentCrops(const BurstFrame& frame) {
  const int32_t width = frame.info.imageW;
  const int32_t height = frame.info.imageH;
  // The EXPECT checks only record a failure and carry on, because the ASSERT forms cannot be used
  // in a function that returns a value.
  EXPECT_EQ(width % 4, 0);
  EXPECT_TRUE(frame.bayerPattern >= 0 && frame.bayerPattern <= 3);
  PackedFrame packed;
  packed.width = width;
  packed.height = height;
  packed.bits = frame.rawBit;
  // Four 10-bit pixels fill exactly 5 bytes, so a width that is a multiple of 4 gives a whole-byte
  // stride, 800 for 640 pixels.
  packed.stride = static_cast<int64_t>(width) * frame.rawBit / 8;
  packed.bytes = frame.raw;
  std::vector<uint8_t> grey(static_cast<size_t>(frame.faceNum) * kGreySlotBytes, 0);
  size_t accepted = 0;
  for (int32_t i = 0; i < frame.faceNum; ++i) {
    const FaceRect& face = frame.faces[i];
    const FaceAngle& angle = frame.angles[i];
    EXPECT_EQ(frame.angles[0].faceRoll, 0);
    // Left and top up to even, right and bottom down to odd inside the frame.
    const int64_t left = (std::max<int64_t>(face.left, 0) + 1) / 2 * 2;
    const int64_t top = (std::max<int64_t>(face.top, 0) + 1) / 2 * 2;
    int64_t right = std::min<int64_t>(face.right, width);
    int64_t bottom = std::min<int64_t>(face.bottom, height);
    // Both edges are inclusive. A right edge of 300 becomes 299, and one clamped to a width of 640
    // becomes 639, the last column.
    if (right % 2 == 0) --right;
    if (bottom % 2 == 0) --bottom;
    const bool bigEnough = right - left + 1 >= 224 && bottom - top + 1 >= 224;
    const bool facing = angle.faceYaw >= -40.0f && angle.faceYaw <= 40.0f &&
                        angle.facePitch >= -30.0f && angle.facePitch <= 30.0f;
    if (!bigEnough || !facing) continue;
    const std::vector<uint8_t> crop =
        ExpectedCrop(packed, {Sampling::kBayer, frame.bayerPattern, left, top, right, bottom});
    // The slot index counts accepted faces, not i, so a rejected face leaves no gap and the unused
    // slots at the end stay zero.
    std::copy(crop.begin(), crop.end(),
              grey.begin() + static_cast<ptrdiff_t>(accepted * kGreySlotBytes));
    ++accepted;
  }
  return grey;
}

void HandleRelease::operator()(FrameSelectHandle* handle) const {
  // Deinit takes the address of a void pointer, so it gets a local copy.
  void* variable = handle;
  FindsharpframeDeinit(&variable);
}

HandlePtr MakeHandle(const char* detectorPath) {
  // Owned from the start: a set-up step that throws releases the handle.
  HandlePtr handle(detectorPath != nullptr ? new FrameSelectHandle(detectorPath)
                                           : new FrameSelectHandle());
  FindshrpeframeInitParams params{};
  params.pAllocator = &gAllocator;
  handle->Init(detectorPath != nullptr ? &params : nullptr);
  return handle;
}

}  // namespace findsharp::test
