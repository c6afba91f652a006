// SPDX-License-Identifier: Apache-2.0
// Helpers of the tool's tests: a scratch folder, files written into it, and
// runs of the built findsharp executable.
#pragma once

#include <string>
#include <vector>

namespace findsharp::tool::test {

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return mPath; }
  // Writes text to the file name inside the folder; returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string mPath;
};

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built tool with the arguments (passed through the shell, so
// quote where needed) and collects its exit code and both streams. A run
// that takes more than a minute is killed and gives exit code 124.
ToolRun RunTool(const std::string& arguments);

// A run of the tool in a child process under a resource limit.
struct LimitedRun {
  int exitCode = -1;  // -1: ended by a signal
  std::string out;    // empty when stdout was a device
  std::string err;
  long maxRssKb = 0;  // the child's peak resident set
};

// Runs the built tool with the arguments (no shell) in a child whose stdout
// goes to stdoutPath (a file, or a device such as /dev/full) and stderr to
// errPath; with limit above 0, setrlimit(resource, limit) first
// (RLIMIT_FSIZE: SIGXFSZ is ignored, so that a write past it fails with
// EFBIG; RLIMIT_AS: the child runs with one OpenCV thread and one malloc
// arena). A run longer than a minute is ended by SIGALRM.
LimitedRun RunToolLimited(const std::vector<std::string>& arguments, const std::string& stdoutPath,
                          const std::string& errPath, int resource, unsigned long long limit);

// The words of text, split at blanks.
std::vector<std::string> Words(const std::string& text);

// The whole file as bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);

// The sample bursts and their tuning file.
std::string ExamplePath(const std::string& relative);

}  // namespace findsharp::tool::test
