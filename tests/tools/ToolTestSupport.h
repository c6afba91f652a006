// Helpers of the tool's tests: a scratch folder, files written into it, and
// runs of the built findsharp executable.
#pragma once

#include <string>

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

// The sample bursts and their tuning file.
std::string ExamplePath(const std::string& relative);

}  // namespace findsharp::tool::test
