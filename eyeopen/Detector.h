// SPDX-License-Identifier: Apache-2.0
// The blink detector as the library uses it: its three calls, typed by the
// binary interface (BlinkDetector.h) over the shared-library loader, and the
// session of one handle with it (set-up, detection, release).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <findsharpframe/findsharpframe.h>

#include "eyeopen/BlinkDetector.h"
#include "loader/LibWrapper.h"

namespace findsharp {

// The detector library's three calls. The library is opened on the first
// call; a call whose symbol cannot be had is logged and gives
// kDetectorFailure. The path pointer is kept, not copied.
class Detector {
 public:
  explicit Detector(const char* libraryPath) : mLibrary(libraryPath) {}

  int32_t Init(void** instanceSlot, BlinkInitParam* param, int32_t paramSize) {
    return CallAs<BlinkInitFunction>(mLibrary, kBlinkInitSymbol, instanceSlot, param, paramSize);
  }
  int32_t Process(void* instance, BlinkProcessParam* param, int32_t paramSize) {
    return CallAs<BlinkProcessFunction>(mLibrary, kBlinkProcessSymbol, instance, param, paramSize);
  }
  int32_t DeInit(void** instanceSlot) {
    return CallAs<BlinkDeInitFunction>(mLibrary, kBlinkDeInitSymbol, instanceSlot);
  }

  LibWrapper& Library() { return mLibrary; }

 private:
  LibWrapper mLibrary;
};

// One handle's binding to the detector: the library path, the detector
// object, the instance that its Init made, and whether detection is on.
class DetectorSession {
 public:
  enum class SetUp {
    kNotTried,  // no init parameters, or no detector file
    kReady,     // the detector's initialisation succeeded
    kFailed,    // its symbol was missing or its initialisation failed
  };

  explicit DetectorSession(const char* libraryPath) : mLibPath(libraryPath) {}
  DetectorSession(const DetectorSession&) = delete;
  DetectorSession& operator=(const DetectorSession&) = delete;
  // The detector object goes before the path string that it points at. An
  // instance that Release did not release stays with the detector library.
  ~DetectorSession() = default;

  // With init parameters and a detector file at the path: binds the library
  // afresh and initialises an instance with the caller's allocator table.
  // Logs the outcome under Init; detection is on only after kReady. May
  // throw std::bad_alloc (the loader's symbol cache).
  SetUp SetUpDetector(const FindshrpeframeInitParams* param);

  // Releases the instance, if one was made; logs under DeInit when the
  // detector leaves its slot set. May throw std::bad_alloc.
  void ReleaseDetector();

  // DoEyeOpenDetect: hands cropCount width x height crops to the detector
  // and returns how many faces it finds with open eyes (at most
  // kBlinkMaxResults); 0 (logged) when its call fails. grey is read only.
  int32_t DoEyeOpenDetect(uint8_t* grey, int32_t width, int32_t height, int32_t cropCount,
                          int32_t frameNo);

  bool Ready() const { return mReady; }
  void* Instance() const { return mInstance; }
  void** InstanceSlot() { return &mInstance; }
  void* const* InstanceSlot() const { return &mInstance; }
  const std::string& LibraryPath() const { return mLibPath; }
  // For a session set up again with another detector file.
  void SetLibraryPath(const std::string& path) { mLibPath = path; }
  Detector* Binding() { return mDetector.get(); }
  const Detector* Binding() const { return mDetector.get(); }

 private:
  bool mReady = false;
  std::string mLibPath;
  void* mInstance = nullptr;
  std::unique_ptr<Detector> mDetector;
};

}  // namespace findsharp
