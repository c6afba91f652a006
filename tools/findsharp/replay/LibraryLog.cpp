// SPDX-License-Identifier: Apache-2.0
#include "replay/LibraryLog.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "diag/LogPriority.h"

namespace findsharp::tool {
namespace {

constexpr char kLibraryTag[] = "SelectFrameMain006_ALGO";
// SelectFrame's line for every frame it records ends in this field.
constexpr char kEyeOpenField[] = ",mFrameEyeOpenNum=";
constexpr char kSelectFramePrefix[] = "[SelectFrame.";
// Init's line when the blink detector has been initialised.
constexpr char kDetectorReadyText[] = "faceAttrHandle handle init success";
// The loader's line when it opened the detector file, the path at its end.
constexpr char kLibraryLoadedText[] = "success to load lib ";

// A frame's reason needs the first few; a runaway call must not grow them.
constexpr size_t kMaxErrorsKept = 16;

LogOptions gOptions;
std::mutex gFileLock;
bool gLogCommitted = false;
thread_local int gMuted = 0;
thread_local CallObservations gCollected;
thread_local std::string gLabel;

void WriteToFile(const struct __android_logger_data* data, const char* message) {
  std::string line = gLabel;
  if (!line.empty()) line += ": ";
  line += PriorityLetter(data->priority);
  line += ' ';
  line += data->tag != nullptr ? data->tag : "";
  line += ": ";
  line += message;
  line += '\n';
  const std::lock_guard<std::mutex> lock(gFileLock);
  // A failed line is kept for CommitLibraryLog(): a logger cannot throw.
  if (!gLogCommitted) gOptions.file->TryWrite(line);
}

void Observe(const char* message) {
  if (std::optional<int> count = EyeOpenCountOfLine(message)) gCollected.eyeOpenCount = count;
  if (std::strstr(message, kDetectorReadyText) != nullptr) gCollected.detectorReady = true;
  if (const char* loaded = std::strstr(message, kLibraryLoadedText)) {
    gCollected.detectorLibrary = loaded + std::strlen(kLibraryLoadedText);
  }
}

void ToolLogger(const struct __android_logger_data* data, const char* message) noexcept {
  // Called from inside the library through liblog's C code: nothing may be
  // thrown back. A line that cannot be kept (no memory) is dropped; the log
  // file keeps its first failure for CommitLibraryLog().
  try {
    if (data->tag != nullptr && std::strcmp(data->tag, kLibraryTag) == 0) {
      if (gMuted > 0) return;
      Observe(message);
      if (data->priority >= ANDROID_LOG_ERROR && gCollected.errors.size() < kMaxErrorsKept) {
        gCollected.errors.push_back(WithoutLinePrefix(message));
      }
    }
    if (gOptions.file != nullptr) {
      WriteToFile(data, message);
    } else if (!gOptions.quiet) {
      __android_log_stderr_logger(data, message);
    }
  } catch (...) {
    if (gOptions.file != nullptr) gOptions.file->NoteLostLine();
  }
}

}  // namespace

std::string WithoutLinePrefix(const std::string& message) {
  size_t begin = 0;
  if (!message.empty() && message[0] == '[') {
    const size_t close = message.find(']');
    if (close != std::string::npos) begin = close + 1;
  }
  while (begin < message.size() && message[begin] == ' ') ++begin;
  size_t end = message.size();
  while (end > begin && (message[end - 1] == ' ' || message[end - 1] == '\n')) --end;
  return message.substr(begin, end - begin);
}

std::optional<int> EyeOpenCountOfLine(const std::string& message) {
  if (message.compare(0, std::strlen(kSelectFramePrefix), kSelectFramePrefix) != 0) {
    return std::nullopt;
  }
  const size_t field = message.rfind(kEyeOpenField);
  if (field == std::string::npos) return std::nullopt;
  const char* digits = message.c_str() + field + std::strlen(kEyeOpenField);
  char* end = nullptr;
  const long count = std::strtol(digits, &end, 10);
  if (end == digits || count < 0 || count > 1000) return std::nullopt;
  return static_cast<int>(count);
}

void InstallLibraryLogger(const LogOptions& options) {
  {
    const std::lock_guard<std::mutex> lock(gFileLock);
    gOptions = options;
    gLogCommitted = false;
  }
  __android_log_set_logger(&ToolLogger);
  __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
}

void CommitLibraryLog() {
  const std::lock_guard<std::mutex> lock(gFileLock);
  if (gOptions.file == nullptr || gLogCommitted) return;
  gLogCommitted = true;
  gOptions.file->Commit();
}

MutedLibraryLog::MutedLibraryLog() { ++gMuted; }
MutedLibraryLog::~MutedLibraryLog() { --gMuted; }

void BeginCall() {
  gCollected.eyeOpenCount.reset();
  gCollected.errors.clear();
}

const CallObservations& Collected() { return gCollected; }

void SetLogLabel(const std::string& label) { gLabel = label; }

}  // namespace findsharp::tool
