// SPDX-License-Identifier: Apache-2.0
#include "recordings/SampleLog.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "recordings/RecordingError.h"

namespace findsharp::recordings {
namespace {

// Turns a sensor log into a stream of samples, one line at a time. The SampleLogReader constructor
// reads the first line, picks the layout, and lets ReadTextHeader or ReadCsvHeader settle the
// column places, the time and value scales and the orientation; Next then applies these to each
// row without caring which layout they came from. Both layouts meet in the same members, so a new
// one has to fill mColumn, mTimeScale, mTimeShift, mValueScale, mValuesExact and
// mInfo.orientation. The line held in mLine backs the string views of its fields, so they last
// only until the next line is read.
constexpr double kPi = 3.14159265358979323846;
// Highest column number a column map may name; 1000 itself is accepted.
constexpr size_t kMaxColumnIndex = 1000;
// This order, time first and then the three values, is shared by ColumnMap::columns, mColumn and
// mFieldName, which are all indexed alike.
constexpr const char* kRoles[] = {"t", "x", "y", "z"};

// Used to tell a header line from a first sample; the value is dropped.
bool IsDecimal(std::string_view text) {
  Decimal value;
  return ParseDecimal(text, &value);
}

// Decides whether a column map entry is a number or a header name. Empty text is not a number. A
// header name made of digits alone cannot be picked by name, since it is read as a column number.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decides whether the text log's values can skip scaling, so it looks at the decimal as written
// and not at a rounded double.
bool IsOne(const Decimal& value) {
  return !value.negative && value.digits == 1 && value.exponent == 0;
}

bool IsKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The words of a column name, lower case: "gyro_x[deg/s]" gives gyro, x,
// deg, s.
std::vector<std::string> Words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (char c : name) {
    // Plain ASCII ranges, so the result does not depend on the locale. Digits belong to words; any
    // other character ends one.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter) {
      word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // The last word has no separator after it, so it is added here.
  if (!word.empty()) words.push_back(word);
  return words;
}

// The time unit a column name states, as in "timestamp_ns" or "t [ms]".
std::optional<TimeUnit> TimeUnitOfName(std::string_view name) {
  static const std::map<std::string, TimeUnit> kWords = {
      {"ns", TimeUnit::kNanoseconds},  {"nanoseconds", TimeUnit::kNanoseconds},
      {"us", TimeUnit::kMicroseconds}, {"microseconds", TimeUnit::kMicroseconds},
      {"ms", TimeUnit::kMilliseconds}, {"milliseconds", TimeUnit::kMilliseconds},
      {"s", TimeUnit::kSeconds},       {"sec", TimeUnit::kSeconds},
      {"seconds", TimeUnit::kSeconds}};
  std::optional<TimeUnit> unit;
  for (const std::string& word : Words(name)) {
    auto found = kWords.find(word);
    // The search goes on after a match, so the last unit word wins: "sec_ms" is taken as
    // milliseconds.
    if (found != kWords.end()) unit = found->second;
  }
  return unit;
}

// The rate unit a column name states, as in "gx_deg_s" or "gyro_x (rad/s)".
std::optional<RateUnit> RateUnitOfName(std::string_view name) {
  static const std::map<std::string, RateUnit> kWords = {
      {"rad", RateUnit::kRadiansPerSecond},     {"radians", RateUnit::kRadiansPerSecond},
      {"rps", RateUnit::kRadiansPerSecond},     {"deg", RateUnit::kDegreesPerSecond},
      {"degrees", RateUnit::kDegreesPerSecond}, {"dps", RateUnit::kDegreesPerSecond}};
  std::optional<RateUnit> unit;
  for (const std::string& word : Words(name)) {
    auto found = kWords.find(word);
    // The last match wins here too. The "s" of "gx_deg_s" has no entry, so it does not disturb the
    // "deg" before it.
    if (found != kWords.end()) unit = found->second;
  }
  return unit;
}

std::string DecimalText(std::string_view text) { return std::string(text); }

// A column name that states a time unit or says it holds the time.
bool LooksLikeTime(std::string_view name) {
  if (RateUnitOfName(name)) return false;  // "gx_rad_s": a rate, in radians a second
  if (TimeUnitOfName(name)) return true;
  for (const std::string& word : Words(name)) {
    if (word == "t" || word == "time" || word == "timestamp" || word == "ts") return true;
  }
  return false;
}

// "t=<time>,x=..,y=..,z=.." with the other columns in their order.
std::string SuggestedColumns(const std::vector<std::string_view>& header, size_t time) {
  // Builds text that ParseColumnMap accepts, to be pasted from the error message. For the header
  // gx,gy,gz,ts with time 3 it gives "t=ts,x=gx,y=gy,z=gz"; columns beyond the first three others
  // are left out.
  std::string text = "t=" + std::string(header[time]);
  size_t role = 1;
  for (size_t i = 0; i < header.size() && role < 4; ++i) {
    if (i == time) continue;
    text += "," + std::string(kRoles[role++]) + "=" + std::string(header[i]);
  }
  return text;
}

}  // namespace

// Works on a local map and copies it out at the end, so on failure *map is unchanged and only
// *reason is written.
bool ParseColumnMap(std::string_view text, ColumnMap* map, std::string* reason) {
  ColumnMap parsed;
  std::array<bool, 4> seen{};
  for (std::string_view part : SplitFields(text)) {
    // The split is at the first '=', so a header name may itself contain one.
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      *reason = "expected ROLE=COLUMN, got " + Quoted(part);
      return false;
    }
    const std::string_view role = part.substr(0, equals);
    const std::string_view column = part.substr(equals + 1);
    // 4 stands for no role found, one past the last valid index.
    size_t index = 4;
    for (size_t k = 0; k < 4; ++k) {
      if (role == kRoles[k]) index = k;
    }
    if (index == 4) {
      *reason = "unknown role " + Quoted(role) + " (expected t, x, y and z)";
      return false;
    }
    if (seen[index]) {
      *reason = std::string(kRoles[index]) + " is given twice";
      return false;
    }
    if (column.empty()) {
      *reason = std::string(kRoles[index]) + " has no column";
      return false;
    }
    // A separate flag is needed because parsed.columns starts out with the default numbers, so its
    // content cannot show which roles were given.
    seen[index] = true;
    parsed.columns[index] = std::string(column);
  }
  // Tells ResolveCsvColumns that the time column was chosen and not assumed, which turns off its
  // check on the name of column 0.
  parsed.given = true;
  for (size_t k = 0; k < 4; ++k) {
    if (!seen[k]) {
      *reason = std::string("no column for ") + kRoles[k] + " (expected t, x, y and z)";
      return false;
    }
  }
  *map = parsed;
  return true;
}

// The initializer reads the options parameter and not mOptions, because mLines is declared first
// and mOptions is not yet constructed at that point. A forced text format also forces the comma;
// in automatic mode the delimiter given is passed on, and mDelimiter is set back to a comma below
// if the log turns out to be text.
SampleLogReader::SampleLogReader(const std::string& path, const SampleLogOptions& options)
    : mLines(path,
             options.format == LogFormat::kText ? std::optional<char>(',') : options.delimiter),
      mOptions(options) {
  if (!mLines.Next(&mLine)) Fail("header", "empty file");
  const bool magic = mLine == kTextLogMagic || mLine == kTextLogMagicAlternative;
  LogFormat format = options.format;
  // Only automatic mode goes by the first line. Forced text without the magic line fails below,
  // and forced CSV treats even a magic line as CSV.
  if (format == LogFormat::kAuto) format = magic ? LogFormat::kText : LogFormat::kCsv;
  mInfo.format = format;
  mDelimiter = format == LogFormat::kText ? ',' : mLines.delimiter();
  if (format == LogFormat::kText) {
    if (!magic) {
      Fail("header", std::string("expected '") + kTextLogMagic + "', got " + Quoted(mLine));
    }
    ReadTextHeader();
  } else {
    ReadCsvHeader();
  }
}

// The line reported is the one read last, so a fault must be raised before another line is read.
void SampleLogReader::Fail(const std::string& field, const std::string& message) const {
  throw RecordingError(mLines.path(), mLines.line(), field, message);
}

// Gathers the metadata in locals and judges it only after the column line, because the keys may
// come in any order and options can replace or excuse some of them. It stops right after the
// column line, which leaves the first row for Next.
void SampleLogReader::ReadTextHeader() {
  std::map<std::string, int> keyLines;
  std::optional<Decimal> timeScale;
  std::string timeScaleText;
  std::optional<double> valueScale;
  Decimal valueScaleDecimal;
  std::string valueScaleText;
  std::optional<AxisMapping> orientation;
  while (true) {
    if (!mLines.Next(&mLine)) {
      throw RecordingError(mLines.path(), 0, "header", "the column line 't,gx,gy,gz' never comes");
    }
    const std::vector<std::string_view> fields = SplitFields(mLine);
    // The first field alone marks the column line, so "t" cannot serve as a metadata key. The
    // other three names may stand anywhere after it.
    if (fields.front() == "t") {
      // The column line: t, gx, gy, gz in any place, more columns allowed.
      constexpr const char* kNames[] = {"t", "gx", "gy", "gz"};
      for (size_t k = 0; k < 4; ++k) {
        // The field count stands for "not found". The scan runs on after a match in order to catch
        // a name that appears twice.
        size_t found = fields.size();
        for (size_t i = 0; i < fields.size(); ++i) {
          if (fields[i] != kNames[k]) continue;
          if (found != fields.size()) Fail("columns", std::string(kNames[k]) + " appears twice");
          found = i;
        }
        if (found == fields.size()) {
          Fail("columns", std::string("missing column ") + kNames[k] + " (expected t,gx,gy,gz)");
        }
        mColumn[k] = found;
        mFieldName[k] = kNames[k];
      }
      // A non-zero count makes Next refuse rows with more fields than the column line. Shorter
      // rows pass as long as they reach the four columns used.
      mFieldCount = fields.size();
      break;
    }
    const size_t comma = mLine.find(',');
    if (comma == std::string::npos) {
      Fail("header", "expected 'key,value' or the column line 't,gx,gy,gz', got " + Quoted(mLine));
    }
    const std::string key(fields.front());
    // The value is cut from the whole line, not taken from the split fields, so that commas within
    // it survive: "note,left, then right" has the value "left, then right".
    std::string_view value(mLine);
    value.remove_prefix(comma + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    if (!IsKey(key)) {
      Fail("header", "expected a key of lower-case letters, digits and '_', got " + Quoted(key));
    }
    // emplace leaves an existing entry alone, so previous points at the first line with this key.
    // Keys that are otherwise ignored are held to this rule too.
    auto [previous, inserted] = keyLines.emplace(key, mLines.line());
    if (!inserted)
      Fail(key, "given twice (first on line " + std::to_string(previous->second) + ")");
    if (key == "version") {
      // The dot matters: "1.3" is accepted, "10" is not.
      if (!(value == "1" || value.substr(0, 2) == "1.")) {
        Fail(key, "expected version 1.x, got " + Quoted(value));
      }
    } else if (key == "tscale") {
      Decimal scale;
      if (!ParseDecimal(value, &scale) || scale.negative || scale.digits == 0) {
        Fail(key, "expected a positive number of seconds per time tick, got " + Quoted(value));
      }
      // Kept as a decimal and not as a double, so that Next can scale the time text without binary
      // rounding of the scale.
      timeScale = scale;
      timeScaleText = DecimalText(value);
    } else if (key == "gscale") {
      double scale = 0.0;
      // Parsed in both forms: the double multiplies the values, the decimal tells IsOne whether
      // multiplying is needed at all. Writing the test as !(scale > 0.0) refuses NaN as well as
      // zero and negative numbers.
      if (!ParseDouble(value, &scale) || !(scale > 0.0) ||
          !ParseDecimal(value, &valueScaleDecimal)) {
        Fail(key,
             "expected a positive number of radians per second per unit, got " + Quoted(value));
      }
      valueScale = scale;
      valueScaleText = DecimalText(value);
    } else if (key == "orientation") {
      // Checked even when the options carry an orientation that replaces it later, so a faulty
      // line fails either way.
      orientation = AxisMapping::FromOrientation(value);
      if (!orientation) {
        Fail(key, "unknown orientation " + Quoted(value) +
                      ": expected three letters X, Y and Z in some order, each once, lower case "
                      "for a turned sign (e.g. XYZ, yXz)");
      }
    } else if (key == "frame_readout_time") {
      double readout = 0.0;
      if (!ParseDouble(value, &readout) || readout < 0.0 || readout > 1e6) {
        Fail(key, "expected milliseconds from 0 to 1000000, got " + Quoted(value));
      }
      // Only passed on through info(); the samples do not depend on it.
      mInfo.frameReadoutMs = readout;
    }
    // Other keys (id, note, vendor, lens, ascale, ...) describe the recording
    // and are not needed here.
  }
  if (!timeScale) Fail("tscale", "missing: the header gives no seconds per time tick");
  // Lens positions may go without a gscale and are then taken at scale 1. A gscale that is present
  // is applied to them as well.
  if (!valueScale) {
    if (mOptions.rates) Fail("gscale", "missing: the header gives no radians per second per unit");
    valueScale = 1.0;
    valueScaleDecimal.digits = 1;
    valueScaleText = "1";
  }
  if (mOptions.orientation) {
    orientation = mOptions.orientation;
  } else if (!orientation) {
    Fail("orientation", "missing: the header gives no orientation (e.g. 'orientation,XYZ')");
  }
  mInfo.orientation = *orientation;
  mTimeScale = *timeScale;
  // The scale gives seconds, and 10^6 turns them into microseconds: tick 1500 with tscale 0.001 is
  // 1500 x 0.001 x 10^6 = 1500000 us.
  mTimeShift = 6;
  mValueScale = *valueScale;
  mValuesExact = IsOne(valueScaleDecimal);
  mInfo.timeText = "tscale " + timeScaleText + " s";
  mInfo.valueText = "gscale " + valueScaleText + (mOptions.rates ? " rad/s" : "");
}

void SampleLogReader::ReadCsvHeader() {
  const std::vector<std::string_view> fields = SplitFields(mLine, mDelimiter);
  bool header = false;
  for (std::string_view field : fields) {
    // One field that is not a number is enough to make the line a header, so a first sample with a
    // faulty field is taken for a header too.
    if (!IsDecimal(field)) header = true;
  }
  if (header) {
    ResolveCsvColumns(&fields);
  } else {
    ResolveCsvColumns(nullptr);
    // The first line is already a sample. It stays in mLine for the first call of Next, so nothing
    // may read another line before that.
    mPendingLine = true;
  }
}

void SampleLogReader::ResolveCsvColumns(const std::vector<std::string_view>* header) {
  std::array<std::string, 4> names;
  for (size_t k = 0; k < 4; ++k) {
    const std::string& given = mOptions.columns.columns[k];
    // An entry is a column number or a header name. Numbers work with or without a header; names
    // need one.
    if (AllDigits(given)) {
      // The length test comes first and keeps std::stoul within its range however many digits are
      // given. "1000" passes, "1001" fails on its value and "00001" on its length.
      if (given.size() > 4 || std::stoul(given) > kMaxColumnIndex) {
        Fail(kRoles[k], "column " + given + " is past the last one read (" +
                            std::to_string(kMaxColumnIndex) + ")");
      }
      mColumn[k] = std::stoul(given);
      // Without a header there is no width to compare with, so a number that is too large shows
      // only when Next finds a row too short for it.
      if (header) {
        if (mColumn[k] >= header->size()) {
          Fail(kRoles[k], "missing column: " + std::string(kRoles[k]) + " is column " + given +
                              ", the header has " + std::to_string(header->size()) +
                              (header->size() == 1 ? " column" : " columns") + " (fields read as " +
                              DelimiterName(mDelimiter) +
                              "-separated; --delimiter names another separator)");
        }
        names[k] = std::string((*header)[mColumn[k]]);
      }
    } else {
      if (!header) {
        Fail(kRoles[k], "the column map names " + Quoted(given) + " but the file has no header");
      }
      size_t found = header->size();
      for (size_t i = 0; i < header->size(); ++i) {
        // A name that occurs twice in the header is refused and not settled by position; a column
        // number can still select either one.
        if ((*header)[i] != given) continue;
        if (found != header->size()) Fail(kRoles[k], "the header has two columns " + Quoted(given));
        found = i;
      }
      if (found == header->size()) {
        Fail(kRoles[k], "missing column: the header has no column " + Quoted(given));
      }
      mColumn[k] = found;
      names[k] = given;
    }
    // Messages about CSV rows name the role, not the header's own name, so they read the same with
    // and without a header.
    mFieldName[k] = kRoles[k];
  }

  // Without a column map the time is taken from column 0; a header whose
  // time is elsewhere needs the map.
  if (header && !mOptions.columns.given && !LooksLikeTime(names[0])) {
    // Column 0 is refused only if another column looks like the time. If none does, the loop ends
    // and column 0 stands: "a,b,c,d" gets through here and then needs a time unit from the
    // options.
    for (size_t i = 1; i < header->size(); ++i) {
      if (!LooksLikeTime((*header)[i])) continue;
      Fail("t", "without --columns column 0 is taken for the time, but it is " + Quoted(names[0]) +
                    " and column " + std::to_string(i) + " " + Quoted((*header)[i]) +
                    " looks like the time: name the columns, e.g. --columns " +
                    SuggestedColumns(*header, i));
    }
  }

  // The time unit: given, or stated by the header; both must agree.
  std::optional<TimeUnit> named = header ? TimeUnitOfName(names[0]) : std::nullopt;
  if (named && mOptions.timeUnit && *named != *mOptions.timeUnit) {
    Fail("t", std::string("mixed units: the header's column ") + Quoted(names[0]) + " is in " +
                  TimeUnitName(*named) + ", the time unit given is " +
                  TimeUnitName(*mOptions.timeUnit));
  }
  const std::optional<TimeUnit> timeUnit = mOptions.timeUnit ? mOptions.timeUnit : named;
  if (!timeUnit) {
    Fail("t", header ? "no time unit: none is given and the time column " + Quoted(names[0]) +
                           " (column " + std::to_string(mColumn[0]) +
                           ") names none (give --time-unit, or a name such as 'timestamp_ns')"
                     : std::string("no time unit: none is given and the file has no header "
                                   "(give --time-unit)"));
  }
  // A scale of 1 lets Next use one formula for both layouts, with the unit carried by the exponent
  // alone: 12.5 ms is 12.5 x 1 x 10^3 = 12500 us.
  mTimeScale = Decimal{};
  mTimeScale.digits = 1;
  mTimeShift = MicrosecondExponent(*timeUnit);
  mInfo.timeText = TimeUnitName(*timeUnit);

  if (mOptions.rates) {
    std::optional<RateUnit> rateNamed;
    size_t namedBy = 0;
    // Starts at 1 because column 0 of the map is the time. Columns that state no unit are passed
    // over, so one stated unit holds for all three.
    for (size_t k = 1; k < 4 && header; ++k) {
      const std::optional<RateUnit> unit = RateUnitOfName(names[k]);
      if (!unit) continue;
      if (rateNamed && *rateNamed != *unit) {
        Fail(kRoles[k], std::string("mixed units: column ") + Quoted(names[namedBy]) + " is in " +
                            RateUnitName(*rateNamed) + "/s, column " + Quoted(names[k]) + " in " +
                            RateUnitName(*unit) + "/s");
      }
      // Remembers the first column that stated a unit, so that later messages can name it.
      if (!rateNamed) namedBy = k;
      rateNamed = unit;
    }
    if (rateNamed && mOptions.rateUnit && *rateNamed != *mOptions.rateUnit) {
      Fail(kRoles[namedBy], std::string("mixed units: the header's column ") +
                                Quoted(names[namedBy]) + " is in " + RateUnitName(*rateNamed) +
                                "/s, the rate unit given is " + RateUnitName(*mOptions.rateUnit) +
                                "/s");
    }
    const std::optional<RateUnit> rateUnit = mOptions.rateUnit ? mOptions.rateUnit : rateNamed;
    if (!rateUnit) Fail("x", "no rate unit: none is given and the header names none");
    // Radians need no scaling and go straight into floats. Degrees are multiplied by pi / 180, so
    // 90 deg/s becomes about 1.5708 rad/s.
    mValuesExact = *rateUnit == RateUnit::kRadiansPerSecond;
    mValueScale = mValuesExact ? 1.0 : kPi / 180.0;
    mInfo.valueText = std::string(RateUnitName(*rateUnit)) + "/s";
  } else {
    // mValueScale and mValuesExact keep their defaults of 1.0 and true, so lens positions pass
    // through unscaled.
    mInfo.valueText = "as written";
  }
  mInfo.orientation = mOptions.orientation ? *mOptions.orientation : AxisMapping();
}

// Checks the whole row before it writes *sample or the previous time, so a row that fails leaves
// both as they were.
bool SampleLogReader::Next(SensorSample* sample) {
  if (mPendingLine) {
    mPendingLine = false;
  } else if (!mLines.Next(&mLine)) {
    return false;
  }
  const std::vector<std::string_view> fields = SplitFields(mLine, mDelimiter);
  // mFieldCount stays 0 for CSV, which turns this test off: extra columns are ignored there.
  if (mFieldCount > 0 && fields.size() > mFieldCount) {
    Fail("", std::to_string(fields.size()) + " fields, the column line has " +
                 std::to_string(mFieldCount));
  }
  // All four places are checked before any field is read, since the rows need not be as long as
  // the header.
  for (size_t k = 0; k < 4; ++k) {
    if (mColumn[k] >= fields.size()) {
      Fail(mFieldName[k], "missing (column " + std::to_string(mColumn[k]) + "; the line has " +
                              std::to_string(fields.size()) + " fields)");
    }
  }

  const std::string_view timeText = fields[mColumn[0]];
  Decimal time;
  if (!ParseDecimal(timeText, &time)) {
    Fail(mFieldName[0], "expected a decimal number, got " + Quoted(timeText));
  }
  int64_t timeUs = 0;
  // The offset is added only after scaling succeeds, and with an overflow check, since it may push
  // a large time past 64 bits in either direction.
  if (!ScaledInteger(time, mTimeScale, mTimeShift, &timeUs) ||
      __builtin_add_overflow(timeUs, mOptions.clockOffsetUs, &timeUs)) {
    Fail(mFieldName[0], "time " + Quoted(timeText) + " is out of range of 64-bit microseconds");
  }
  // Tested after the offset, because a negative offset can move a valid log time below zero: 500
  // us with an offset of -800 gives -300 and fails. The cast to uint64_t below depends on it.
  if (timeUs < 0) {
    Fail(mFieldName[0], "time " + Quoted(timeText) + " is " + std::to_string(timeUs) +
                            " us on the frames' clock, before 0");
  }
  // The optional is empty for the first sample, so a log may start at 0. The comparison is in
  // whole microseconds, so distinct times in a finer unit can still collide.
  if (mPreviousTimeUs && timeUs <= *mPreviousTimeUs) {
    Fail(mFieldName[0], "times must increase: " + std::to_string(timeUs) + " us is not after " +
                            std::to_string(*mPreviousTimeUs) + " us on line " +
                            std::to_string(mPreviousLine));
  }

  std::array<double, 3> values{};
  for (size_t k = 0; k < 3; ++k) {
    const std::string_view text = fields[mColumn[k + 1]];
    bool ok = false;
    // Parsing straight to float rounds once; going through a double could round twice. Holding the
    // float in a double changes nothing, so the cast further down gives it back exactly.
    if (mValuesExact) {
      float value = 0.0f;
      ok = ParseFloat(text, &value);
      values[k] = value;
    } else {
      double value = 0.0;
      ok = ParseDouble(text, &value);
      values[k] = value * mValueScale;
    }
    // The negated comparison is also true for NaN, which a plain "greater than" would let through.
    // It tests the scaled value, so a number that fits as written can still fail here.
    if (!ok || !(std::fabs(values[k]) <= static_cast<double>(FLT_MAX))) {
      Fail(mFieldName[k + 1], std::string("expected a finite number that fits a 32-bit float") +
                                  (mValuesExact ? "" : " once scaled") + ", got " + Quoted(text));
    }
  }
  // Mapped after the range check, so a message can name the log's own column. The axes are
  // reordered and their signs turned, which keeps the values within float range.
  const std::array<double, 3> mapped = mInfo.orientation.Apply(values);
  sample->timestampUs = static_cast<uint64_t>(timeUs);
  sample->x = static_cast<float>(mapped[0]);
  sample->y = static_cast<float>(mapped[1]);
  sample->z = static_cast<float>(mapped[2]);
  // Stored with the offset already added, as the next time is compared in the same form.
  mPreviousTimeUs = timeUs;
  mPreviousLine = mLines.line();
  return true;
}

}  // namespace findsharp::recordings
