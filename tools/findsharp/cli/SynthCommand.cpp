// SPDX-License-Identifier: Apache-2.0
// findsharp synth FOLDER --tuning PATH [options]: writes a synthetic burst.
#include <memory>

#include "burst/Burst.h"
#include "cli/Commands.h"
#include "image/ImageWork.h"
#include "synth/SynthRun.h"

namespace findsharp::tool {

// Registers the synth subcommand, whose options fill one SynthOptions that RunSynth turns into a
// burst when the command's action runs. Nothing is generated here: the calls only tie option
// names, limits and help texts to the struct's fields. Numeric options carry their lowest and
// highest value with them, while compound ones such as --size, --camera, --ois-gain and
// --render-face are stored as text, so their inner form is not looked at here. Whether --render
// was given decides if the run is wrapped in WithImages.
void AddSynthCommand(CLI::App& app) {
  // The options below keep pointers and references into this struct, and parsing happens after
  // this function has returned. The action's lambda holds a copy of the shared pointer, which
  // keeps the struct alive until then.
  auto o = std::make_shared<SynthOptions>();
  CLI::App* c = app.add_subcommand("synth", "write a synthetic burst");
  SetCommandDetails(
      *c,
      "Writes a synthetic burst: frames of a rolling-shutter camera held by a shaking\n"
      "hand, with gyro and OIS logs and, with --faces, packed RAW frames. A preset\n"
      "gives the starting values; every other option overrides one of them\n"
      "(docs/burst-format.md describes the model).\n"
      "\n"
      "--render IMAGE renders every frame's RAW data from a sharp photograph (any\n"
      "image OpenCV reads; 'chart' for the built-in resolution chart): a pinhole\n"
      "camera with --focal-px, the rolling shutter, the exposure and the hand's\n"
      "rotation integrated on its own, the OIS lens moving the image, the colour\n"
      "filter of --bayer and --raw-bit packing, optional shot and read noise. Each\n"
      "frame's ground truth (the blur extent per band and its mean, measured on the\n"
      "renderer's motion) goes into the manifest (docs/evaluation.md).");
  c->add_option("FOLDER", o->folder, "the folder to write the burst into")->required();
  // The type name only changes the help text. Nothing here compares the value with the listed
  // presets.
  c->add_option("--preset", o->preset,
                "starting values: steady, shaky, continuous, faces or default")
      ->type_name("NAME");
  // Described as needed, but not marked required() here as FOLDER is.
  AddText(*c, "--tuning", &o->tuning,
          "the tuning file that the manifest names (needed): relative to FOLDER, or a path "
          "from the current folder, which is written relative to FOLDER",
          "PATH");
  AddText(*c, "--description", &o->description, "the manifest's description", "TEXT");
  c->add_flag("--force", o->force,
              "write into a folder that is not empty, removing the files of the burst that "
              "synth wrote there before");
  c->add_flag("--inline", o->inlineSamples,
              "write the samples into the manifest instead of CSV files");
  AddInteger(*c, "--frames", &o->frames, 1, kMaxBurstFrames, "number of frames");
  AddInteger(*c, "--first-frame-no", &o->firstFrameNo, 0, 1000000, "frameNo of the first frame");
  // The lower limit leaves room for times before the first frame: a log that starts 100000 us
  // early, stamped another 99999 us early, still begins at 800001, above zero. The upper limit of
  // 2^52 stays below 2^53, up to which a double holds whole microseconds exactly.
  AddInteger(*c, "--first-frame-us", &o->firstFrameUs, 1000000, int64_t{1} << 52,
             "sample clock time of the first frame's first row, in microseconds");
  AddInteger(*c, "--frame-interval-us", &o->frameIntervalUs, 1, 10000000,
             "time from one frame to the next, in microseconds");
  AddInteger(*c, "--exposure-us", &o->exposureUs, 1, 10000000, "exposure time of a row");
  AddNumber(*c, "--readout-us", &o->readoutUs, 0.0, 1e7,
            "rolling-shutter readout, first row to last, in microseconds");
  AddText(*c, "--size", &o->size, "image size in pixels", "WIDTHxHEIGHT");
  AddText(*c, "--camera", &o->camera, "the camera's identity, as a tuning entry matches it",
          "TYPE,FRONT,ID,DEVICE");
  // Negative values put the request before the first frame's time, positive ones after it.
  AddInteger(*c, "--request-offset-us", &o->requestOffsetUs, -60000000, 60000000,
             "the capture request, after the first frame's time, in microseconds");
  AddNumber(*c, "--gyro-hz", &o->gyroHz, 1.0, 100000.0, "gyro sample rate");
  // Unlike the gyro rate, which starts at 1, this may be 0, which stands for no OIS log and not
  // for a slow one.
  AddNumber(*c, "--ois-hz", &o->oisHz, 0.0, 100000.0, "OIS sample rate, 0 for no OIS log");
  AddInteger(*c, "--sample-margin-us", &o->sampleMarginUs, 1000, 100000,
             "how far the gyro and OIS logs reach before and after the exposures (10000)");
  AddNumber(*c, "--gyro-offset-us", &o->gyroOffsetUs, -99999.0, 99999.0,
            "where the gyro timestamps sit against the true times (the tuning's gyroOffsetUs)");
  AddNumber(*c, "--ois-offset-us", &o->oisOffsetUs, -99999.0, 99999.0,
            "where the OIS timestamps sit against the true times (the tuning's oisOffsetUs)");
  AddNumber(*c, "--ois-compensation", &o->oisCompensation, 0.0, 1.0,
            "share of the image motion that the lens takes out");
  AddNumber(*c, "--focal-px", &o->focalPx, 1.0, 1e6, "focal length in pixels");
  AddText(*c, "--ois-gain", &o->oisGain, "the OIS gains: lens position units per pixel",
          "GAINX,GAINY");
  AddNumber(*c, "--tremor-hz", &o->tremorHz, 0.01, 1000.0, "the hand tremor's frequency");
  // By the share in the help text, 0.05 rad/s about X and Y goes with 0.02 rad/s about Z.
  AddNumber(*c, "--tremor-rad-s", &o->tremorRadPerS, 0.0, 100.0,
            "RMS tremor about X and Y, in rad/s (40 % of it about Z)");
  AddNumber(*c, "--drift-rad-s", &o->driftRadPerS, 0.0, 100.0,
            "largest constant drift per axis, in rad/s");
  AddNumber(*c, "--noise-rad-s", &o->noiseRadPerS, 0.0, 100.0,
            "largest uniform sensor noise, in rad/s");
  AddNumber(*c, "--press-rad-s", &o->pressRadPerS, 0.0, 100.0,
            "extra shake around the capture request, in rad/s");
  AddNumber(*c, "--press-width-ms", &o->pressWidthMs, 0.001, 10000.0,
            "width of the press's shake, in milliseconds");
  // This number also switches the RAW frames on, so changing it from 0 to 1 changes which files a
  // burst has.
  AddInteger(*c, "--faces", &o->faces, 0, kMaxFaces,
             "faces per frame; more than 0 also writes packed RAW frames");
  AddInteger(*c, "--raw-bit", &o->rawBit, 10, 12, "bits per RAW sample");
  AddInteger(*c, "--bayer", &o->bayer, 0, 8, "the RAW frames' Bayer pattern code");
  AddInteger(*c, "--seed", &o->seed, 0, INT64_MAX, "picks another hand");
  // With --seed 7 and --count 3 the bursts get the seeds 7, 8 and 9, so one of them can be made
  // again alone from its own seed.
  AddInteger(*c, "--count", &o->count, 1, 100000,
             "write this many bursts, FOLDER/burst_00 and on, with the seeds in sequence from "
             "--seed (a relative --tuning names the file from each burst's folder)");
  // The field stays empty when the option is absent, and the action below tests exactly that. The
  // word 'chart' is taken as the built-in image, so it does not name a file.
  AddText(*c, "--render", &o->render,
          "render the RAW frames from this image file, or from the built-in chart ('chart')",
          "IMAGE|chart");
  // The options from here on describe rendering only. They are registered independently of
  // --render, and nothing here ties them to it.
  AddNumber(*c, "--full-well", &o->fullWell, 0.0, 1e9,
            "with --render: electrons at white, for shot noise (0: none)");
  AddNumber(*c, "--read-noise", &o->readNoise, 0.0, 1e4,
            "with --render: read noise, standard deviation in RAW codes");
  // At least one band is required, so that the mean over the bands has something to average.
  AddInteger(*c, "--truth-bands", &o->truthBands, 1, 4096,
             "with --render: bands of rows that the ground truth measures (default 16)");
  AddText(*c, "--render-face", &o->renderFace,
          "with --render: a face's box in the source image, given to every frame",
          "LEFT,TOP,RIGHT,BOTTOM");
  // Rendering needs the image work; the rest of synth runs anywhere.
  SetCommandAction(
      *c, [o] { return o->render ? WithImages([&] { return RunSynth(*o); }) : RunSynth(*o); });
}

}  // namespace findsharp::tool
