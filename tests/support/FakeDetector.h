// SPDX-License-Identifier: Apache-2.0
// The test detector, shared by the unit tests, the parity check and the fuzz
// targets: small libraries built from FakeDetector.cpp that honour the blink
// detector's calls, records and return codes, answer as configured and
// record what they were given.
//
// Every variant exports FakeDetectorState(). A test reaches it by opening the
// same file again (the loader hands back the library the handle already
// holds), sets what the detector answers, and reads back each call.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eyeopen/BlinkDetector.h"

namespace findsharp::test {

struct RecordedInit {
  void** instanceSlot = nullptr;
  int32_t paramSize = 0;
  // The init record byte for byte, as far as the detector may read it.
  uint8_t paramBytes[sizeof(BlinkInitParam)] = {};
};

struct RecordedProcess {
  void* instance = nullptr;
  int32_t paramSize = 0;
  // The process record as given; its pointers are only valid during the call.
  BlinkProcessParam param = {};
  bool hasImage = false;
  BlinkImage image = {};  // copy of the image record
  // The crops as the detector consumed them: cropCount x 224 x 224 bytes
  // (cropCount clamped to 0..12).
  std::vector<uint8_t> crops;
};

struct RecordedDeInit {
  void** instanceSlot = nullptr;
  void* instance = nullptr;  // the slot's value on entry
};

// DetectorState::throwIn flags.
inline constexpr int32_t kThrowInInit = 1;
inline constexpr int32_t kThrowInProcess = 2;
inline constexpr int32_t kThrowInDeInit = 4;

// How the detector decides a crop's eyes.
enum class EyeAnswer : int32_t {
  kFixed,      // eyeStates[i], for all 12 result entries (also beyond the crops)
  kHashIsOdd,  // open when the crop's FNV-1a hash over 8-byte words is odd
  kSumIsOdd,   // open when the sum of the crop's bytes is odd
};

// What the detector saw since the last TakeSeen: each crop's hash folded
// into a digest, the crops and the open eyes.
struct SeenCrops {
  uint64_t digest = 0xCBF29CE484222325ull;
  int64_t crops = 0;
  int64_t openEyes = 0;
};

// The last process call, kept also without recording.
struct LastProcess {
  int64_t processCalls = 0;
  int32_t cropCount = 0;
  int64_t cropBytes = 0;
  int64_t frameNo = 0;
  int32_t openEyes = 0;  // results it marked as eyes open
  int32_t result = 0;    // what it returned
};

struct DetectorState {
  // ---- Set by the test ----
  EyeAnswer answer = EyeAnswer::kFixed;
  // Keep every call's records (the crops included); off for long runs.
  bool record = true;
  // A frame whose first crop byte is 0x5A fails with 1 (kSumIsOdd runs).
  bool failMarkedFrames = false;
  // A record that breaks the interface aborts the process instead of
  // failing the call: for the fuzz targets, where the library must never
  // send one.
  bool abortOnBrokenRecords = false;
  // What FaceAttributeBlinkProcess returns.
  int32_t processResult = 0;
  // The calls that throw (kThrowIn... flags), after recording the call: a
  // detector whose code lets an exception out.
  int32_t throwIn = 0;
  // Written to results[i].eyeState for all 12 entries, also beyond the crop
  // count, so that a caller reading past its crops is caught.
  int32_t eyeStates[kBlinkMaxResults] = {};

  // ---- Recorded ----
  std::vector<std::string> calls;  // "Init", "Process", "DeInit" in order
  std::vector<RecordedInit> inits;
  std::vector<RecordedProcess> processes;
  std::vector<RecordedDeInit> deinits;
  // How often the loader resolved FakeDetectorCountedSymbol (an indirect
  // function, so every dlsym of it runs the detector's resolver).
  int32_t countedSymbolResolutions = 0;
  SeenCrops seen;
  LastProcess last;

  // What was seen since the last call, and a fresh count.
  SeenCrops TakeSeen() {
    const SeenCrops taken = seen;
    seen = SeenCrops{};
    return taken;
  }
};

// Exported by every variant besides the detector's own calls.
inline constexpr char kFakeStateSymbol[] = "FakeDetectorState";
inline constexpr char kFakeResetSymbol[] = "FakeDetectorReset";
inline constexpr char kFakeCountedSymbol[] = "FakeDetectorCountedSymbol";

// Holds one more reference to a test detector for the life of the object.
class FakeDetector {
 public:
  explicit FakeDetector(const char* path) : mLibrary(dlopen(path, RTLD_NOW)) {
    if (mLibrary == nullptr) return;
    using StateFunction = DetectorState* (*)();
    auto stateFunction = reinterpret_cast<StateFunction>(dlsym(mLibrary, kFakeStateSymbol));
    mState = stateFunction != nullptr ? stateFunction() : nullptr;
    mReset = reinterpret_cast<void (*)()>(dlsym(mLibrary, kFakeResetSymbol));
  }
  ~FakeDetector() {
    if (mLibrary != nullptr) dlclose(mLibrary);
  }
  FakeDetector(const FakeDetector&) = delete;
  FakeDetector& operator=(const FakeDetector&) = delete;

  bool Attached() const { return mState != nullptr; }
  DetectorState& State() { return *mState; }
  // Back to the variant's answers, with nothing recorded.
  void Reset() { mReset(); }
  void* Symbol(const char* name) { return dlsym(mLibrary, name); }

  // Whether the process has the library loaded, without loading it.
  static bool IsLoaded(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    dlclose(library);
    return true;
  }

 private:
  void* mLibrary;
  DetectorState* mState = nullptr;
  void (*mReset)() = nullptr;
};

}  // namespace findsharp::test
