// SPDX-License-Identifier: Apache-2.0
// The tuning files the pass targets choose from, written once per process:
// calibration entries for a spread of cameras (every OIS mode, grid cells
// from none to the whole int32 range, extreme gains and focal lengths), with
// different tolerances, and paths that cannot be loaded.
//
// Camera keys (deviceType frontFlag cameraID name) of the entries:
//   0 0 0 imx766   OIS mode 2, cell 160     1 0 2 ov64b   OIS mode 1, cell 200
//   0 1 1 s5k3p9   OIS mode 0, cell 128     2 0 3 gyro3   OIS mode 3 (refused)
//   3 0 0 zero     cell 0                   4 0 0 neg     cell -160, OIS mode -1
//   5 0 0 huge     cell 1e20                6 0 0 minus1  cell -1
//   7 0 0 wild     gains, offsets and focal length near the float limit
//   8 0 0 nofocal  focal length 0           9 0 0 tiny    negative focal length
//  10 0 0 denorm   subnormal focal length, zero gains
// No positive cell is below 128 pixels, which bounds the grid of any frame of
// at most 8192 pixels a side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace findsharp::fuzz {

const std::vector<std::string>& TuningPaths();

}  // namespace findsharp::fuzz
