// calibrate in a build without the renderer's image measures (no OpenCV).
#include "Commands.h"
#include "InputError.h"

namespace findsharp::tool {

void AddCalibrateCommand(CLI::App& app) {
  CLI::App* c = app.add_subcommand(
      "calibrate", "estimate the tuning's gyroOffsetUs from bursts with RAW frames");
  SetCommandDetails(*c, "Needs a findsharp built with OpenCV (libopencv-dev).");
  c->allow_extras();
  SetCommandAction(*c, []() -> int {
    throw UsageError("calibrate needs a findsharp built with OpenCV (libopencv-dev)");
  });
}

}  // namespace findsharp::tool
