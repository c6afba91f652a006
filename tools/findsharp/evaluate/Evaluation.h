// SPDX-License-Identifier: Apache-2.0
// findsharp evaluate and preview: the library's scores and choice beside
// what the frames look like. Per frame the score (second pass), the image
// sharpness of the RAW frame (ImageSharpness: Tenengrad of the green plane,
// over the face boxes when the frames have faces) and the rendered ground
// truth when the burst has it; per burst the choice against the sharpest
// frame; over all bursts the correlations, the top-1 agreement and the
// sharpness regret.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "burst/Burst.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct FrameEvaluation {
  int frameNo = 0;
  std::optional<double> motionPx;  // absent when the second pass failed
  bool eligible = false;
  std::optional<double> sharpness;  // absent without RAW data
  std::optional<double> truthPx;
  int slices = 0;  // imageW / offsetW of the calibration in effect; 0 unknown
  // Faces the blink detector counted with open eyes (the eye-open pass only;
  // the entry point gives no count per face).
  std::optional<int> openEyes;
};

struct BurstEvaluation {
  std::string manifestPath;
  std::vector<FrameEvaluation> frames;
  std::optional<size_t> chosen;  // index into frames
  int result = 255;
  // The same burst ranked otherwise: by the blur spread (rankMode 1), and,
  // when it goes through the eye-open pass (RAW frames with faces), by the
  // image measure (rankMode 2).
  struct Ranking {
    int rankMode = 0;
    bool replayed = false;
    int result = 255;
    std::optional<size_t> chosen;  // index into frames
  };
  std::array<Ranking, 2> rankings{{{1, false, 255, std::nullopt}, {2, false, 255, std::nullopt}}};
};

// Replays one burst through the library (the pass select would use) and
// measures every frame; adds the coverage and zero-reading warnings of its
// frames to warnings when given. Bursts of fewer than 2 frames are an
// InputError. StartLibrary must have run.
BurstEvaluation EvaluateBurst(const std::string& manifest, const LibraryCommandOptions& options,
                              std::vector<Warning>* warnings = nullptr);

// evaluate's members of the JSON document, all null (the exit-2 document).
OrderedJson EvaluateJsonSkeleton();

struct EvaluateOptions {
  std::vector<std::string> bursts;
  bool json = false;
  bool libraryLog = false;  // pass the library's log lines on to stderr
  std::optional<std::string> tuning;
};

int RunEvaluate(const EvaluateOptions& options);

struct PreviewOptions {
  std::string burst;
  std::string outputFolder;
  bool libraryLog = false;
  std::optional<std::string> tuning;
};

int RunPreview(const PreviewOptions& options);

}  // namespace findsharp::tool
