// SPDX-License-Identifier: Apache-2.0
// findsharp calibrate: its options, run by calibrate/CalibrateRun.h with the
// image work.
#include <memory>

#include "calibrate/CalibrateRun.h"
#include "cli/Commands.h"
#include "image/ImageWork.h"

namespace findsharp::tool {

// Registers the calibrate subcommand: it binds each option to a field of one CalibrateOptions
// object, attaches the help and the JSON skeleton, and sets the action that passes the filled
// options to CalibrateRun inside WithImages. Nothing is estimated here; the fields are filled when
// the command line is parsed, after this function has returned. The options object is therefore
// shared, and the lambdas that hold it by value keep it alive for the bindings that only refer to
// its fields.
void AddCalibrateCommand(CLI::App& app) {
  auto o = std::make_shared<CalibrateOptions>();
  CLI::App* c = app.add_subcommand(
      "calibrate", "estimate the tuning's gyroOffsetUs from bursts with RAW frames");
  // The +-30 ms here and the numbers in brackets in the option texts are plain text, not read from
  // CalibrateOptions; a changed default has to be changed in these strings as well.
  SetCommandDetails(
      *c,
      "Estimates gyroOffsetUs from two measures over +-30 ms around the tuning's value "
      "(docs/calibration.md): the frames' motion (consecutive frames registered strip by strip "
      "of rows on the green pixels against the rotation the gyro trace gives between the rows' "
      "exposures) and the blur (the smear the library's score predicts per band against the "
      "blur measured on the RAW frames), combined by their resampled spreads. Prints the "
      "estimate, its interval, what it rests on, each measure's curve and the tuning entry with "
      "the new value. BURST is a burst's folder or manifest, or a folder searched for bursts "
      "as select searches it; a burst named twice counts once. Needs at least 3 bursts with RAW "
      "frames and motion (10 bursts of 6 frames for about 0.1 ms); the scene must be still and "
      "the motion a rotation. Exit 1 with \"cannot estimate\", the reason and what to record "
      "instead when the bursts cannot tell. "
      "Writes no tuning file unless --write names a new one.");
  // Required together with a negative expected count means one or more values.
  c->add_option("BURST", o->bursts, "the bursts' folders or manifests, or folders of bursts")
      ->required()
      ->expected(-1);
  // Assigned through a callback, so the field keeps its initial value when the option is not
  // given.
  c->add_option_function<std::string>(
       "--tuning", [o](const std::string& path) { o->tuning = path; },
       "use this tuning file instead of the ones the manifests name")
      ->type_name("FILE");
  c->add_flag("--readout", o->readout,
              "also estimate the frames' readout time, from how the bands' own gyroOffsetUs "
              "change with their rows (seldom placed on 10 bursts; docs/calibration.md)");
  c->add_flag("--ois", o->ois,
              "also estimate oisOffsetUs (entries with oisflag 2): gyroOffsetUs first with the OIS "
              "samples left out, oisOffsetUs then with it held; not with --readout");
  AddNumber(*c, "--range-ms", &o->rangeMs, 2.0, 100.0,
            "gyroOffsetUs searched this far on both sides of the tuning's value (30)");
  AddNumber(*c, "--ois-range-ms", &o->oisRangeMs, 2.0, 100.0,
            "oisOffsetUs searched this far on both sides of the tuning's value (30)");
  AddNumber(*c, "--readout-range", &o->readoutRangePc, 4.0, 60.0,
            "readout accepted this many percent on both sides of the frames' value (30)");
  // In percent here, whereas EstimateFromMotion takes a fraction: 95 has to reach it as 0.95.
  AddNumber(*c, "--confidence", &o->confidencePc, 50.0, 99.9,
            "the interval's confidence in percent (95)");
  AddInteger(*c, "--resamples", &o->resamples, 20, 100000,
             "resamplings of the bursts (and of the bands within each) for the interval (400)");
  // The braces make the shifted one 64 bits wide; a plain int could not be shifted by 52.
  AddInteger(*c, "--seed", &o->seed, 0, int64_t{1} << 52, "seed of the resampling (1)");
  c->add_option("--plot", o->plot, "write a PNG of the match curve and the bands' blur")
      ->type_name("PNG");
  c->add_option("--write", o->write,
                "write a copy of the tuning file with the new value here (never the input)")
      ->type_name("FILE");
  c->add_flag("--quiet", o->quiet, "no progress on stderr");
  c->add_flag("--json", o->json, "print the result as JSON (docs/json-schema.md)");
  SetJsonSkeleton(*c, &CalibrateJsonSkeleton);
  // The outer lambda owns a share of the options, while the inner one only borrows it by reference
  // and so must run before the outer returns. The value WithImages returns becomes the action's
  // result.
  SetCommandAction(*c, [o] { return WithImages([&] { return CalibrateRun(*o); }); });
}

}  // namespace findsharp::tool
