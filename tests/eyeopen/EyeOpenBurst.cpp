#include "EyeOpenBurst.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "support/CLocale.h"
namespace findsharp::test {
namespace {

constexpr int64_t kFrameTimeUs = 100000;
constexpr int32_t kExposureUs = 10000;
constexpr float kReadoutUs = 30000.0f;
// Samples from well before the first row's exposure to after the last row.
constexpr uint64_t kFirstSampleUs = 60000;
constexpr uint64_t kSampleStepUs = 2000;
constexpr int kGyroSamples = 61;

void* UnusedMalloc(size_t) { return nullptr; }
void UnusedFree(void*) {}
void UnusedGetIbuf() {}
FindSharpAllocator gAllocator = {UnusedMalloc, nullptr, UnusedFree, UnusedGetIbuf};

}  // namespace

TuningFile::TuningFile() {
  std::string pattern = testing::TempDir() + "eyeopen_tuning_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  mDir = pattern;
  mPath = mDir + "/tuning.xml";
  char entry[160];
  CLocaleScope cLocale;  // a tuning file's numbers have a decimal point
  std::snprintf(entry, sizeof(entry), "1 0 2 %g %g %g %g %g %d 0 sensor unused",
                static_cast<double>(kTunedGainX), static_cast<double>(kTunedGainY),
                static_cast<double>(kTunedOisOffset), static_cast<double>(kTunedGyroOffset),
                static_cast<double>(kTunedFocal), kTunedBand);
  std::ofstream(mPath) << "<Config>\n"
                       << "  <Full_of_view_Params><param0>" << entry
                       << "</param0></Full_of_view_Params>\n"
                       << "  <QP_XML_BestFrame_PARAMS><lamda>1.25</lamda>"
                       << "</QP_XML_BestFrame_PARAMS>\n"
                       << "</Config>\n";
}

TuningFile::~TuningFile() {
  if (mDir.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(mDir, error);
}

BurstFrame::BurstFrame(int32_t frameNo, float gyroRate, uint32_t seed, int32_t bits, int32_t width,
                       int32_t height)
    : rawBit(bits) {
  info.frameNo = frameNo;
  info.frameTimeUs = kFrameTimeUs;
  info.exposureTimeUs = kExposureUs;
  info.readoutTimeUs = kReadoutUs;
  info.imageW = width;
  info.imageH = height;
  info.cameraID = 2.0f;
  info.deviceType = 1.0f;
  info.frontFlag = 0.0f;
  // Equal shutter lags: the ranking then goes by open eyes and sharpness.
  info.mSensorTimesTamp = 5000000000ull;
  info.mApkCaptureTime = 5000000000ull;

  // A steady turn: the blur grows with the rate.
  for (int i = 0; i < kGyroSamples; ++i) {
    gyro.push_back({kFirstSampleUs + kSampleStepUs * static_cast<uint64_t>(i), gyroRate,
                    gyroRate * 0.5f, 0.0f});
  }
  gyroInfo.deviceName = "sensor_gyro";
  gyroInfo.data = gyro.data();
  gyroInfo.num = static_cast<int32_t>(gyro.size());
  ois = {{kFirstSampleUs, 1.0f, 2.0f, 3.0f}, {kFirstSampleUs + 100000, 1.0f, 2.0f, 3.0f}};
  oisInfo.data = ois.data();
  oisInfo.num = static_cast<int32_t>(ois.size());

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

int Submit(void* handle, const TuningFile& tuning, BurstFrame& frame, int framesNum) {
  return FindsharpframeProcessWithEyeOpen(
      handle, tuning.Path(), &frame.info, &frame.gyroInfo, &frame.oisInfo, framesNum, frame.faceNum,
      frame.faces, frame.angles, 0, frame.raw.data(), frame.rawBit, frame.bayerPattern, &frame.out);
}

std::vector<uint8_t> ExpectedCrops(const BurstFrame& frame) {
  FrameSelectHandle reference;
  std::vector<uint8_t> grey(static_cast<size_t>(frame.faceNum) * kGreySlotBytes, 0);
  reference.RawDataPreProcess(frame.raw.data(), frame.info.imageW, frame.info.imageH, frame.rawBit,
                              frame.bayerPattern, frame.faceNum, frame.faces, frame.angles,
                              grey.data());
  return grey;
}

void HandleRelease::operator()(FrameSelectHandle* handle) const {
  void* variable = handle;
  FindsharpframeDeinit(&variable);
}

HandlePtr MakeHandle(const char* detectorPath) {
  // Owned from the start: a set-up step that throws releases the handle.
  HandlePtr handle(new FrameSelectHandle());
  FindshrpeframeInitParams params{};
  params.pAllocator = &gAllocator;
  if (detectorPath != nullptr) handle->mLibPath = detectorPath;
  handle->Init(detectorPath != nullptr ? &params : nullptr);
  return handle;
}

}  // namespace findsharp::test
