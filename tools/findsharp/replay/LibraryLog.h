// SPDX-License-Identifier: Apache-2.0
// The library's log lines as the tool sees them. The tool installs its own
// liblog logger: it passes the lines on to stderr (unless quietened) and
// picks out the few facts that no entry point returns, such as the open-eye
// count that each frame was ranked with.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "burst/OutputFile.h"

namespace findsharp::tool {

struct LogOptions {
  bool quiet = false;  // pass nothing on to stderr
  // When set, the lines go to this file instead of stderr (quiet or not),
  // each after the label of the thread that logged it (SetLogLabel). The
  // file is written until CommitLibraryLog().
  OutputFile* file = nullptr;
};

// Installs the logger and lets every priority through liblog's filter, so
// that the library's DEBUG lines (printed only with its debug-log switch on)
// are not dropped by the host liblog. Call before the first library call.
void InstallLibraryLogger(const LogOptions& options);

// Finishes the log file, if there is one: later lines are dropped.
// OutputError when any line could not be written (the file is removed).
void CommitLibraryLog();

// What the lines of one library call told.
struct CallObservations {
  std::optional<int> eyeOpenCount;  // the count the frame was recorded with
  bool detectorReady = false;       // the handle bound its blink detector
  // The library's ERROR lines, without their "[Function.line ]" prefix: a
  // call that logs one failed, whatever it returned.
  std::vector<std::string> errors;
  std::string detectorLibrary;  // the detector file the library opened, if it did
};

// While one exists, nothing logged under the library's tag is observed or
// passed on: for the tool's own runs of the library's internal targets,
// which log under the same tag.
class MutedLibraryLog {
 public:
  MutedLibraryLog();
  ~MutedLibraryLog();
  MutedLibraryLog(const MutedLibraryLog&) = delete;
  MutedLibraryLog& operator=(const MutedLibraryLog&) = delete;
};

// Starts collecting for the next call; Collected() gives what it logged.
// Both are per thread: a library call logs on the thread that made it, so
// bursts replayed on separate threads collect separately.
void BeginCall();
const CallObservations& Collected();

// What the lines logged on this thread are labelled with in the log file
// (the burst being replayed); empty: no label.
void SetLogLabel(const std::string& label);

// The message without its "[Function.line ] " prefix and trailing blanks.
std::string WithoutLinePrefix(const std::string& message);

// The open-eye count of a SelectFrame line of the library, if the message is
// one ("... apkCaptureTime= 2,mFrameEyeOpenNum=1").
std::optional<int> EyeOpenCountOfLine(const std::string& message);

}  // namespace findsharp::tool
