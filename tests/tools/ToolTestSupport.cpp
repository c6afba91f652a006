// SPDX-License-Identifier: Apache-2.0
#include "ToolTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace findsharp::tool::test {

// Runs the built tool as a separate process and returns its exit code and output, so that tests
// judge it from outside. RunTool passes a command line to the shell; RunToolLimited forks and
// execs directly, and can set a resource limit in the child first. Both redirect the streams to
// paths and read files back only after the run has ended, so no full pipe can block the child.
// ScratchFolder owns the temporary folder for such files and removes it when destroyed.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

LimitedRun RunToolLimited(const std::vector<std::string>& arguments, const std::string& stdoutPath,
                          const std::string& errPath, int resource, unsigned long long limit) {
  std::vector<std::string> command = Words(FINDSHARP_TOOL_LAUNCHER);
  command.push_back(FINDSHARP_TOOL);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of command, which must not grow or change from here until
  // execvpe.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Made before fork: the child only calls what is safe after it.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  if (resource == RLIMIT_AS) {
    // One OpenCV thread and one malloc arena: the address space then
    // follows the data, not the reservations of a thread pool.
    environment.emplace_back("OPENCV_FOR_THREADS_NUM=1");
    environment.emplace_back("MALLOC_ARENA_MAX=1");
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 marks a failed setup and 127 a failed exec, as in shells. _exit skips the atexit
    // handlers and buffered output copied from the parent.
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(126);
    }
    // An ignored signal stays ignored across exec, and so does the pending alarm set below; both
    // therefore act on the tool itself.
    signal(SIGXFSZ, SIG_IGN);
    if (limit > 0) {
      const rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(resource, &value) != 0) _exit(126);
    }
    alarm(60);
    execvpe(argv.front(), argv.data(), envp.data());  // the launcher is found on PATH
    _exit(127);
  }
  LimitedRun run;
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child. If fork fails or a signal ends the run, exitCode
  // keeps its -1.
  if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  run.maxRssKb = usage.ru_maxrss;
  // A device is not read back: /dev/full, for one, yields zero bytes without end.
  run.out = stdoutPath.compare(0, 5, "/dev/") == 0 ? "" : ReadText(stdoutPath);
  run.err = ReadText(errPath);
  return run;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "findsharp-tool-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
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
  // system returns a wait status, not an exit code; -1 stands for a shell that did not start or
  // was ended by a signal.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

std::string ExamplePath(const std::string& relative) {
  return std::string(FINDSHARP_EXAMPLES) + "/" + relative;
}

}  // namespace findsharp::tool::test
