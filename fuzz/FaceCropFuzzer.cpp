// SPDX-License-Identifier: Apache-2.0
// The face crops: eye-open calls on one handle with a working blink detector
// (tests/support/FakeDetector.cpp), each with a frame size, bit depth and
// pattern, a RAW buffer sized exactly to the frame, face boxes and angles
// drawn from the input. Besides the checks of every pass call, the detector
// must be handed exactly the faces that pass the screening (aligned box at
// least 224 x 224, yaw and pitch within their limits), all of its crop bytes
// must be readable, and the frame's open-eye count must be the detector's.
//
// With the dump switch on (FINDSHARP_FUZZ_DUMPS=1) the input also plants an
// entry at each dump name of a call (an older dump, links to a file, to
// nothing and to a directory, a directory, a FIFO): a link is never
// followed, a planted entry that is not a regular file stays as it was, a
// written dump has mode 0600 and exactly the frame's bytes, and no
// temporary file is left behind.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <findsharpframe/findsharpframe.h>

#include "diag/DebugSwitches.h"
#include "diag/DumpFile.h"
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
  gHandle = new FrameSelectHandle(FINDSHARP_FUZZ_DETECTOR);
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

// ---- What stands at the dump names ----

constexpr char kVictimText[] = "victim";
constexpr char kOlderText[] = "older";

bool gDumps = false;
std::string gDumpDir;  // kDumpDirectory
std::string gOutside;  // the links' targets, beside it

std::string FileText(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[64];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < 64) {
      text.append(buffer, n);
    }
    std::fclose(file);
  }
  return text;
}

void WriteText(const std::string& path, const char* text, mode_t mode) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fputs(text, file) < 0 || std::fclose(file) != 0) {
    Fail("cannot write %s: %s", path.c_str(), std::strerror(errno));
  }
  ::chmod(path.c_str(), mode);
}

void PrepareDumpFolders() {
  gDumps = GetDebugSwitches().dumpfileEnable;
  if (!gDumps) return;
  gDumpDir = kDumpDirectory;
  gOutside = gDumpDir.substr(0, gDumpDir.size() - 1) + ".outside/";
  for (const std::string& dir : {gDumpDir, gOutside, gOutside + "victimdir/"}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      Fail("cannot make %s: %s", dir.c_str(), std::strerror(errno));
    }
  }
  WriteText(gOutside + "victim", kVictimText, 0644);
}

void RemoveEntry(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(path.c_str());
}

void Plant(DumpPlant plant, const std::string& path) {
  RemoveEntry(path);
  int rc = 0;
  switch (plant) {
    case DumpPlant::kNothing:
      break;
    case DumpPlant::kOlderDump:
      WriteText(path, kOlderText, 0644);
      break;
    case DumpPlant::kLinkToFile:
      rc = ::symlink((gOutside + "victim").c_str(), path.c_str());
      break;
    case DumpPlant::kDanglingLink:
      rc = ::symlink((gOutside + "created").c_str(), path.c_str());
      break;
    case DumpPlant::kLinkToDirectory:
      rc = ::symlink((gOutside + "victimdir").c_str(), path.c_str());
      break;
    case DumpPlant::kDirectory:
      rc = ::mkdir(path.c_str(), 0700);
      break;
    case DumpPlant::kFifo:
      rc = ::mkfifo(path.c_str(), 0600);
      break;
  }
  if (rc != 0) Fail("cannot plant at %s: %s", path.c_str(), std::strerror(errno));
}

// After the call: the entry at `path` is what was planted, or a dump of
// `dumpBytes` bytes written by the library where a dump may replace it.
void CheckPlant(DumpPlant plant, const std::string& path, int64_t dumpBytes) {
  struct stat info;
  const bool exists = ::lstat(path.c_str(), &info) == 0;
  const bool mayBeDump = plant == DumpPlant::kNothing || plant == DumpPlant::kOlderDump;
  if (mayBeDump) {
    if (!exists) {
      if (plant == DumpPlant::kOlderDump) Fail("the older dump %s is gone", path.c_str());
      return;
    }
    if (!S_ISREG(info.st_mode)) Fail("%s is no regular file after the call", path.c_str());
    const bool older = plant == DumpPlant::kOlderDump && (info.st_mode & 07777) == 0644 &&
                       FileText(path) == kOlderText;
    if (!older && ((info.st_mode & 07777) != 0600 || info.st_size != dumpBytes)) {
      Fail("the dump %s has mode %o and %lld bytes; expected 0600 and %lld", path.c_str(),
           static_cast<unsigned>(info.st_mode & 07777), static_cast<long long>(info.st_size),
           static_cast<long long>(dumpBytes));
    }
    return;
  }
  if (!exists) Fail("the planted entry %s is gone", path.c_str());
  const bool link = plant == DumpPlant::kLinkToFile || plant == DumpPlant::kDanglingLink ||
                    plant == DumpPlant::kLinkToDirectory;
  const bool same =
      link ? S_ISLNK(info.st_mode)
           : (plant == DumpPlant::kDirectory ? S_ISDIR(info.st_mode) : S_ISFIFO(info.st_mode));
  if (!same) Fail("the planted entry %s was replaced", path.c_str());
}

// The links' targets are untouched, and no temporary file stays behind.
void CheckFolders() {
  struct stat info;
  if (FileText(gOutside + "victim") != kVictimText ||
      ::stat((gOutside + "victim").c_str(), &info) != 0 || (info.st_mode & 07777) != 0644) {
    Fail("a dump wrote through a link to %svictim", gOutside.c_str());
  }
  if (::lstat((gOutside + "created").c_str(), &info) == 0) {
    Fail("a dump created the target of a dangling link");
  }
  for (const std::string& dir : {gOutside + "victimdir", gDumpDir}) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) Fail("cannot read %s", dir.c_str());
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (dir != gDumpDir || name[0] == '.') {
        ::closedir(folder);
        Fail("%s/%s should not exist", dir.c_str(), name.c_str());
      }
    }
    ::closedir(folder);
  }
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

  // The dump names of this call: the frame's position in the burst.
  const std::string rawDump =
      gDumpDir + "inputRaw" + std::to_string(gHandle->Burst().FrameCount()) + ".raw";
  const std::string greyDump =
      gDumpDir + "faceRectCrop_" + std::to_string(gHandle->Burst().FrameCount()) + ".gray";
  if (gDumps) {
    Plant(crop.rawPlant, rawDump);
    Plant(crop.greyPlant, greyDump);
  }

  const test::LastProcess before = gDetector->State().last;
  RunPassCall(gHandle, call);
  const test::LastProcess after = gDetector->State().last;

  if (gDumps) {
    const int64_t rawBytes = static_cast<int64_t>(crop.imageW) * crop.faces.rawBit / 8 *
                             static_cast<int64_t>(crop.imageH);
    const int64_t greyBytes = static_cast<int64_t>(std::max(crop.faces.faceNum, 0)) * 224 * 224;
    CheckPlant(crop.rawPlant, rawDump, rawBytes);
    CheckPlant(crop.greyPlant, greyDump, greyBytes);
    CheckFolders();
    RemoveEntry(rawDump);
    RemoveEntry(greyDump);
  }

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
    if (gHandle->Burst().EyeOpenCount() != count) {
      Fail("the frame counts %d open eyes, the detector found %d", gHandle->Burst().EyeOpenCount(),
           count);
    }
  }
}

}  // namespace
}  // namespace findsharp::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  findsharp::fuzz::StartLibraryWithDiagnostics();
  findsharp::fuzz::MakeHandle();
  findsharp::fuzz::PrepareDumpFolders();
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
