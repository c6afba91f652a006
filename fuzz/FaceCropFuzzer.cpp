// The face crops: eye-open calls on one handle with a working blink detector
// (tests/support/FakeDetector.cpp), each with a frame size, bit depth and
// pattern, a RAW buffer sized exactly to the frame, face boxes and angles
// drawn from the input. Besides the checks of every pass call, the detector
// must be handed exactly the faces that pass the screening (aligned box at
// least 224 x 224, yaw and pitch within their limits), all of its crop bytes
// must be readable, and the frame's open-eye count must be the detector's.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <findsharpframe/findsharpframe.h>

#include "handle/FrameSelectHandle.h"
#include "inputs/FaceCropInput.h"
#include "support/FakeDetector.h"
#include "support/FuzzInput.h"
#include "support/FuzzSupport.h"
#include "support/LibraryDiagnostics.h"
#include "support/PassRunner.h"

namespace findsharp::fuzz {
namespace {

FrameSelectHandle* gHandle = nullptr;
test::FakeDetector* gDetector = nullptr;

void* NotCalled(size_t) { return nullptr; }
void NotCalledEither(void*) {}
void NotCalledAtAll() {}

// Made the way FindsharpframeInit makes a handle, but bound to the fuzz
// detector instead of the device's.
void MakeHandle() {
  static FindSharpAllocator allocator{&NotCalled, &NotCalledAtAll, &NotCalledEither,
                                      &NotCalledAtAll};
  FindshrpeframeInitParams params{};
  params.pAllocator = &allocator;
  gHandle = new FrameSelectHandle();
  gHandle->Detection().SetLibraryPath(FINDSHARP_FUZZ_DETECTOR);
  gHandle->Init(&params);
  EndOfCall("Init");
  if (!gHandle->Detection().Ready()) {
    Fail("the fuzz detector did not initialise");
  }
  gDetector = new test::FakeDetector(FINDSHARP_FUZZ_DETECTOR);
  if (!gDetector->Attached()) {
    Fail("the fuzz detector is not loaded: %s", dlerror());
  }
}

// Gyro samples that pass the input check, 500 Hz around the frame.
std::vector<SensorSample> SteadyHand(int64_t frameTimeUs) {
  std::vector<SensorSample> samples;
  for (int k = 0; k < 56; ++k) {
    SensorSample sample{};
    sample.timestampUs = static_cast<uint64_t>(frameTimeUs - 50000 + 2000 * k);
    sample.x = static_cast<float>(k % 7 - 3) / 4096.0f + 1.0f / 8192.0f;
    sample.y = static_cast<float>(k % 5 - 2) / 4096.0f;
    sample.z = 1.0f / 4096.0f;
    samples.push_back(sample);
  }
  return samples;
}

bool WithinLimits(float angle, float limit) { return angle >= -limit && angle <= limit; }

// Faces the screening accepts: the box aligned to the colour cell and clipped
// to the frame, at least 224 x 224, yaw within 40 and pitch within 30 degrees.
int32_t ScreenedFaces(const CropCall& call) {
  const FaceInput& f = call.faces;
  const bool bayer = f.bayerPattern >= 0 && f.bayerPattern <= 3;
  const bool quad =
      f.bayerPattern >= 5 && f.bayerPattern <= 8 && (f.rawBit == 10 || f.rawBit == 12);
  if (!bayer && !quad) {
    return 0;
  }
  int32_t accepted = 0;
  for (int32_t i = 0; i < f.faceNum && i < static_cast<int32_t>(f.angles.size()); ++i) {
    const FaceRect& r = f.rects[i];
    const int64_t left = (std::max<int64_t>(r.left, 0) + 1) & ~int64_t{1};
    const int64_t top = (std::max<int64_t>(r.top, 0) + 1) & ~int64_t{1};
    const int64_t right = ((std::min<int64_t>(r.right, call.imageW) + 1) & ~int64_t{1}) - 1;
    const int64_t bottom = ((std::min<int64_t>(r.bottom, call.imageH) + 1) & ~int64_t{1}) - 1;
    if (right - left + 1 >= 224 && bottom - top + 1 >= 224 &&
        WithinLimits(f.angles[i].faceYaw, 40.0f) && WithinLimits(f.angles[i].facePitch, 30.0f)) {
      ++accepted;
    }
  }
  return accepted;
}

// Whether the entry point and the motion steps let the call get to the crops
// (the target's motion records use the default grid cell of 160 pixels).
bool ReachesCrops(const CropCall& call) {
  const FaceInput& f = call.faces;
  return f.faceNum >= 1 && f.faceNum <= 5 && f.bayerPattern <= 8 && f.bayerPattern != 4 &&
         (f.rawBit == 10 || f.rawBit == 12) && !f.angles.empty() &&
         static_cast<uint32_t>(f.angles[0].faceRoll) <= 3u && call.framesNum >= 2 &&
         call.framesNum <= 10 && call.imageW >= 160 && call.imageH >= 160;
}

void RunCropCall(const CropCall& crop) {
  PassCall call;
  call.kind = PassKind::kEyeOpen;
  call.tuning = 0;
  call.framesNum = crop.framesNum;
  call.image.frameNo = crop.frameNo;
  call.image.frameTimeUs = 5000000000LL;
  call.image.exposureTimeUs = 20000;
  call.image.readoutTimeUs = 25000.0f;
  call.image.imageW = crop.imageW;
  call.image.imageH = crop.imageH;
  call.image.deviceType = 99.0f;  // no tuning entry: the default calibration
  call.image.mSensorTimesTamp = 5000000000000ULL;
  call.image.mApkCaptureTime = 4999990000000ULL;
  call.deviceName.present = true;
  call.deviceName.text = "fuzzcam";
  call.gyro.samples = SteadyHand(call.image.frameTimeUs);
  call.faces = crop.faces;

  const test::LastProcess before = gDetector->State().last;
  RunPassCall(gHandle, call);
  const test::LastProcess after = gDetector->State().last;

  const bool called = after.processCalls != before.processCalls;
  const int32_t expected = ScreenedFaces(crop);
  Note("crops: %d x %d, %d faces, %d bits, pattern %d: expected %d, detector %s %d", crop.imageW,
       crop.imageH, crop.faces.faceNum, crop.faces.rawBit, crop.faces.bayerPattern, expected,
       called ? "saw" : "not called,", called ? after.cropCount : 0);
  if (called && (after.cropCount != expected || after.frameNo != crop.frameNo)) {
    Fail("the detector got %d crops of frame %lld; the screening passes %d faces of frame %d",
         after.cropCount, static_cast<long long>(after.frameNo), expected, crop.frameNo);
  }
  if (!called && expected >= 1 && ReachesCrops(crop)) {
    Fail("%d faces passed the screening but the detector was not called", expected);
  }
  // While the burst is still being collected the frame's count stays in the
  // handle: the detector's open eyes, or none when it failed.
  if (called && gHandle->Burst().FrameCount() != 0) {
    const int32_t count = after.result == 0 ? after.openEyes : 0;
    if (gHandle->Burst().eyeOpenNum != count) {
      Fail("the frame counts %d open eyes, the detector found %d", gHandle->Burst().eyeOpenNum,
           count);
    }
  }
}

}  // namespace
}  // namespace findsharp::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  findsharp::fuzz::StartLibraryWithDiagnostics();
  findsharp::fuzz::MakeHandle();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace findsharp::fuzz;
  FuzzReader io(data, size);
  FaceCropInput input;
  TransferFaceCropInput(io, input);
  for (const CropCall& call : input.calls) {
    RunCropCall(call);
  }
  return 0;
}
