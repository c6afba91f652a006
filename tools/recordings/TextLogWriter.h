// SPDX-License-Identifier: Apache-2.0
// Writing samples as the IMU text log that SampleLogReader reads (and that
// gyro-stabilisation tools read): times in microseconds (tscale 0.000001),
// rates in radians per second as the shortest text of each float (gscale
// 1), in the library's axes (orientation XYZ). Reading the file back gives
// the same samples bit for bit.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

namespace findsharp::recordings {

struct TextLogHeader {
  std::string id = "findsharp";
  std::string note;                      // one line; line breaks become blanks
  std::optional<double> frameReadoutMs;  // frame_readout_time
};

// The samples as written, in their order; false when the stream failed.
bool WriteTextLog(std::ostream& out, const TextLogHeader& header,
                  const std::vector<SensorSample>& samples);

}  // namespace findsharp::recordings
