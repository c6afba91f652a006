// SPDX-License-Identifier: Apache-2.0
// A long life of one handle: bursts of 2 to 10 frames mixed with every kind of
// bad call a camera service can make (a burst size that changes from call to
// call, refused records, frames that fail validation, tuning files that cannot
// be loaded, scoring that fails, second-pass and eye-open calls in between).
// The handle's records of the burst in progress must stay below a full burst,
// the heap it holds must stop growing once every kind of call has been seen,
// and at the end it must choose the same frame as a new handle does.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>
#include <gtest/gtest.h>

#include "handle/FrameSelectHandle.h"
#include "recording/RecordingLog.h"
#include "recording/RecordingTrace.h"
#include "support/AllocationHook.h"

namespace findsharp {
namespace {

constexpr int kDefaultBursts = 100000;
// Records of the burst in progress never reach a full burst of 10, and the
// storage of ten records is what the list may keep.
constexpr size_t kMaxRecordCapacity = 16;

int Bursts() {
  const char* value = std::getenv("FINDSHARP_SOAK_BURSTS");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : kDefaultBursts;
}

int64_t PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One tuning file that matches the soak's cameras, one that cannot be parsed
// and a path without a file.
class TuningFiles {
 public:
  TuningFiles() {
    std::string pattern = testing::TempDir() + "soak_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no scratch folder";
    }
    dir_ = pattern + "/";
    good_ = dir_ + "tuning.xml";
    malformed_ = dir_ + "malformed.xml";
    missing_ = dir_ + "missing.xml";
    std::ofstream(good()) << "<Config><Full_of_view_Params>\n"
                             "<param0>0 0 0 0.3 -0.4 -1320 -161 1296 160 0 imx766 wide</param0>\n"
                             "<param1>2 0 3 0.3 -0.4 -1320 -161 1296 160 3 broken x</param1>\n"
                             "</Full_of_view_Params>\n"
                             "<QP_XML_BestFrame_PARAMS><lamda>1.25</lamda>"
                             "</QP_XML_BestFrame_PARAMS></Config>\n";
    std::ofstream(malformed()) << "<Config><Full_of_view_Params><param0>0 0 0";
  }
  ~TuningFiles() {
    std::remove(good().c_str());
    std::remove(malformed().c_str());
    rmdir(dir_.c_str());
  }
  const std::string& good() const { return good_; }
  const std::string& malformed() const { return malformed_; }
  const std::string& missing() const { return missing_; }

 private:
  std::string dir_;
  std::string good_;
  std::string malformed_;
  std::string missing_;
};

// A frame's records, owned here; every call gets fresh copies of the samples
// because scoring rewrites them.
struct Frame {
  ImageInfo image{};
  std::vector<SensorSample> gyro;
  std::vector<SensorSample> ois;
  std::string deviceName = "imx766";
  GyroInfo gyroInfo{};
  OisInfo oisInfo{};

  void Bind() {
    gyroInfo.deviceName = deviceName.c_str();
    gyroInfo.data = gyro.data();
    gyroInfo.num = static_cast<int32_t>(gyro.size());
    oisInfo.data = ois.data();
    oisInfo.num = static_cast<int32_t>(ois.size());
  }
};

// A 640 x 480 frame of the rear camera with 500 Hz gyro samples around it;
// shake scales the hand's motion, so a smaller shake gives a sharper frame.
Frame GoodFrame(int32_t frameNo, int position, float shake, std::mt19937& random) {
  Frame frame;
  ImageInfo& image = frame.image;
  image.frameNo = frameNo;
  image.frameTimeUs = 2000000000LL + position * 33333LL;
  image.exposureTimeUs = 10000;
  image.readoutTimeUs = 10000.0f;
  image.imageW = 640;
  image.imageH = 480;
  image.mSensorTimesTamp = static_cast<uint64_t>(image.frameTimeUs) * 1000u;
  image.mApkCaptureTime = 2000000000ULL * 1000u;
  std::uniform_real_distribution<float> jitter(0.5f, 1.5f);
  for (int k = 0; k < 30; ++k) {
    SensorSample sample{};
    sample.timestampUs = static_cast<uint64_t>(image.frameTimeUs - 20000 + 2000 * k);
    sample.x = shake * jitter(random) * static_cast<float>(k % 5 - 2 == 0 ? 1 : k % 5 - 2);
    sample.y = shake * jitter(random);
    sample.z = 0.001f;
    frame.gyro.push_back(sample);
  }
  return frame;
}

int FirstPass(void* handle, const std::string& path, Frame frame, int framesNum) {
  frame.Bind();
  FindSharpAlgoInfo algo{};
  return FindsharpframeProcess(handle, path.c_str(), &frame.image, &frame.gyroInfo, &frame.oisInfo,
                               framesNum, &algo);
}

struct SoakFigures {
  int calls = 0;
  int choices = 0;
  size_t maxRecordCapacity = 0;
  int64_t liveAfterWarmUp = 0;
  int64_t liveAtHalf = 0;
  int64_t liveAtEnd = 0;
  int64_t maxLiveAfterWarmUp = 0;
};

// One burst of mixed calls, ending with the handle between bursts.
void MixedBurst(void* handle, const TuningFiles& tuning, std::mt19937& random, int32_t& frameNo,
                SoakFigures& figures) {
  std::uniform_int_distribution<int> sizes(2, 10);
  std::uniform_int_distribution<int> kinds(0, 99);
  std::uniform_real_distribution<float> shakes(0.01f, 0.6f);
  const int framesNum = sizes(random);
  auto& frameSelect = *static_cast<FrameSelectHandle*>(handle);
  for (int position = 0; position < framesNum + 2; ++position) {
    Frame frame = GoodFrame(frameNo++, position, shakes(random), random);
    const int kind = kinds(random);
    int result = 0;
    if (kind < 60) {
      result = FirstPass(handle, tuning.good(), frame, framesNum);
    } else if (kind < 66) {  // the burst's size changes from one call to the next
      result = FirstPass(handle, tuning.good(), frame, sizes(random));
    } else if (kind < 70) {  // refused at the entry point
      result = FirstPass(handle, tuning.good(), frame, 1);
    } else if (kind < 74) {  // fails the input check: a still gyro
      for (SensorSample& sample : frame.gyro) {
        sample.x = sample.y = sample.z = 0.0f;
      }
      result = FirstPass(handle, tuning.good(), frame, framesNum);
    } else if (kind < 78) {  // no gyro record at all
      frame.Bind();
      result = FindsharpframeProcess(handle, tuning.good().c_str(), &frame.image, nullptr,
                                     &frame.oisInfo, framesNum, nullptr);
    } else if (kind < 82) {  // a tuning file that cannot be loaded
      result = FirstPass(handle, kind % 2 == 0 ? tuning.missing() : tuning.malformed(), frame,
                         framesNum);
    } else if (kind < 85) {  // scoring fails: the camera's entry has OIS mode 3
      frame.image.deviceType = 2.0f;
      frame.image.cameraID = 3.0f;
      frame.deviceName = "broken";
      result = FirstPass(handle, tuning.good(), frame, framesNum);
    } else if (kind < 92) {  // a second-pass call in between
      frame.Bind();
      FindSharpProcessInput input{tuning.good().c_str(), &frame.image, &frame.gyroInfo,
                                  &frame.oisInfo};
      FindSharpProcessOutput output{};
      FindSharpProcessParam param{&input, kind % 2 == 0 ? &output : nullptr};
      result = FindsharpframeProcessSencond(handle, &param);
    } else {  // an eye-open call; the handle has no detector
      frame.image.imageW = 160;
      frame.image.imageH = 160;
      frame.Bind();
      std::vector<uint8_t> raw(160 * 10 / 8 * 160, 0x40);
      FaceRect rects[10] = {{0, 0, 159, 159}};
      FaceAngle angle{};
      FindSharpAlgoInfo algo{};
      FindSharpAlgoInfoWithEyeOpen out{};
      out.pFindSharpAlgoInfo = &algo;
      result = FindsharpframeProcessWithEyeOpen(handle, tuning.good().c_str(), &frame.image,
                                                &frame.gyroInfo, &frame.oisInfo, framesNum, 1,
                                                rects, &angle, 0, raw.data(), 10, 0, &out);
    }
    ++figures.calls;
    if (result != 0 && result != 255) {
      ++figures.choices;
    }
    ASSERT_EQ(frameSelect.Burst().Records().size(),
              static_cast<size_t>(frameSelect.Burst().FrameCount()));
    ASSERT_LT(frameSelect.Burst().FrameCount(), 10);
    figures.maxRecordCapacity =
        std::max(figures.maxRecordCapacity, frameSelect.Burst().Records().capacity());
    test::ClearLog();
    test::ClearTrace();
  }
}

// Ends a burst left half-way: a frame that completes it or overruns it.
void FinishBurst(void* handle, const TuningFiles& tuning, std::mt19937& random, int32_t& frameNo) {
  auto& frameSelect = *static_cast<FrameSelectHandle*>(handle);
  for (int attempt = 0; attempt < 3 && frameSelect.Burst().FrameCount() != 0; ++attempt) {
    FirstPass(handle, tuning.good(), GoodFrame(frameNo++, 0, 0.01f, random), 2);
  }
  ASSERT_EQ(frameSelect.Burst().FrameCount(), 0);
  test::ClearLog();
}

// The same three frames on both handles. The middle one is sharp; the others
// blur by more than 3 pixels and more than the tolerance allows, so the
// middle one is chosen although its shutter lag is not the smallest.
int ChooseFrom(void* handle, const TuningFiles& tuning) {
  std::mt19937 random(7);
  int result = 0;
  const float shakes[] = {1.0f, 0.05f, 0.8f};
  for (int position = 0; position < 3; ++position) {
    result = FirstPass(handle, tuning.good(),
                       GoodFrame(9000 + position, position, shakes[position], random), 3);
  }
  test::ClearLog();
  return result;
}

TEST(SoakTest, OneHandleStaysBoundedAndRightThroughManyBursts) {
  TuningFiles tuning;
  void* handle = nullptr;
  ASSERT_EQ(FindsharpframeInit(&handle, nullptr, 0), 1);
  const int bursts = Bursts();
  const int warmUp = std::max(1, bursts / 10);
  std::mt19937 random(20261222);
  int32_t frameNo = 0;
  SoakFigures figures;
  for (int burst = 0; burst < bursts; ++burst) {
    MixedBurst(handle, tuning, random, frameNo, figures);
    if (HasFatalFailure()) {
      break;
    }
    // Between bursts the frame numbers start again, as a camera service's do.
    frameNo %= 100000;
    const int64_t live = test::LiveHeapBytes();
    if (burst + 1 == warmUp) {
      figures.liveAfterWarmUp = live;
    }
    if (burst + 1 > warmUp) {
      figures.maxLiveAfterWarmUp = std::max(figures.maxLiveAfterWarmUp, live);
    }
    if (burst + 1 == bursts / 2) {
      figures.liveAtHalf = live;
    }
  }
  figures.liveAtEnd = test::LiveHeapBytes();
  FinishBurst(handle, tuning, random, frameNo);

  std::printf(
      "%d bursts, %d calls, %d choices; records kept at most %zu; heap held after warm-up %lld "
      "bytes, at half %lld, at the end %lld, at most %lld; peak RSS %lld KiB\n",
      bursts, figures.calls, figures.choices, figures.maxRecordCapacity,
      static_cast<long long>(figures.liveAfterWarmUp), static_cast<long long>(figures.liveAtHalf),
      static_cast<long long>(figures.liveAtEnd), static_cast<long long>(figures.maxLiveAfterWarmUp),
      static_cast<long long>(PeakRssKiB()));
  EXPECT_GT(figures.choices, bursts / 4);
  EXPECT_LE(figures.maxRecordCapacity, kMaxRecordCapacity);
  // Once every kind of call has been made the heap held stays where it was:
  // nothing grows with the number of bursts.
  EXPECT_LE(figures.liveAtEnd - figures.liveAtHalf, 4096);
  EXPECT_LE(figures.maxLiveAfterWarmUp - figures.liveAfterWarmUp, 64 * 1024);

  void* fresh = nullptr;
  ASSERT_EQ(FindsharpframeInit(&fresh, nullptr, 0), 1);
  const int expected = ChooseFrom(fresh, tuning);
  EXPECT_EQ(expected, 9001);  // the sharpest frame
  EXPECT_EQ(ChooseFrom(handle, tuning), expected);
  EXPECT_EQ(FindsharpframeDeinit(&fresh), 1);
  EXPECT_EQ(FindsharpframeDeinit(&handle), 1);
}

}  // namespace
}  // namespace findsharp
