// SPDX-License-Identifier: Apache-2.0
#include "CoreViews.h"

#include <cstring>
#include <vector>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "eyeopen/FaceCrop.h"
#include "eyeopen/FaceScreening.h"
#include "eyeopen/RawToGrey.h"
#include "motion/MotionScore.h"
#include "motion/RowGrid.h"
#include "motion/ScoreDiagnostics.h"
#include "replay/BurstReplay.h"
#include "replay/LibraryApi.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {
namespace {

// Computes two views of a single burst frame that the library's exported functions do not hand
// out: its motion score split into bands, and the grey crops of its faces. ScoreBands first runs
// the library's second pass to learn the calibration, then gives that calibration to the scoring
// core with a diagnostics record. MakeFaceCrops loads the RAW data, checks its size, notes which
// faces pass the limits and then has the crops written. Both take the frame by a bounds-checked
// index and report bad input as an InputError naming the manifest, line and field.
std::string FrameField(size_t index) { return "frames[" + std::to_string(index) + "]"; }

}  // namespace

FrameBandsView ScoreBands(const Burst& burst, size_t index, bool log) {
  const BurstFrame& frame = burst.frames.at(index);
  const LibraryEntryPoints& functions = LibraryFunctions();
  RequireExport(functions.processSecond != nullptr, "FindsharpframeProcessSencond",
                "the calibration of a frame's bands");
  LibraryCommandOptions options;
  options.quiet = !log;
  StartLibrary(options);
  LibraryHandle handle(false);
  const FrameOutcome outcome = ScoreFrame(handle.get(), burst, index, functions);
  if (handle.get() == nullptr || outcome.secondPassResult != 0) {
    throw InputError(burst.manifestPath, frame.manifestLine, FrameField(index),
                     "the library's second pass refused the frame (it returned " +
                         std::to_string(outcome.secondPassResult) + "), so it has no bands");
  }
  FrameBandsView view;
  view.calibration = outcome.secondPass.algoInfo;
  // A new FrameCall is needed because scoring rewrites the samples it is given (gyro integrated to
  // angles, OIS shifts scaled); reusing the second pass's samples would apply those steps twice.
  FrameCall call(frame);
  RowGrid grid;
  ScoreDiagnostics diagnostics;
  double score = 0.0;
  // A frame that cannot be scored does not throw here: the core's result goes into the view, so
  // callers check it before trusting the score or bands.
  view.result = ScoreFrameMotion(*call.imageInfo(), *call.gyroInfo(), call.oisInfo(),
                                 view.calibration, grid, &score, &diagnostics);
  view.rows = diagnostics.rows;
  view.cols = diagnostics.cols;
  view.score = score;
  // Copied field by field because the module exports these records as raw bytes, which must match
  // the packed 100-byte layout.
  for (const BandDiagnostics& band : diagnostics.bands) {
    BandRecord record;
    record.band = band.band;
    record.firstRow = band.firstRow;
    record.lastRow = band.lastRow;
    record.startX = band.startX;
    record.startY = band.startY;
    record.extent = band.extent;
    record.xMin = band.xMin;
    record.xMax = band.xMax;
    record.yMin = band.yMin;
    record.yMax = band.yMax;
    record.gyroCovered = band.gyroCovered;
    record.gyroUncovered = band.gyroUncovered;
    record.oisCovered = band.oisCovered;
    record.oisUncovered = band.oisUncovered;
    record.gyroStartUs = band.gyroStartUs;
    record.gyroEndUs = band.gyroEndUs;
    record.oisStartUs = band.oisStartUs;
    record.oisEndUs = band.oisEndUs;
    view.bands.push_back(record);
  }
  return view;
}

FaceCropsView MakeFaceCrops(const Burst& burst, size_t index) {
  const BurstFrame& frame = burst.frames.at(index);
  if (frame.faces.empty() || !burst.rawFormat) {
    throw InputError(burst.manifestPath, frame.manifestLine, FrameField(index) + ".faces",
                     "the frame has no RAW data and faces to crop");
  }
  const ImageInfo& info = frame.imageInfo;
  const std::vector<uint8_t> raw = LoadRawFrame(frame);
  // The crop code below receives only a pointer and the frame's dimensions, so the length has to
  // be checked here.
  if (raw.size() != RawFrameBytes(info.imageW, info.imageH, burst.rawFormat->rawBit)) {
    throw InputError(
        burst.manifestPath, frame.manifestLine, FrameField(index) + ".raw",
        "holds " + std::to_string(raw.size()) + " bytes, not the frame's " +
            std::to_string(RawFrameBytes(info.imageW, info.imageH, burst.rawFormat->rawBit)));
  }
  // As the eye-open call hands them over: the boxes and angles in face order.
  std::vector<FaceRect> rects;
  std::vector<FaceAngle> angles;
  for (const FaceBox& face : frame.faces) {
    rects.push_back(face.rect);
    angles.push_back(face.angle);
  }
  // A handle's limits, which nothing changes.
  const FaceLimits limits;
  FaceCropsView view;
  // Which faces make a crop, in order: the crops fill the grey buffer one
  // after another.
  for (size_t i = 0; i < rects.size(); ++i) {
    const CropBox box = AlignCropBox(rects[i], info.imageW, info.imageH);
    if (FaceOK(limits, SaturateToInt32(box.Width()), SaturateToInt32(box.Height()),
               angles[i].faceYaw, angles[i].facePitch)) {
      // Crop k belongs to faces[k] and boxes[4k] to boxes[4k + 3]. If faces 0 and 2 of three pass,
      // faces is {0, 2} and boxes holds eight values.
      view.faces.push_back(static_cast<int>(i));
      view.boxes.insert(view.boxes.end(), {box.left, box.top, box.right, box.bottom});
    }
  }
  // Sized for every face, since the number of crops is known only after the call.
  view.grey.assign(rects.size() * static_cast<size_t>(kCropBytes), 0);
  view.count =
      RawDataPreProcess(limits, raw.data(), info.imageW, info.imageH, burst.rawFormat->rawBit,
                        burst.rawFormat->bayerPattern, static_cast<int32_t>(rects.size()),
                        rects.data(), angles.data(), view.grey.data());
  // Drops the unused tail, and a negative count becomes zero before the cast could turn it into a
  // huge size.
  view.grey.resize(static_cast<size_t>(view.count > 0 ? view.count : 0) * kCropBytes);
  return view;
}

}  // namespace findsharp::tool
