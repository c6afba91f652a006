// SPDX-License-Identifier: Apache-2.0
// A pitfall of the score's coverage test: the library takes a cell whose
// integrated gyro X angle, or whose OIS X shift (oisflag 2), is exactly 0 as
// not covered by samples and skips it. Gyro X rates of exactly 0 keep the X
// angle at 0, and an OIS driver that reports X positions centred on 0 does
// the same to the OIS test: the frame then scores 0 and is never chosen,
// however blurred it is. These checks find such readings in a burst.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "burst/Burst.h"
#include "report/LibraryCommand.h"

namespace findsharp::tool {

struct ZeroReadings {
  size_t gyroX = 0;  // gyro samples whose X rate is exactly 0
  size_t gyroSamples = 0;
  size_t oisX = 0;  // OIS samples whose X position is exactly 0
  size_t oisSamples = 0;
};

ZeroReadings CountZeroReadings(const BurstFrame& frame);

// One warning (kind "zero-reading") for each stream of a frame that has
// such readings.
std::vector<Warning> ZeroReadingWarnings(const Burst& burst);

}  // namespace findsharp::tool
