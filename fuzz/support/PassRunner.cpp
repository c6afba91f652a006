// SPDX-License-Identifier: Apache-2.0
#include "support/PassRunner.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "handle/FrameSelectHandle.h"
#include "support/FuzzSupport.h"
#include "support/LibraryDiagnostics.h"
#include "support/TuningSet.h"

namespace findsharp::fuzz {
namespace {

// Turns one drawn call into library arguments, runs the matching pass and aborts through Fail when
// an expectation is broken. RunPassCall copies the records to the heap, snapshots the burst, then
// calls one of three entry points with output storage prefilled with a canary byte. Afterwards the
// result is compared with the snapshot, and the canary shows which output bytes were written. The
// handle carries its burst from call to call, so the snapshot has to be taken before the entry
// point runs.
constexpr uint8_t kCanary = 0xA5;
// Records of the burst in progress: below a full burst of 10 frames, and the
// storage that ten records took.
constexpr int32_t kMaxPendingFrames = 9;
constexpr size_t kMaxRecordCapacity = 16;

// A sample array allocated to exactly its samples, and the record around it.
struct SampleRecord {
  // The pointer borrows from data, so this object must outlive the library call. In dataMode 2 the
  // pointer is null while num still comes from the stream, which gives a count without an array.
  explicit SampleRecord(const SampleStream& stream)
      : data(new SensorSample[stream.samples.size()]), present(stream.present) {
    std::copy(stream.samples.begin(), stream.samples.end(), data.get());
    pointer = stream.dataMode == 2 ? nullptr : data.get();
    num = stream.Num();
  }
  std::unique_ptr<SensorSample[]> data;
  SensorSample* pointer;
  int32_t num;
  bool present;
};

template <typename T>
std::unique_ptr<T, void (*)(T*)> Canaried(size_t bytes) {
  // Raw storage of exactly `bytes`, so that any write past the caller's part
  // is caught; filled with the canary.
  auto* storage = static_cast<T*>(::operator new(bytes));
  // No constructor runs on this storage, so a field still holding the canary was not written, or
  // was written with that same value.
  std::memset(static_cast<void*>(storage), kCanary, bytes);
  return {storage, [](T* p) { ::operator delete(static_cast<void*>(p)); }};
}

bool AllCanary(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return std::all_of(p, p + count, [](uint8_t b) { return b == kCanary; });
}

struct BurstState {
  int32_t frame;
  std::vector<int32_t> frameNos;
};

// Copies the frame numbers out of the handle, so the snapshot stays valid when the pass adds or
// drops records.
BurstState StateOf(const FrameSelectHandle& handle) {
  BurstState state{handle.Burst().FrameCount(), {}};
  for (const FrameInfo& info : handle.Burst().Records()) {
    state.frameNos.push_back(info.frameNo);
  }
  return state;
}

void CheckUnchanged(const FrameSelectHandle& handle, const BurstState& before, const char* what) {
  const BurstState after = StateOf(handle);
  if (after.frame != before.frame || after.frameNos != before.frameNos) {
    Fail("%s changed the burst in progress", what);
  }
}

// The counter must equal the number of records, and capacity is checked besides size because a
// vector keeps its storage when it is emptied.
void CheckBurstBounded(const FrameSelectHandle& handle, const char* pass) {
  if (handle.Burst().FrameCount() < 0 || handle.Burst().FrameCount() > kMaxPendingFrames ||
      handle.Burst().Records().size() != static_cast<size_t>(handle.Burst().FrameCount()) ||
      handle.Burst().Records().capacity() > kMaxRecordCapacity) {
    Fail("%s left mFrame %d with %zu records (room for %zu)", pass, handle.Burst().FrameCount(),
         handle.Burst().Records().size(), handle.Burst().Records().capacity());
  }
}

// A chosen frame must be one that the burst recorded.
void CheckChoice(int result, const BurstState& before, const ImageInfo& image, const char* pass) {
  // These two results name no frame, so there is nothing to look up.
  if (result == 0 || result == kNoFrame) {
    return;
  }
  // The snapshot predates the call, so the frame just passed in is missing from it and is compared
  // separately.
  const bool known =
      result == image.frameNo ||
      std::find(before.frameNos.begin(), before.frameNos.end(), result) != before.frameNos.end();
  if (!known) {
    Fail("%s chose frame %d, which no recorded frame has", pass, result);
  }
}

void FillRaw(uint8_t* raw, uint64_t bytes, const FaceInput& faces) {
  switch (faces.fill % 4) {
    case 0:
      std::memset(raw, 0, bytes);
      break;
    case 1:
      std::memset(raw, 0xFF, bytes);
      break;
    case 2:
      // The pattern is laid down lowest byte first, and the bound on bytes covers buffers shorter
      // than four.
      for (uint64_t i = 0; i < bytes && i < 4; ++i) {
        raw[i] = static_cast<uint8_t>(faces.pattern >> (8 * i));
      }
      // Each round copies what is already filled, doubling it, and source and target never overlap
      // because count is at most done. For 10 bytes the rounds add 4 and then 2 after the first 4.
      for (uint64_t done = 4; done < bytes;) {
        const uint64_t count = std::min(done, bytes - done);
        std::memcpy(raw + done, raw, count);
        done += count;
      }
      break;
    default: {
      // Noise in a block of 4099 bytes (a length that does not divide any row
      // evenly), repeated over the frame.
      uint32_t state = faces.pattern | 1u;
      const uint64_t block = bytes < 4099 ? bytes : 4099;
      for (uint64_t i = 0; i < block; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        raw[i] = static_cast<uint8_t>(state);
      }
      // For 10000 bytes the noise fills 4099, then the copies add 4099 and 1802. With no bytes at
      // all, block is 0 and the loop does not start.
      for (uint64_t done = block; done < bytes;) {
        const uint64_t count = std::min(done, bytes - done);
        std::memcpy(raw + done, raw, count);
        done += count;
      }
      break;
    }
  }
}

}  // namespace

uint64_t RawBytes(const ImageInfo& image, int32_t rawBit) {
  if (image.imageW <= 0 || image.imageH <= 0 || rawBit <= 0) {
    return 0;
  }
  // The division is done per row, so leftover bits are dropped in each one: 5 pixels of 10 bits
  // make 6 bytes, and 4 such rows make 24, not the 25 that dividing the total would give. Widening
  // before the multiplication avoids 32-bit overflow.
  return static_cast<uint64_t>(image.imageW) * static_cast<uint64_t>(rawBit) / 8u *
         static_cast<uint64_t>(image.imageH);
}

// The handle must point to a FrameSelectHandle, since it is cast without a check.
void RunPassCall(void* handle, const PassCall& call) {
  auto& frameSelect = *static_cast<FrameSelectHandle*>(handle);
  const std::vector<std::string>& paths = TuningPaths();
  const char* xmlPath =
      (call.nulls & kNullPath) ? nullptr : paths[call.tuning % paths.size()].c_str();

  // The library gets a copy, so call.image still holds the drawn values when the result is checked
  // against it.
  auto image = std::make_unique<ImageInfo>(call.image);
  ImageInfo* imageInfo = (call.nulls & kNullImage) ? nullptr : image.get();
  const std::string name = call.deviceName.text;

  SampleRecord gyroSamples(call.gyro);
  auto gyroRecord = std::make_unique<GyroInfo>();
  gyroRecord->deviceName = call.deviceName.present ? name.c_str() : nullptr;
  gyroRecord->data = gyroSamples.pointer;
  gyroRecord->num = gyroSamples.num;
  // An absent stream makes the whole record null, a different case from a record whose sample
  // pointer is null.
  GyroInfo* gyroInfo = gyroSamples.present ? gyroRecord.get() : nullptr;

  SampleRecord oisSamples(call.ois);
  auto oisRecord = std::make_unique<OisInfo>();
  oisRecord->data = oisSamples.pointer;
  oisRecord->num = oisSamples.num;
  OisInfo* oisInfo = oisSamples.present ? oisRecord.get() : nullptr;

  const BurstState before = StateOf(frameSelect);
  switch (call.kind) {
    case PassKind::kFirst: {
      // The storage exists even when null is passed for it, so the canary check below needs no
      // special case.
      auto algo = Canaried<FindSharpAlgoInfo>(sizeof(FindSharpAlgoInfo));
      FindSharpAlgoInfo* algoInfo = (call.nulls & kNullAlgoInfo) ? nullptr : algo.get();
      const int result = FindsharpframeProcess(handle, xmlPath, imageInfo, gyroInfo, oisInfo,
                                               call.framesNum, algoInfo);
      Note("first pass, %d frames, tuning %u: %d", call.framesNum, call.tuning, result);
      CheckChoice(result, before, call.image, "FindsharpframeProcess");
      // This list has to match the library's argument check. A null algoInfo is not in it, so that
      // call is held only to the general checks.
      const bool refused = xmlPath == nullptr || imageInfo == nullptr || gyroInfo == nullptr ||
                           oisInfo == nullptr || call.framesNum < 2;
      if (refused) {
        // Refused arguments: 0, and nothing touched.
        if (result != 0) {
          Fail("FindsharpframeProcess with refused arguments returned %d", result);
        }
        CheckUnchanged(frameSelect, before, "a refused first pass");
        if (!AllCanary(algo.get(), sizeof(FindSharpAlgoInfo))) {
          Fail("a refused first pass wrote the calibration record");
        }
      }
      EndOfCall("FindsharpframeProcess");
      break;
    }
    case PassKind::kSecond: {
      auto input = std::make_unique<FindSharpProcessInput>();
      input->xmlPath = xmlPath;
      input->imageInfo = imageInfo;
      input->gyroInfo = gyroInfo;
      input->oisInfo = oisInfo;
      auto output = Canaried<FindSharpProcessOutput>(sizeof(FindSharpProcessOutput));
      FindSharpProcessParam param{(call.nulls & kNullInput) ? nullptr : input.get(),
                                  (call.nulls & kNullOutRecord) ? nullptr : output.get()};
      const int result = FindsharpframeProcessSencond(handle, &param);
      Note("second pass, tuning %u: %d", call.tuning, result);
      // This pass reports success or failure and never a frame number, so CheckChoice does not
      // apply.
      if (result != 0 && result != kNoFrame) {
        Fail("FindsharpframeProcessSencond returned %d", result);
      }
      const bool refused =
          param.processInput == nullptr || param.processOutput == nullptr || xmlPath == nullptr;
      // Only a result of 0 with complete arguments may leave the output written.
      if ((result == kNoFrame || refused) &&
          !AllCanary(output.get(), sizeof(FindSharpProcessOutput))) {
        Fail("a refused or failed second pass wrote its output record");
      }
      if (refused && result != 0) {
        Fail("FindsharpframeProcessSencond with refused arguments returned %d", result);
      }
      // Unlike the other passes, this one must leave the burst alone even when it succeeds.
      CheckUnchanged(frameSelect, before, "the second pass");
      EndOfCall("FindsharpframeProcessSencond");
      break;
    }
    case PassKind::kEyeOpen: {
      const FaceInput& faces = call.faces;
      const uint64_t rawBytes = RawBytes(call.image, faces.rawBit);
      // Returning here skips the closing checks, which is fine because the library has not been
      // called. The test must stay ahead of the allocation.
      if (rawBytes > kMaxRawBytes) {
        return;  // beyond what one fuzz input may allocate
      }
      // A size of 0 still gives a non-null pointer, so the buffer is null only when it is chosen
      // as the missing one.
      std::unique_ptr<uint8_t[]> raw(new uint8_t[rawBytes]);
      FillRaw(raw.get(), rawBytes, faces);
      std::unique_ptr<FaceRect[]> rects(new FaceRect[10]);
      std::copy(std::begin(faces.rects), std::end(faces.rects), rects.get());
      std::unique_ptr<FaceAngle[]> angles(new FaceAngle[faces.angles.size()]);
      std::copy(faces.angles.begin(), faces.angles.end(), angles.get());
      // The low two bits of the frame number pick which pointer to drop: 0 the rectangles, 1 the
      // angles, 2 the RAW buffer, 3 none. Frame 6 gives 2, so the buffer is null.
      const int32_t missing = (call.nulls & kNullFaces) ? (call.image.frameNo & 3) : 3;

      // The caller's record is 188 bytes; the declaration's tail padding is not.
      constexpr size_t kOutBytes =
          offsetof(FindSharpAlgoInfoWithEyeOpen, faceRect) + 10 * sizeof(FaceRect);
      // Sized to end right after the tenth rectangle; using sizeof would include the padding and
      // hide a write into it.
      auto out = Canaried<FindSharpAlgoInfoWithEyeOpen>(kOutBytes);
      auto algo = Canaried<FindSharpAlgoInfo>(sizeof(FindSharpAlgoInfo));
      FindSharpAlgoInfo* inner = (call.nulls & kNullAlgoInfo) ? nullptr : algo.get();
      // The inner pointer is an input that the library reads from the record, so it must be in
      // place before the call. It overwrites the canary there, which is why the canary checks
      // start at byte 8.
      std::memcpy(&out->pFindSharpAlgoInfo, &inner, sizeof(inner));
      FindSharpAlgoInfoWithEyeOpen* outRecord = (call.nulls & kNullOutRecord) ? nullptr : out.get();

      const FaceRect* faceRect = missing == 0 ? nullptr : rects.get();
      const FaceAngle* faceAngle = missing == 1 ? nullptr : angles.get();
      const uint8_t* buffer = missing == 2 ? nullptr : raw.get();
      const int result = FindsharpframeProcessWithEyeOpen(
          handle, xmlPath, imageInfo, gyroInfo, oisInfo, call.framesNum, faces.faceNum,
          const_cast<FaceRect*>(faceRect), const_cast<FaceAngle*>(faceAngle),
          static_cast<int>(call.image.frameNo), const_cast<uint8_t*>(buffer), faces.rawBit,
          faces.bayerPattern, outRecord);
      // The argument check: pointers, the record's inner pointer, the values.
      const bool refused = xmlPath == nullptr || imageInfo == nullptr || gyroInfo == nullptr ||
                           oisInfo == nullptr || faceRect == nullptr || faceAngle == nullptr ||
                           buffer == nullptr || outRecord == nullptr || inner == nullptr ||
                           faces.faceNum < 1 || faces.faceNum > 5 || faces.bayerPattern > 8 ||
                           faces.bayerPattern == 4 || call.framesNum < 2 ||
                           (faces.rawBit != 10 && faces.rawBit != 12) || faces.angles.empty() ||
                           static_cast<uint32_t>(faces.angles[0].faceRoll) > 3u;
      Note("eye-open pass, %d frames, %d faces, %d bits, pattern %d, tuning %u: %d", call.framesNum,
           faces.faceNum, faces.rawBit, faces.bayerPattern, call.tuning, result);
      CheckChoice(result, before, call.image, "FindsharpframeProcessWithEyeOpen");
      // Bytes 0 to 15 and 24 to 27 are the caller's.
      FindSharpAlgoInfo* innerAfter = nullptr;
      std::memcpy(&innerAfter, &out->pFindSharpAlgoInfo, sizeof(innerAfter));
      const auto* bytes = reinterpret_cast<const uint8_t*>(out.get());
      // This holds for successful calls too, so it stands outside the refused branch.
      if (innerAfter != inner || !AllCanary(bytes + 8, 8) || !AllCanary(bytes + 24, 4)) {
        Fail("the eye-open pass wrote bytes of its out record that are the caller's");
      }
      // A negative roll is among the refused values: the unsigned cast turns -1 into 4294967295,
      // which is above 3.
      if (refused) {
        // Refusal is reported as kNoFrame here, while the other two passes return 0 for it.
        if (result != kNoFrame) {
          Fail("FindsharpframeProcessWithEyeOpen with refused arguments returned %d", result);
        }
        CheckUnchanged(frameSelect, before, "a refused eye-open call");
        if (!AllCanary(bytes + 8, kOutBytes - 8) ||
            !AllCanary(algo.get(), sizeof(FindSharpAlgoInfo))) {
          Fail("a refused eye-open call wrote its out record");
        }
      }
      EndOfCall("FindsharpframeProcessWithEyeOpen");
      break;
    }
  }
  // Reached after each pass that ran, so growth of the burst is caught at the call that caused it.
  CheckBurstBounded(frameSelect, "a processing call");
}

}  // namespace findsharp::fuzz
