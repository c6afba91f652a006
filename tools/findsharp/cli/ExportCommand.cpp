// SPDX-License-Identifier: Apache-2.0
// findsharp export BURST [-o FILE] [--frame N] [--frames-csv FILE]: the
// burst's gyro samples as the IMU text log.
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "import/BurstExport.h"

namespace findsharp::tool {

// Registers export and adapts its arguments to ExportBurst, which writes the log and returns the
// number of samples. The frame number and the frame list's path are parsed into holders of their
// own and copied into the options only when given. The action owns all three objects, which keeps
// them alive through the parse.
void AddExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  auto frame = std::make_shared<std::optional<long long>>();
  auto framesCsv = std::make_shared<std::string>();
  CLI::App* c = app.add_subcommand("export", "write a burst's gyro samples as the IMU text log");
  SetCommandDetails(
      *c,
      "Writes the gyro samples of every frame (merged in time order, a sample that\n"
      "frames share once) or of one frame as the IMU text log: times in microseconds\n"
      "(tscale 0.000001), rates in rad/s (gscale 1) in the library's axes (orientation\n"
      "XYZ). With --frames-csv the frame list too, so that findsharp import builds the\n"
      "same samples again (docs/import.md).");
  c->add_option("BURST", options->burstPath, "the burst's folder or manifest")->required();
  c->add_option("-o,--output", options->outputPath, "the log to write; - for standard output")
      ->type_name("FILE");
  // The range 0 to INT32_MAX makes the later cast to int32_t lossless.
  AddInteger(*c, "--frame", frame.get(), 0, INT32_MAX, "only the frame with this frameNo");
  c->add_option("--frames-csv", *framesCsv,
                "also write the frames as a frame list (start_us,exposure_us,readout_us,frame_no)")
      ->type_name("FILE");
  SetCommandAction(*c, [options, frame, framesCsv] {
    if (*frame) options->frameNo = static_cast<int32_t>(**frame);
    if (!framesCsv->empty()) options->framesCsv = *framesCsv;
    const size_t written = ExportBurst(*options);
    // With "-" the log itself goes to standard output, where this line would end up inside it.
    if (options->outputPath != "-") {
      std::printf("wrote %s: %zu samples\n", options->outputPath.c_str(), written);
    }
    return 0;
  });
}

}  // namespace findsharp::tool
