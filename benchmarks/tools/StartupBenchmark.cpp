// SPDX-License-Identifier: Apache-2.0
// Whole-process start-up: each iteration starts one process (posix_spawn,
// output to /dev/null) and waits for it, so the figures are wall time from
// the exec to the exit, dynamic loading included. /bin/true is the floor;
// findsharp's commands without images should stay within a few ms of it
// (goal: at most 10 ms), `import findsharp` within 40 ms. The image tool
// (findsharp-images --version) shows what loading OpenCV costs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

// Runs the command once; false when it could not be started or failed.
bool RunOnce(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Start(benchmark::State& state, std::vector<std::string> command) {
  for (auto _ : state) {
    if (!RunOnce(command)) {
      state.SkipWithError(("'" + command[0] + "' did not run").c_str());
      break;
    }
  }
}

const std::string kTool = FINDSHARP_TOOL_PATH;
const std::string kShaky = std::string(FINDSHARP_EXAMPLES) + "/shaky";

}  // namespace

BENCHMARK_CAPTURE(BM_Start, bin_true, std::vector<std::string>{"/bin/true"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, findsharp_version, std::vector<std::string>{kTool, "--version"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, findsharp_select_shaky,
                  std::vector<std::string>{kTool, "select", "--quiet", kShaky})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, findsharp_score_shaky, std::vector<std::string>{kTool, "score", kShaky})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#ifdef FINDSHARP_IMAGE_TOOL_PATH
BENCHMARK_CAPTURE(BM_Start, image_tool_version,
                  std::vector<std::string>{FINDSHARP_IMAGE_TOOL_PATH, "--version"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif
#ifdef FINDSHARP_PYTHON
// The interpreter alone, and with the build tree's package imported (unless
// PYTHONPATH names another).
void BM_Python(benchmark::State& state, std::vector<std::string> command) {
  setenv("PYTHONPATH", FINDSHARP_PYTHON_PATH, 0);
  BM_Start(state, std::move(command));
}

BENCHMARK_CAPTURE(BM_Python, python_bare, std::vector<std::string>{FINDSHARP_PYTHON, "-c", "pass"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Python, python_import_findsharp,
                  std::vector<std::string>{FINDSHARP_PYTHON, "-c", "import findsharp"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif
