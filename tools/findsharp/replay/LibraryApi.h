// SPDX-License-Identifier: Apache-2.0
// The shared library as a camera service reaches it: through its exported
// functions only. The processing functions are looked up at run time in the
// object that provides FindsharpframeInit, so that the tool runs against any
// build of libfindsharpframe.so and says plainly which function it lacks.
#pragma once

#include <string>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::tool {

struct LibraryEntryPoints {
  decltype(&FindsharpframeProcess) process = nullptr;
  decltype(&FindsharpframeProcessSencond) processSecond = nullptr;
  decltype(&FindsharpframeProcessWithEyeOpen) processWithEyeOpen = nullptr;
  std::string libraryPath;  // the file that the functions come from
};

// The entry points of the loaded libfindsharpframe.so; a function that it
// does not export stays null.
const LibraryEntryPoints& LibraryFunctions();

// One handle, created by FindsharpframeInit and released by
// FindsharpframeDeinit when it goes out of scope.
class LibraryHandle {
 public:
  // withDetector: create the handle with a creation record, as a camera
  // service that wants eye-open selection does; the library then binds its
  // blink detector when the detector's file is installed.
  explicit LibraryHandle(bool withDetector);
  ~LibraryHandle();
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;

  int initResult() const { return mInitResult; }
  // Null when FindsharpframeInit refused or under the bypass switch, which
  // creates no handle.
  void* get() const { return mHandle; }
  // Why there is no handle, as far as the return value and the library's
  // log tell: the bypass switch, or Init's failure with the ERROR lines it
  // logged (a detector whose Init threw, a failed allocation). Empty when
  // there is a handle.
  const std::string& noHandleReason() const { return mNoHandleReason; }

 private:
  void* mHandle = nullptr;
  int mInitResult = 0;
  std::string mNoHandleReason;
};

}  // namespace findsharp::tool
