// SPDX-License-Identifier: Apache-2.0
#include "recordings/TextLogWriter.h"

#include <charconv>

#include "recordings/SampleLog.h"

namespace findsharp::recordings {
namespace {

// Writes a text log: a header, then one line per sample. WriteTextLog passes numbers through
// std::to_chars, whose shortest form reads back to the same value whatever the stream's locale or
// precision, and passes the header's texts through OneLine.
template <typename T>
std::string ShortestText(T value) {
  char text[40];
  auto [stop, error] = std::to_chars(text, text + sizeof(text), value);
  (void)error;  // 40 characters hold any float, double or 64-bit integer
  // to_chars writes no terminating null, so the string is built from the range up to stop.
  return std::string(text, stop);
}

// A line break inside id or note would otherwise start a line that looks like another entry.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

bool WriteTextLog(std::ostream& out, const TextLogHeader& header,
                  const std::vector<SensorSample>& samples) {
  out << kTextLogMagic << '\n';
  out << "version,1.1\n";
  out << "id," << OneLine(header.id) << '\n';
  out << "orientation,XYZ\n";
  if (!header.note.empty()) out << "note," << OneLine(header.note) << '\n';
  if (header.frameReadoutMs)
    out << "frame_readout_time," << ShortestText(*header.frameReadoutMs) << '\n';
  out << "tscale,0.000001\n";
  out << "gscale,1\n";
  out << "t,gx,gy,gz\n";
  for (const SensorSample& sample : samples) {
    const uint64_t time = sample.timestampUs;  // packed member: copy before binding
    out << ShortestText(time) << ',' << ShortestText(sample.x) << ',' << ShortestText(sample.y)
        << ',' << ShortestText(sample.z) << '\n';
  }
  // Flushing first lets the result cover errors that show only when buffered text is written out.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace findsharp::recordings
