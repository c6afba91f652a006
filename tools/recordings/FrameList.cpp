// SPDX-License-Identifier: Apache-2.0
#include "recordings/FrameList.h"

#include <array>
#include <cmath>
#include <set>
#include <string_view>

#include "recordings/RecordingError.h"
#include "recordings/TextLines.h"

namespace findsharp::recordings {
namespace {

// Reads a frame CSV in two passes over one LineReader: the header line fixes where each known
// column sits and the single time unit they share, then each later line becomes one FrameTiming
// checked against the line before it. ColumnNamed turns a header name into a Column and an
// optional unit, and the place array carries the result into the line loop. The first fault ends
// the reading with a RecordingError, so a caller gets a complete list or none. The enum values
// index both kColumnNames and place, so their order must stay in step.
enum Column { kStart, kExposure, kReadout, kFrameNo, kColumns };
constexpr const char* kColumnNames[] = {"start", "exposure", "readout", "frame_no"};

struct HeaderColumn {
  Column column;
  std::optional<TimeUnit> unit;
};

// "start", "start_ns", "exposure_ms", "frame_no", ...
std::optional<HeaderColumn> ColumnNamed(std::string_view name) {
  // Tested ahead of the loop because frame_no takes no unit: the loop covers the three time
  // columns alone, and "frame_no_ms" ends as an unknown column.
  if (name == "frame_no") return HeaderColumn{kFrameNo, std::nullopt};
  for (int c = kStart; c <= kReadout; ++c) {
    const std::string_view base = kColumnNames[c];
    if (name == base) return HeaderColumn{static_cast<Column>(c), std::nullopt};
    // The length test asks for at least one character after the underscore, which also keeps
    // name[base.size()] in range. For "exposure_ms" the base is 8 characters long, character 8 is
    // '_' and the unit is read from character 9 on, "ms".
    if (name.size() > base.size() + 1 && name.substr(0, base.size()) == base &&
        name[base.size()] == '_') {
      const std::optional<TimeUnit> unit = TimeUnitNamed(name.substr(base.size() + 1));
      if (unit) return HeaderColumn{static_cast<Column>(c), unit};
    }
  }
  return std::nullopt;
}

}  // namespace

FrameList ReadFrameList(const std::string& path, std::optional<TimeUnit> unit,
                        std::optional<char> delimiter) {
  LineReader lines(path, delimiter);
  std::string line;
  if (!lines.Next(&line)) throw RecordingError(path, 0, "header", "empty file");
  // Takes the line number from the reader when it is called, so it reports the line read last. It
  // throws on every call, and the code after a call relies on that, for instance when it
  // dereferences an optional just tested.
  auto fail = [&](const std::string& field, const std::string& message) {
    throw RecordingError(path, lines.line(), field, message);
  };

  std::array<size_t, kColumns> place;
  // SIZE_MAX marks a column the header does not have. The same mark detects a second column of one
  // kind, even under another unit: "start_ns,start_us" fails on the second name.
  place.fill(SIZE_MAX);
  std::optional<TimeUnit> headerUnit;
  std::string unitColumn;
  // Copies: the line is read over by the frames.
  std::vector<std::string> header;
  for (std::string_view name : lines.Fields(line)) header.emplace_back(name);
  for (size_t i = 0; i < header.size(); ++i) {
    const std::optional<HeaderColumn> column = ColumnNamed(header[i]);
    if (!column) {
      fail("header", "unknown column " + Quoted(header[i]) +
                         " (expected start, exposure, readout with a unit suffix _ns, _us, _ms "
                         "or _s, and frame_no, " +
                         DelimiterName(lines.delimiter()) + "-separated)");
    }
    if (place[column->column] != SIZE_MAX) {
      fail(std::string(header[i]),
           std::string("a second ") + kColumnNames[column->column] + " column");
    }
    place[column->column] = i;
    if (column->column == kFrameNo) continue;
    // A suffix counts for its own column only and is not handed on: "start_ns,exposure" with no
    // unit given fails at exposure.
    const std::optional<TimeUnit> columnUnit = column->unit ? column->unit : unit;
    if (!columnUnit) {
      fail(std::string(header[i]),
           "no unit: name the column with a unit suffix (_ns, _us, _ms, _s) or give the unit");
    }
    if (column->unit && unit && *column->unit != *unit) {
      fail(std::string(header[i]), std::string("mixed units: the column is in ") +
                                       TimeUnitName(*column->unit) + ", the unit given is " +
                                       TimeUnitName(*unit));
    }
    // Comparing with the previous time column is enough, since headerUnit is replaced only by an
    // equal unit once it is set.
    if (headerUnit && *headerUnit != *columnUnit) {
      fail(std::string(header[i]), std::string("mixed units: ") + Quoted(unitColumn) + " is in " +
                                       TimeUnitName(*headerUnit) + ", " + Quoted(header[i]) +
                                       " in " + TimeUnitName(*columnUnit));
    }
    headerUnit = columnUnit;
    unitColumn = std::string(header[i]);
  }
  if (place[kStart] == SIZE_MAX) fail("header", "missing column: start (e.g. start_ns)");

  FrameList list;
  // headerUnit holds a value here: a start column was found, and a time column gets past the loop
  // above only with a unit.
  list.unit = *headerUnit;
  const int shift = MicrosecondExponent(list.unit);
  std::set<int32_t> frameNumbers;
  while (lines.Next(&line)) {
    const std::vector<std::string_view> fields = lines.Fields(line);
    // Only surplus fields are refused here. A line that is too short fails in field() below,
    // because every column of the header is asked for on every line.
    if (fields.size() > header.size()) {
      fail("", std::to_string(fields.size()) + " fields, the header has " +
                   std::to_string(header.size()));
    }
    // Tested before the line is parsed and added, so a tenth frame is accepted and an eleventh
    // line fails.
    if (list.frames.size() == kMaxFrames) {
      fail("", "more than " + std::to_string(kMaxFrames) + " frames");
    }
    // Tells two kinds of absence apart: a column the header lacks gives nullopt and leaves the
    // frame's value unset, while a column the header has but the line stops short of is a fault.
    auto field = [&](Column column) -> std::optional<std::string_view> {
      if (place[column] == SIZE_MAX) return std::nullopt;
      if (place[column] >= fields.size()) {
        fail(std::string(header[place[column]]), "missing");
      }
      return fields[place[column]];
    };
    // A minus sign is accepted on zero only, so "-0" passes and "-1" does not. The column serves
    // to name the header field in the message.
    auto number = [&](Column column, std::string_view text) {
      Decimal value;
      if (!ParseDecimal(text, &value) || (value.negative && value.digits != 0)) {
        fail(std::string(header[place[column]]),
             "expected a number of 0 or more, got " + Quoted(text));
      }
      return value;
    };
    FrameTiming frame;
    frame.line = lines.line();
    const std::string_view startText = *field(kStart);
    const Decimal start = number(kStart, startText);
    // The exponent leads to microseconds, and three more decimal places lead to nanoseconds. With
    // a start in milliseconds the shift is 3, so 2 gives 2000 us and 2000000 ns. Both values are
    // scaled from the decimal text, not one from the other.
    if (!ScaledInteger(start, shift + 3, &frame.startNs) ||
        !ScaledInteger(start, shift, &frame.startUs)) {
      fail(std::string(header[place[kStart]]),
           Quoted(startText) + " is out of range of 64-bit nanoseconds");
    }
    // Compared in whole microseconds, not in the unit of the file: starts of 1000 ns and 1100 ns
    // both come to 1 us, so the second is refused.
    if (!list.frames.empty() && frame.startUs <= list.frames.back().startUs) {
      fail(std::string(header[place[kStart]]),
           "start times must increase: " + std::to_string(frame.startUs) + " us is not after " +
               std::to_string(list.frames.back().startUs) + " us on line " +
               std::to_string(list.frames.back().line));
    }
    if (auto text = field(kExposure)) {
      int64_t exposure = 0;
      // The 64-bit result is compared with INT32_MAX before the cast below, so the narrowing
      // cannot change the value.
      if (!ScaledInteger(number(kExposure, *text), shift, &exposure) || exposure > INT32_MAX) {
        fail(std::string(header[place[kExposure]]),
             Quoted(*text) + " is more than 2^31 - 1 microseconds");
      }
      frame.exposureUs = static_cast<int32_t>(exposure);
    }
    // The call to number() is made for its check alone, which refuses text that is not a decimal
    // number and values below 0; the value itself is parsed again as floating point.
    if (auto text = field(kReadout)) {
      // Microseconds are read straight into the float, so that a written
      // float reads back as itself; other units through a double.
      number(kReadout, *text);
      double readout = 0.0;
      bool parsed = false;
      if (shift == 0) {
        float readoutUs = 0.0f;
        parsed = ParseFloat(*text, &readoutUs);
        readout = readoutUs;
      } else {
        parsed = ParseDouble(*text, &readout);
        // A negative shift divides by a positive power, because 1000 is exact in a double and
        // 0.001 is not. 16000000 ns has shift -3 and gives 16000000 / 1000 = 16000 us.
        readout = shift > 0 ? readout * std::pow(10.0, shift) : readout / std::pow(10.0, -shift);
      }
      if (!parsed || readout > 1e9) {
        fail(std::string(header[place[kReadout]]),
             Quoted(*text) + " is more than 1e9 microseconds");
      }
      frame.readoutUs = static_cast<float>(readout);
    }
    if (auto text = field(kFrameNo)) {
      Decimal value;
      int64_t frameNo = -1;
      // A non-zero exponent refuses fractions such as "2.5", which is 25 with exponent -1. The
      // 64-bit range test comes before the cast to int32_t.
      if (!ParseDecimal(*text, &value) || value.exponent != 0 ||
          !ScaledInteger(value, 0, &frameNo) || frameNo < 0 || frameNo > INT32_MAX ||
          frameNo == 255) {
        fail("frame_no",
             "expected an integer from 0 to 2^31 - 1 other than 255, got " + Quoted(*text));
      }
      // The set holds the numbers of all earlier lines, so a repeat is found wherever it stands;
      // the numbers need not increase.
      if (!frameNumbers.insert(static_cast<int32_t>(frameNo)).second) {
        fail("frame_no", std::to_string(frameNo) + " is given twice");
      }
      frame.frameNo = static_cast<int32_t>(frameNo);
    }
    list.frames.push_back(frame);
  }
  if (list.frames.empty()) {
    throw RecordingError(path, 0, "", "no frames: the header alone");
  }
  return list;
}

}  // namespace findsharp::recordings
