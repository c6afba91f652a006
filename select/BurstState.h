// The burst being collected: its records and frame counter, and the values
// of the frame being handed over to it.
#pragma once

#include <cstdint>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "select/FrameInfo.h"

namespace findsharp {

class BurstState {
 public:
  // Frames received since the burst began.
  int32_t FrameCount() const { return mFrame; }
  const std::vector<FrameInfo>& Records() const { return mRecords; }

  // Appends a frame's record and counts the frame. May throw std::bad_alloc;
  // the state is then unchanged.
  void Add(const FrameInfo& record) {
    mRecords.push_back(record);
    ++mFrame;
  }

  // Starts afresh: no records, counter and handed-over values 0.
  void Reset() {
    mFrame = 0;
    eyeOpenNum = 0;
    score = 0.0f;
    mRecords.clear();
  }

  // The frame being handed over: its open-eye count (kept from frame to
  // frame until the burst ends) and its motion score.
  int32_t eyeOpenNum = 0;
  float score = 0.0f;

 private:
  int32_t mFrame = 0;
  std::vector<FrameInfo> mRecords;
};

}  // namespace findsharp
