// SPDX-License-Identifier: Apache-2.0
// A frame's records for the motion tests: the test kit's frame records.
#pragma once

#include "support/FrameRecords.h"
#include "support/LogAssertions.h"

namespace findsharp::test {

using MotionFrame = FrameRecords;

}  // namespace findsharp::test
