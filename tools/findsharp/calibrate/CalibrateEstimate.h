// SPDX-License-Identifier: Apache-2.0
// The time calibration of a camera from bursts with RAW frames: the gyro
// time offset (gyroOffsetUs), and on request the readout time and the OIS
// time offset, estimated by matching the blur that the library's score
// predicts for each row band against the blur measured on the band's RAW
// pixels.
//
// For a candidate value every frame is scored again with the library's
// motion target (ScoreFrameMotion with a diagnostics record, the same code
// the device runs), and again with the exposure cut in halves whose windows
// tile the whole one; the sum of each band's track boxes over the halves
// gives the predicted smear along x and y. The measured side is the band's
// gradient energy per axis on the green plane (render::BandAxisEnergy): a
// smear of b pixels along an axis turns its inverse into w + b, up to the
// scene's scale. The rows are followed between frames (the camera moves;
// each frame's shift against a reference frame from the phase correlation
// of the green planes), so that a band is measured on the same part of the
// scene in every frame, its prediction interpolated between the bands its
// rows fall in. Per band and axis, log(inverse energy) and log(w +
// predicted), each less its mean over the burst's frames (the scene
// cancels), share one slope (at least 0) and one edge width w per burst; the
// match cost of the candidate is the bursts' residual sum of squares over
// their total sum of squares. The estimate is the minimum of the cost,
// searched coarse to fine; its interval comes from resampling the bursts and
// the bands within them. The readout comes from the same trials: each group
// of bands (by when it is read) has its own best offset, and a wrong readout
// moves them apart in proportion to when they are read. The OIS offset is
// searched with the gyro offset held (found before with the OIS samples left
// out): the smear follows the gyro's rotation less the lens's share c of it,
// so to first order a gyro offset off by e and an OIS offset off by e / c
// predict the same blur. The OIS offset's interval therefore resamples the
// gyro offset as well, moving the OIS offset by how much its best value
// moves with the held gyro offset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "burst/Burst.h"

namespace findsharp::tool {

inline constexpr int kMinCalibrationBursts = 3;
inline constexpr int kMinCalibrationFrames = 3;  // RAW frames per burst

// The values a trial scores with; readoutScale multiplies every frame's
// recorded readout time.
struct CalibrationTrial {
  double gyroOffsetUs = 0.0;
  double oisOffsetUs = 0.0;
  double readoutScale = 1.0;
};

enum class CalibratedValue { kGyroOffset, kReadout, kOisOffset };

struct CalibrationSettings {
  double gyroRangeUs = 30000.0;  // searched on both sides of the tuning's value
  double oisRangeUs = 30000.0;
  double readoutRange = 0.3;  // readout scales accepted: [1 - r, 1 + r]
  bool readout = false;
  // The OIS offset as well: the gyro offset first with the OIS samples left
  // out, then the OIS offset with it held (the blur cannot tell the two
  // apart when both move); needs an entry with oisflag 2, excludes the
  // readout.
  bool ois = false;
  int resamples = 400;
  // The gyro offset from the frames' motion as well as from the blur
  // (without --readout and --ois), combined by their resampled spreads.
  bool frameMotion = true;
  double confidence = 0.95;
  uint64_t seed = 1;
};

// One band of one frame, measured and predicted at the best values.
struct BandMatch {
  int band = 0;
  int firstRow = 0, lastRow = 0;
  // The predicted smear (the score's track boxes of the exposure's halves
  // summed), px, where the band's rows lie in this frame
  // (interpolated between two bands when the camera moved).
  double predictedX = 0.0, predictedY = 0.0;
  // The measured smear in pixels as the band's fit reads it back
  // ((normalised inverse energy - a) / c); absent where the fit has no slope.
  std::optional<double> measuredX, measuredY;
};

struct FrameMatch {
  int frameNo = 0;
  double score = 0.0;  // the library's score at the best values
  std::vector<BandMatch> bands;
};

struct BurstMatch {
  std::string manifest;
  std::vector<FrameMatch> frames;
};

struct MatchPoint {
  double value = 0.0;  // µs for the offsets, the readout in µs of the first frame
  double cost = 0.0;   // residual share, 0 (perfect) to 1 (no match)
};

struct ValueEstimate {
  CalibratedValue which = CalibratedValue::kGyroOffset;
  std::string name;    // "gyroOffsetUs", "readoutTimeUs", "oisOffsetUs"
  double start = 0.0;  // the tuning's (or the frames') value
  double estimate = 0.0;
  double low = 0.0, high = 0.0;                  // the confidence interval
  double searchedLow = 0.0, searchedHigh = 0.0;  // the range with full sample coverage
  std::vector<MatchPoint> curve;                 // every value tried, in order of value
  // The readout's groups of bands: when each is read (0 the first row, 1
  // the last band's) and its own best gyroOffsetUs at the frames' readout.
  std::vector<std::array<double, 2>> groups;
};

// One measure's own estimate of the gyro offset (the blur match, the
// frames' motion), before they are combined.
struct MeasureEstimate {
  std::string name;  // "blur", "frame motion"
  bool ok = false;
  std::string refusal;  // why it gives no estimate
  double estimate = 0.0, low = 0.0, high = 0.0;
  double share = 0.0;             // its weight in the result, 0 to 1
  std::vector<MatchPoint> curve;  // every value tried
};

struct CalibrationOutcome {
  bool estimated = false;
  std::string refusal;  // why not, when not estimated
  // What to record instead, with a refusal that better bursts would mend.
  std::string advice;
  // Bursts, frames and strips left out, and why; bursts named twice.
  std::vector<std::string> notes;
  // What the gyro offset rests on: "frame motion", "blur" or
  // "frame motion and blur"; the measures' own estimates.
  std::string measure;
  std::vector<MeasureEstimate> measures;
  std::vector<ValueEstimate> values;
  std::vector<BurstMatch> bursts;  // predicted against measured at the best values
  int burstsUsed = 0;
  int framesUsed = 0;
  double readoutUs = 0.0;  // the first frame's recorded readout
  // With the OIS offset: the share of the motion the lens takes out at the
  // best values (1 less the smear with the OIS samples over the one without).
  double lensShare = 0.0;
  // With the OIS offset: how far its best value moves per microsecond that
  // the held gyro offset moves (measured at the best values); its interval
  // carries the gyro offset's uncertainty through this. Not measured (the
  // nudged searches had no minimum inside their trials): 1 / lensShare.
  double oisPerGyro = 0.0;
  bool oisPerGyroMeasured = false;
  FindSharpAlgoInfo calibration{};
};

// The calibration of the bursts' camera: every burst needs RAW frames and
// the same calibration values (one tuning entry); bursts whose entry
// differs, too few bursts, too little motion, frames without RAW data, a
// flat match curve or a best value at the edge of the covered range give a
// refusal, never a number. Reads the RAW frames once; progress on stderr
// when `progress` is set.
CalibrationOutcome Calibrate(const std::vector<Burst>& bursts,
                             const std::vector<FindSharpAlgoInfo>& calibrations,
                             const CalibrationSettings& settings, bool progress);

}  // namespace findsharp::tool
