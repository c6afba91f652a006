// What select finds for a burst: the library's pass over the burst, one row
// per frame and the chosen frame; shared by the select command and the
// Python package so that both report the same thing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Burst.h"
#include "BurstReplay.h"
#include "LibraryCommand.h"
#include "TuningFile.h"

namespace findsharp::tool {

// The ranking's limits: scores at or below the floor never count, scores
// below the sharpness limit are always eligible.
inline constexpr float kScoreFloor = 1.1920929e-07f;
inline constexpr float kSharpEnough = 3.0f;

struct SelectRow {
  int frameNo = 0;
  int64_t shutterLag = 0;
  bool ranked = false;  // the library recorded the frame for the choice
  bool scored = false;  // its second pass succeeded
  float motion = 0.0f;
  std::optional<int> openEyes;
  bool eligible = false;
  CameraMatch entry;
};

struct SelectReport {
  Pass pass = Pass::kFirst;
  ReplayOutcome outcome;
  std::vector<SelectRow> rows;
  float lamda = 0.0f;  // the tuning file's, as the library reads it
  bool lamdaFromFile = false;
  // lamda x the best score of the ranked frames: frames at or below it are
  // eligible (as are those below kSharpEnough). Absent when no ranked frame
  // has a score above kScoreFloor.
  std::optional<float> threshold;
  bool chosen = false;  // the library chose a frame: outcome.result is its frameNo
};

// The burst through the first pass (or the eye-open pass when its frames
// carry RAW data and faces, unless firstPassOnly), then the second pass per
// frame. InputError for a burst of fewer than 2 frames, a tuning file that
// the library cannot load or an entry point that the library lacks; then
// starts the library with the options' switches and log settings
// (StartLibrary) and replays the burst.
SelectReport SelectFrame(const Burst& burst, bool firstPassOnly,
                         const LibraryCommandOptions& options);

// The report as select --json prints it.
OrderedJson SelectJson(const Burst& burst, const SelectReport& report);

}  // namespace findsharp::tool
