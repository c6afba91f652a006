// SPDX-License-Identifier: Apache-2.0
// The command lines of evaluate and preview. Their work is in
// EvaluateCommand.cpp and PreviewCommand.cpp (or, in a build without
// OpenCV, EvaluationMissing.cpp, which refuses it).
#include <memory>

#include "cli/Commands.h"
#include "evaluate/Evaluation.h"
#include "image/ImageWork.h"
#include "report/JsonReport.h"

namespace findsharp::tool {

// Registers the two commands that work on a burst's images, evaluate here and preview below. Each
// binds its arguments to a shared options object, which CLI11 fills during the parse and the
// stored action reads afterwards. Both actions run their work through WithImages and return its
// result as the exit code, so a new image command should be registered in the same way. Only
// evaluate offers JSON output.
void AddEvaluateCommand(CLI::App& app) {
  auto options = std::make_shared<EvaluateOptions>();
  CLI::App* command = app.add_subcommand(
      "evaluate", "the library's choice against the image sharpness of the RAW frames");
  SetCommandDetails(
      *command,
      "Replays each burst through the library as select does and measures every frame:\n"
      "the library's score (the second pass), the image sharpness of its RAW frame (the\n"
      "Tenengrad of the green plane, over the face boxes when the frames have faces)\n"
      "and the rendered ground truth when the burst has one (synth --render). Per burst:\n"
      "whether the chosen frame is the sharpest of the frames that the ranking allows,\n"
      "and the sharpness given up. Over all bursts: the correlations of score, truth\n"
      "and sharpness, the median ratio of score to truth, the top-1 agreement and the\n"
      "regret. docs/evaluation.md explains the measures and holds the figures.");
  command
      ->add_option("BURST", options->bursts,
                   "the bursts' folders or manifests, or folders of bursts")
      ->required();
  command->add_flag("--json", options->json, "print the result as JSON");
  // The callback runs only when the option is given; without it options->tuning keeps its initial
  // value and each burst's own file applies.
  command
      ->add_option_function<std::string>(
          "--tuning", [options](const std::string& path) { options->tuning = path; },
          "use this tuning file instead of each burst's")
      ->type_name("FILE");
  command->add_flag("--library-log", options->libraryLog,
                    "pass the library's log lines on to stderr");
  // Goes together with --json above: a failure is written as a JSON document only for a command
  // that has a skeleton registered.
  SetJsonSkeleton(*command, &EvaluateJsonSkeleton);
  // The outer lambda owns the options through its shared pointer, while the inner one only refers
  // to that captured pointer. The inner lambda must therefore be called before the outer one
  // returns and must not be kept.
  SetCommandAction(*command,
                   [options] { return WithImages([&] { return RunEvaluate(*options); }); });
}

// Has neither --json nor a skeleton, so its failures are reported on stderr alone, even when
// --json stands on the command line as an unknown option.
void AddPreviewCommand(CLI::App& app) {
  auto options = std::make_shared<PreviewOptions>();
  CLI::App* command =
      app.add_subcommand("preview", "PNG pictures of a burst's frames and a contact sheet");
  SetCommandDetails(*command,
                    "Writes into DIR one PNG per frame, frame_<frameNo>.png (the RAW frame\n"
                    "demosaiced with OpenCV, sRGB gamma, the face boxes drawn), and\n"
                    "contact_sheet.png: every frame with its score, image sharpness and ground\n"
                    "truth, the frames the ranking does not allow marked, the library's choice\n"
                    "framed in green. For frames with faces also face_<frameNo>_<k>.png: the\n"
                    "224 x 224 grey crops that the eye-open pass hands the blink detector, made\n"
                    "by the library's own crop code, byte for byte. The burst needs RAW frames.");
  command->add_option("BURST", options->burst, "the burst's folder or manifest")->required();
  // Required, so that no folder is picked silently for the pictures.
  command->add_option("-o,--output", options->outputFolder, "the folder for the pictures")
      ->required()
      ->type_name("DIR");
  command
      ->add_option_function<std::string>(
          "--tuning", [options](const std::string& path) { options->tuning = path; },
          "use this tuning file instead of the burst's")
      ->type_name("FILE");
  command->add_flag("--library-log", options->libraryLog,
                    "pass the library's log lines on to stderr");
  // Nothing is replayed or drawn during the parse; RunPreview starts only once the whole command
  // line has been accepted.
  SetCommandAction(*command,
                   [options] { return WithImages([&] { return RunPreview(*options); }); });
}

}  // namespace findsharp::tool
