/*
 * Gives a test a throwaway folder and runs the command-line tool through the shell, handing back
 * what it printed and how it exited. RunTool makes a ScratchFolder of its own for the two
 * redirected streams, so separate runs do not share output files. Both files must be read back
 * before that folder goes out of scope and deletes them.
 */
#include "ToolTestSupport.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace findsharp::tool::test {
namespace {

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "findsharp-tool-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so the path is stored only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error_code a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = (std::filesystem::path(mPath) / name).string();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return path;
}

ToolRun RunTool(const std::string& arguments) {
  const ScratchFolder streams;
  const std::string out = streams.path() + "/out";
  const std::string err = streams.path() + "/err";
  // A run that hangs (a FIFO read without care) ends the test instead of
  // stalling the suite: timeout's 124 is an exit code no case expects.
  const std::string command = std::string("timeout -k 5 60 ") + FINDSHARP_TOOL_LAUNCHER + " '" +
                              FINDSHARP_TOOL + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ToolRun run;
  // -1 also covers a shell ended by a signal and a failed system call.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

std::string ExamplePath(const std::string& relative) {
  return std::string(FINDSHARP_EXAMPLES) + "/" + relative;
}

}  // namespace findsharp::tool::test
