// SPDX-License-Identifier: Apache-2.0
// The burst being collected: its records, its frame counter and the open-eye
// count its frames are recorded with, and the choice made with its last frame
// (SelectFrame).
//
// A burst holds the frames of one capture request (mApkCaptureTime). A frame
// of another request means that the burst in progress will never be
// completed (one of its frames was refused, or the caller gave up on it):
// the burst is dropped with a WARN line and the frame starts the next one. So
// one refused frame cannot mix its burst's records into the next burst and
// shift every later choice of the handle. Frames of the same request still
// complete their burst, so a caller that retries a refused frame keeps
// working.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "select/FrameInfo.h"

namespace findsharp {

class BurstState {
 public:
  // Frames counted since the burst began.
  int32_t FrameCount() const { return mFrame; }
  const std::vector<FrameInfo>& Records() const { return mRecords; }
  // The open-eye count a frame is recorded with when its pass brings none:
  // the last count handed over in this burst, 0 at its start.
  int32_t EyeOpenCount() const { return mEyeOpenNum; }

  // Drops an unfinished burst whose first counted frame belongs to another
  // capture request than `image` (WARN under SelectFrame, with the number of
  // frames dropped and both requests). Returns true when it dropped one.
  bool DropOtherRequest(const ImageInfo& image);

  // Records the frame with its motion score (and its open-eye count, when
  // its pass counted one; otherwise EyeOpenCount()) and counts it, after
  // dropping an unfinished burst of another capture request. framesNum is the
  // burst size the caller states for this frame (1..10). Until the count
  // reaches framesNum returns 255; with the burst's last frame ranks the
  // records (RankBurst with lamda) and returns the chosen frameNo (or 255),
  // and starts afresh. A count past framesNum (the caller changed the size
  // mid-burst) is logged, gets 255 and starts afresh too. May throw
  // std::bad_alloc before the frame is recorded; the frame is then not
  // counted.
  //
  // With byImage (rankMode 2) the frame is recorded with imageMeasure, and
  // the burst's last frame ranks it with RankBurstByImageMeasure when every
  // record has a measure; otherwise (WARN under SelectFrame) with RankBurst
  // on the scores, which rankMode 2 passes as blur spreads.
  int32_t SelectFrame(const ImageInfo& image, int32_t framesNum, float score,
                      std::optional<int32_t> eyeOpenNum, float lamda, bool byImage = false,
                      std::optional<ImageMeasure> imageMeasure = std::nullopt);

  // Starts afresh: no records, counter and open-eye count 0 (the records'
  // storage is kept).
  void Reset();

 private:
  int32_t mFrame = 0;
  int32_t mEyeOpenNum = 0;
  std::vector<FrameInfo> mRecords;
};

}  // namespace findsharp
