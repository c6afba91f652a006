// SPDX-License-Identifier: Apache-2.0
// The image work is in the image tool: the command line goes there. The
// tool is looked for beside this program (the build tree) and where the
// install puts it (FINDSHARP_IMAGE_TOOL_DIR, relative to this program's
// folder).
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/ImageWork.h"

namespace findsharp::tool {
namespace {

constexpr char kImageTool[] = "findsharp-images";

std::vector<std::string>& CommandLine() {
  static std::vector<std::string> arguments;
  return arguments;
}

// The folder of this program, from the kernel's link to it.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

}  // namespace

void RememberCommandLine(int argc, const char* const* argv) {
  CommandLine().assign(argv, argv + argc);
}

int WithImages(const std::function<int()>&) {
  const std::string folder = ProgramFolder();
  std::string tool = folder + "/" + kImageTool;
  if (access(tool.c_str(), X_OK) != 0) {
    tool = folder + "/" FINDSHARP_IMAGE_TOOL_DIR "/" + kImageTool;
  }
  std::vector<char*> arguments;
  for (std::string& argument : CommandLine()) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  execv(tool.c_str(), arguments.data());
  throw std::runtime_error("cannot start the image tool " + tool + ": " + std::strerror(errno));
}

}  // namespace findsharp::tool
