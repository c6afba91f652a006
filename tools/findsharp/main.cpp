// findsharp: the library's frame choice on a desktop, on recorded or
// synthetic bursts.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Commands.h"
#include "InputError.h"

namespace {

constexpr char kUsage[] =
    "usage: findsharp COMMAND [options]\n"
    "\n"
    "  select BURST        replay a burst through the library; one row per frame and the\n"
    "                      chosen frame. Bursts with RAW frames and faces go through the\n"
    "                      eye-open pass unless --first-pass is given.\n"
    "  score BURST         the second pass per frame: the calibration in effect and the\n"
    "                      angular velocity; --frame N for the frame with frameNo N only.\n"
    "  check-tuning FILE   a tuning file as the library reads it; --camera\n"
    "                      TYPE,FRONT,ID[,DEVICE] (repeatable) shows the entry a camera gets.\n"
    "  synth FOLDER        write a synthetic burst; --preset steady|shaky|faces,\n"
    "                      --tuning PATH (needed) and the model's options (see\n"
    "                      docs/burst-format.md); --render IMAGE|chart renders the\n"
    "                      frames' RAW data and ground truth from a sharp scene.\n"
    "  evaluate BURST...   the library's scores and choice against the image sharpness\n"
    "                      of the RAW frames and the rendered ground truth\n"
    "                      (docs/evaluation.md); --json, --tuning FILE, --library-log.\n"
    "  preview BURST -o DIR  PNG pictures of the frames and a contact sheet with the\n"
    "                      scores and the chosen frame.\n"
    "\n"
    "select and score:\n"
    "  --tuning FILE       use this tuning file instead of the burst's\n"
    "  --json              print the result as JSON\n"
    "  --quiet             do not pass the library's log lines on to stderr\n"
    "  --debug-log --dump --systrace --bypass\n"
    "                      switch the library's debug switches on for this run\n"
    "\n"
    "exit status: 0 a frame was chosen (or scored), 1 none was, 2 usage or input error\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace findsharp::tool;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  CommandLine arguments(command, std::vector<std::string>(argv + 2, argv + argc));
  try {
    if (command == "select") return RunSelect(arguments);
    if (command == "score") return RunScore(arguments);
    if (command == "check-tuning") return RunCheckTuning(arguments);
    if (command == "synth") return RunSynth(arguments);
    if (command == "evaluate") return RunEvaluate(arguments);
    if (command == "preview") return RunPreview(arguments);
    throw UsageError("unknown command '" + command + "'");
  } catch (const UsageError& error) {
    std::fprintf(stderr, "findsharp: %s\n(findsharp --help shows the usage)\n", error.what());
  } catch (const InputError& error) {
    std::fprintf(stderr, "findsharp: %s\n", error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "findsharp: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "findsharp: %s\n", error.what());
  }
  return 2;
}
