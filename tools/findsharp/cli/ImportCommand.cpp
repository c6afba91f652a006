// SPDX-License-Identifier: Apache-2.0
// findsharp import FOLDER --gyro LOG --frames LIST --size WxH --tuning PATH
// [options]: a burst from recorded logs (docs/import.md).
#include <memory>

#include "cli/Commands.h"
#include "import/ImportRun.h"

namespace findsharp::tool {

// Registers import and collects its many arguments in one ImportArguments object, which RunImport
// reads after the parse. The parser itself enforces just the required arguments and the numeric
// ranges. How options depend on each other is not declared here: a CSV-only option beside a text
// log, for example, passes the parse. Optional settings stay unset when absent, so that RunImport
// can tell a default from a given value.
void AddImportCommand(CLI::App& app) {
  auto a = std::make_shared<ImportArguments>();
  CLI::App* c =
      app.add_subcommand("import", "build a burst from recorded gyro, OIS and frame logs");
  SetCommandDetails(
      *c,
      "Reads a gyro log (the IMU text log with its metadata header, or plain CSV with\n"
      "--columns, --time-unit and --rate-unit), an optional OIS log in the same ways,\n"
      "and a CSV list of frame start times; turns the samples into the library's axes\n"
      "and units and gives each frame the samples of its exposure window plus a\n"
      "margin (--margin-us, or the tuning entry's time offsets). Writes the burst into\n"
      "FOLDER and prints, per frame, its window and whether the samples span it.\n"
      "docs/import.md has a worked example for each input format and the axes.");
  c->add_option("FOLDER", a->folder, "the folder to write the burst into")->required();
  c->add_option("--gyro", a->gyro, "the gyro log")->required()->type_name("FILE");
  c->add_option("--format", a->format, "the gyro log's layout: auto, text or csv (default auto)")
      ->type_name("FORMAT");
  // AddText gets raw pointers to members of the arguments object. They stay valid because the
  // action registered at the end shares ownership of that object.
  AddText(*c, "--columns", &a->columns,
          "CSV: the columns of time and rates, numbers from 0 or header names "
          "(default t=0,x=1,y=2,z=3)",
          "t=N,x=N,y=N,z=N");
  AddText(*c, "--time-unit", &a->timeUnit,
          "CSV: the unit of the times, ns, us, ms or s (else the header's column name)", "UNIT");
  AddText(*c, "--rate-unit", &a->rateUnit,
          "CSV: rad or deg per second (else the header's column names)", "UNIT");
  AddText(*c, "--orientation", &a->orientation,
          "the library's X, Y, Z from the log's axes, e.g. yXz; replaces a text log's own "
          "(CSV default XYZ)",
          "AXES");
  // The offset may be negative, as either clock can be ahead. The bounds are 2^53 =
  // 9007199254740992 microseconds, about 285 years, and every integer between them is exact in a
  // double. The shift needs int64_t, since shifting a 32-bit int by 53 is undefined.
  AddInteger(*c, "--gyro-clock-offset-us", &a->gyroClockOffsetUs, -(int64_t{1} << 53),
             int64_t{1} << 53, "added to the gyro log's times to put them on the frames' clock");
  AddText(*c, "--ois", &a->ois, "the OIS log (lens positions)", "FILE");
  c->add_option("--ois-format", a->oisFormat, "the OIS log's layout: auto, text or csv")
      ->type_name("FORMAT");
  AddText(*c, "--ois-columns", &a->oisColumns, "CSV: the OIS log's columns", "t=N,x=N,y=N,z=N");
  AddText(*c, "--ois-time-unit", &a->oisTimeUnit, "CSV: the unit of the OIS log's times", "UNIT");
  AddText(*c, "--ois-orientation", &a->oisOrientation,
          "the library's OIS x, y, z from the log's axes", "AXES");
  // Separate from the gyro log's offset: the two logs may come from different clocks, and each is
  // moved onto the frames' clock by its own amount.
  AddInteger(*c, "--ois-clock-offset-us", &a->oisClockOffsetUs, -(int64_t{1} << 53),
             int64_t{1} << 53, "added to the OIS log's times");
  c->add_option("--frames", a->frames,
                "the frame list: CSV with start and optionally exposure, readout, frame_no")
      ->required()
      ->type_name("FILE");
  AddText(*c, "--frame-time-unit", &a->frameTimeUnit,
          "the unit of frame list columns named without a suffix", "UNIT");
  // Whole microseconds up to INT32_MAX, which is about 2147 seconds.
  AddInteger(*c, "--exposure-us", &a->exposureUs, 0, INT32_MAX,
             "every frame's exposure time, for a list without an exposure column");
  // A number rather than an integer, so fractions of a microsecond are accepted; the upper bound
  // of 1e9 is 1000 seconds.
  AddNumber(*c, "--readout-us", &a->readoutUs, 0.0, 1e9,
            "every frame's readout time, for a list without a readout column (else the text "
            "log's frame_readout_time)");
  // type_name only sets the label shown in the help and checks nothing, so a size that is not of
  // the form WIDTHxHEIGHT is not refused by that label.
  c->add_option("--size", a->size, "the frame size in pixels")
      ->required()
      ->type_name("WIDTHxHEIGHT");
  AddText(*c, "--camera", &a->camera,
          "the camera's identity, as a tuning entry matches it (default 0,0,0, no device)",
          "TYPE,FRONT,ID[,DEVICE]");
  // Unlike the clock offsets this is a point in time, so negative values are refused.
  AddInteger(*c, "--request-us", &a->requestUs, 0, int64_t{1} << 53,
             "the capture request's time on the frames' clock (default: the first frame's)");
  // An explicit 0 differs from leaving the option out: 0 asks for no margin at all, while an
  // absent value lets the tuning entry's offsets decide. The upper bound is 1000 seconds.
  AddInteger(*c, "--margin-us", &a->marginUs, 0, 1000000000,
             "time kept on each side of a frame's exposure window (default: the magnitude of "
             "the tuning entry's gyro and OIS offsets)");
  c->add_option("--tuning", a->tuning,
                "the tuning file that the manifest names, relative to FOLDER")
      ->required()
      ->type_name("PATH");
  c->add_option("--raw", a->raw, "a packed RAW frame, once per frame in order (with --faces)")
      ->type_name("FILE");
  AddInteger(*c, "--raw-bit", &a->rawBit, 10, 12, "bits per RAW sample, 10 or 12 (default 10)");
  AddInteger(*c, "--bayer", &a->bayer, 0, 8, "the RAW frames' Bayer pattern code (default 0)");
  AddText(*c, "--faces", &a->faces,
          "face boxes: CSV frame_no,left,top,right,bottom[,roll,pitch,yaw]", "FILE");
  c->add_option("--description", a->description,
                "text put before the import's own account in the manifest's description")
      ->type_name("TEXT");
  // One choice for every CSV file read. Files with different delimiters can be mixed only by
  // leaving this out, as each file's first line then decides.
  AddText(*c, "--delimiter", &a->delimiter,
          "CSV: the character between fields of every CSV file read, comma, semicolon or tab "
          "(default: each file's own, from its first line)",
          "comma|semicolon|tab");
  c->add_flag("--inline", a->inlineSamples,
              "write the samples into the manifest instead of CSV files");
  c->add_flag("--force", a->force,
              "write the burst even when no frame of it can be scored as given (by default "
              "import then fails and writes nothing)");
  // Captures the shared pointer by value; a reference would dangle once this function returns,
  // before the parse has even begun. RunImport's result is the exit code.
  SetCommandAction(*c, [a] { return RunImport(*a); });
}

}  // namespace findsharp::tool
