// SPDX-License-Identifier: Apache-2.0
#include "batch/WhatIf.h"

#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/TuningFile.h"

namespace findsharp::tool {
namespace {

// Turns NAME=VALUE and NAME=FROM:TO:STEP options into tuning changes, combines them into variants
// and writes a changed copy of a burst's tuning file. The kParameters table steers all of it: a
// name's slot and whole flag decide how its value is parsed, which changes conflict and where the
// value is written. WhatIfVariants takes the parsed changes, and WriteWhatIfTuning applies one
// variant and then reads the copy back to prove it. Later steps dereference KindOf without a
// check, so a change's name must come from the table. PrivateFolder supplies a temporary folder
// that lives as long as the object.
constexpr int kLamdaSlot = -1;
// Both special slots are negative, so that slot >= 0 marks a value inside an entry, and they
// differ from each other, so that lamda and rankMode never count as the same value in
// WhatIfVariants.
constexpr int kRankModeSlot = -2;

// The slot serves twice: as the index of the token to replace in an entry's text, and as the
// identity by which two changes are found to touch the same value.
struct ParameterKind {
  const char* name;
  int slot;  // in the entry's text; kLamdaSlot, kRankModeSlot: the file's own values
  bool whole;
};

// offsetH and offsetW share one slot, so changing either changes both. Error messages list the
// names in this order.
constexpr ParameterKind kParameters[] = {
    {"lamda", kLamdaSlot, false},
    {"rankMode", kRankModeSlot, true},
    {"mGainX", kEntryGainX, false},
    {"mGainY", kEntryGainY, false},
    {"oisOffsetUs", kEntryOisOffset, false},
    {"gyroOffsetUs", kEntryGyroOffset, false},
    {"focalLength", kEntryFocalLength, false},
    {"offsetH", kEntryGridCell, true},
    {"offsetW", kEntryGridCell, true},
    {"oisflag", kEntryOisMode, true},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name.
// The match is exact, including case.
const ParameterKind* KindOf(const std::string& name) {
  for (const ParameterKind& kind : kParameters) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

std::string Names() {
  std::string text;
  for (const ParameterKind& kind : kParameters)
    text += (text.empty() ? "" : ", ") + std::string(kind.name);
  return text;
}

// from_chars accepts no leading plus sign, so one is skipped first. The whole text must be
// consumed and the result finite, which refuses "1.5x", " 2", "inf" and "nan". The output may
// already be written when this returns false, so callers must test the result.
bool ParseDouble(const std::string& text, double* value) {
  const char* begin = !text.empty() && text[0] == '+' ? text.c_str() + 1 : text.c_str();
  const char* end = text.c_str() + text.size();
  const auto [stop, error] = std::from_chars(begin, end, *value, std::chars_format::general);
  return !text.empty() && error == std::errc() && stop == end && std::isfinite(*value);
}

// The value as the library's number reading takes it: plain decimals, the
// shortest text that reads back as the same float (or whole number).
ParameterChange Change(const std::string& option, const ParameterKind& kind, double value) {
  ParameterChange change;
  change.name = kind.name;
  char text[64];
  if (kind.whole) {
    // The floor test refuses 2.5, and the bound keeps the value within a 32-bit integer, which
    // also makes the cast to long long below exact.
    if (value != std::floor(value) || std::fabs(value) > 2147483647.0) {
      throw UsageError(option + ": " + kind.name + " takes a whole number, got " +
                       std::to_string(value));
    }
    change.value = value;
    change.text = std::to_string(static_cast<long long>(value));
    return change;
  }
  // The bound is the largest finite float. It is tested before the cast because converting a
  // double beyond the float range is undefined.
  if (std::fabs(value) > 3.4028234663852886e38) {
    throw UsageError(option + ": " + kind.name + " " + std::to_string(value) +
                     " is beyond the float range");
  }
  const float single = static_cast<float>(value);
  // Fixed format writes no exponent, and the 64 characters hold even the largest float, whose
  // whole part has 39 digits.
  const auto [stop, error] =
      std::to_chars(text, text + sizeof(text), single, std::chars_format::fixed);
  if (error != std::errc()) throw UsageError(option + ": cannot write " + kind.name);
  change.text.assign(text, stop);
  // The rounded float is kept, not the double that was typed: 0.1 becomes the text "0.1" and the
  // value 0.100000001..., so the check after writing compares float with float.
  change.value = single;
  return change;
}

std::pair<const ParameterKind*, std::string> SplitName(const std::string& option,
                                                       const std::string& text) {
  // Splits at the first equals sign; the part after it is returned untouched for the caller to
  // parse. The returned pointer is never null, because an unknown name throws.
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw UsageError(option + " expects NAME=" + (option == "--sweep" ? "FROM:TO:STEP" : "VALUE") +
                     ", got '" + text + "'");
  }
  const std::string name = text.substr(0, equals);
  const ParameterKind* kind = KindOf(name);
  if (kind == nullptr) {
    throw UsageError(option + ": no tuning value '" + name + "' (one of " + Names() + ")");
  }
  return {kind, text.substr(equals + 1)};
}

// Tokens of an entry's text as the library reads them: runs of non-blanks.
std::vector<std::string> Tokens(const char* text) {
  // A run of blanks ends one token and adds no empty one, so a token's index matches its slot: " 1
  // 2.5\n3" gives "1", "2.5" and "3".
  std::vector<std::string> tokens;
  std::string token;
  for (const char* p = text; *p != '\0'; ++p) {
    const bool blank =
        *p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r';
    if (!blank) {
      token += *p;
    } else if (!token.empty()) {
      tokens.push_back(token);
      token.clear();
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// The text node the library reads an element's value from: its first child
// that is not a comment, when that is text.
tinyxml2::XMLText* TextOf(tinyxml2::XMLElement* element) {
  tinyxml2::XMLNode* child = element->FirstChild();
  while (child != nullptr && child->ToComment() != nullptr) child = child->NextSibling();
  // Null when the element is empty or its first child other than a comment is not text, so callers
  // must handle null.
  return child != nullptr ? child->ToText() : nullptr;
}

// Takes the first child of that name when there are several; a new one is added after the existing
// children.
tinyxml2::XMLElement* ChildOrNew(tinyxml2::XMLElement* parent, const char* name) {
  tinyxml2::XMLElement* child = parent->FirstChildElement(name);
  return child != nullptr ? child : parent->InsertNewChildElement(name);
}

float CalibrationValue(const FindSharpAlgoInfo& c, const std::string& name) {
  if (name == "mGainX") return c.mGainX;
  if (name == "mGainY") return c.mGainY;
  if (name == "oisOffsetUs") return c.oisOffsetUs;
  if (name == "gyroOffsetUs") return c.gyroOffsetUs;
  if (name == "focalLength") return c.focalLength;
  if (name == "offsetH") return static_cast<float>(c.offsetH);
  if (name == "offsetW") return static_cast<float>(c.offsetW);
  // Any other name ends up here as oisflag, so lamda and rankMode must be handled before this is
  // called.
  return static_cast<float>(c.oisflag);
}

}  // namespace

ParameterChange ParseParameterChange(const std::string& option, const std::string& text) {
  const auto [kind, valueText] = SplitName(option, text);
  double value = 0.0;
  if (!ParseDouble(valueText, &value)) {
    throw UsageError(option + ": " + kind->name + ": '" + valueText + "' is not a number");
  }
  return Change(option, *kind, value);
}

std::vector<ParameterChange> ParseSweep(const std::string& text) {
  const auto [kind, range] = SplitName("--sweep", text);
  double from = 0.0, to = 0.0, step = 0.0;
  const size_t first = range.find(':');
  // With no first colon the second stays npos too, so a single test below covers both. A third
  // colon would remain in the STEP text and fail there as a number.
  const size_t second = first == std::string::npos ? first : range.find(':', first + 1);
  if (second == std::string::npos || !ParseDouble(range.substr(0, first), &from) ||
      !ParseDouble(range.substr(first + 1, second - first - 1), &to) ||
      !ParseDouble(range.substr(second + 1), &step)) {
    throw UsageError("--sweep expects NAME=FROM:TO:STEP with three numbers, got '" + text + "'");
  }
  // This must come before the division below: a zero step would divide by zero. FROM equal to TO
  // is allowed and gives one value.
  if (step <= 0.0 || to < from) {
    throw UsageError("--sweep: " + text + ": STEP must be above 0 and TO at least FROM");
  }
  // The small addend makes up for binary rounding: for 0:0.3:0.1 the quotient is
  // 2.9999999999999996, which would floor to 2 and lose the last value; with it the sweep gives 0,
  // 0.1, 0.2 and 0.3.
  const double steps = std::floor((to - from) / step + 1e-6);
  // There is one more value than steps, so 999 steps pass as 1000 values and 1000 steps are
  // refused. Testing the double first keeps the later cast to int in range.
  if (steps >= 1000.0) throw UsageError("--sweep: " + text + " gives more than 1000 values");
  std::vector<ParameterChange> values;
  for (int i = 0; i <= static_cast<int>(steps); ++i) {
    // Each value is computed from FROM, so rounding errors do not add up along the sweep. For a
    // whole-number name each value must be whole: rankMode=0:2:0.5 throws at 0.5.
    values.push_back(Change("--sweep", *kind, from + i * step));
  }
  return values;
}

std::vector<std::vector<ParameterChange>> WhatIfVariants(
    const std::vector<ParameterChange>& sets,
    const std::vector<std::vector<ParameterChange>>& sweeps) {
  // Starting from one variant, even an empty one, means that no sweeps still yield one run. Each
  // sweep multiplies the list, with the last sweep varying fastest: sweeps of 2 and 3 values give
  // 6 variants.
  std::vector<std::vector<ParameterChange>> variants{sets};
  for (const std::vector<ParameterChange>& sweep : sweeps) {
    std::vector<std::vector<ParameterChange>> next;
    for (const std::vector<ParameterChange>& variant : variants) {
      for (const ParameterChange& value : sweep) {
        next.push_back(variant);
        next.back().push_back(value);
      }
    }
    variants = std::move(next);
  }
  if (variants.size() > 1000) throw UsageError("--sweep: more than 1000 combinations");
  for (const std::vector<ParameterChange>& variant : variants) {
    for (size_t i = 0; i < variant.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        const int si = KindOf(variant[i].name)->slot;
        const int sj = KindOf(variant[j].name)->slot;
        // Slots are compared instead of names, so offsetH=8 with offsetW=9 is a conflict while
        // offsetH=8 with offsetW=8 passes. The texts are already normalized, so lamda=1.5 and
        // lamda=1.50 agree.
        if (si == sj && variant[i].text != variant[j].text) {
          throw UsageError(
              "--set/--sweep: " + variant[j].name + " and " + variant[i].name +
              " get different values; " +
              (variant[i].name == variant[j].name
                   ? std::string("give each name once")
                   : std::string(
                         "offsetH and offsetW are one number of the entry (its grid cell)")));
        }
      }
    }
  }
  return variants;
}

OrderedJson WhatIfJson(const std::vector<ParameterChange>& changes) {
  if (changes.empty()) return nullptr;
  OrderedJson json = OrderedJson::object();
  for (const ParameterChange& change : changes) {
    // Whole-number values appear as JSON integers. A name that was given twice with equal values
    // yields one member.
    if (KindOf(change.name)->whole) {
      json[change.name] = static_cast<long long>(change.value);
    } else {
      json[change.name] = FloatJson(static_cast<float>(change.value));
    }
  }
  return json;
}

void WriteWhatIfTuning(const Burst& burst, const std::vector<ParameterChange>& changes,
                       const std::string& path) {
  // The file is read twice for two purposes: TuningFile tells which entry each frame gets, while
  // the XML document below is the copy that is edited. The burst's own file is not written to.
  const TuningFile original(burst.tuningPath);
  const std::string text = ReadWholeFile(burst.tuningPath, kMaxTuningFileBytes);
  tinyxml2::XMLDocument document;
  if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    throw InputError(burst.tuningPath, document.ErrorLineNum(), "", "not well-formed XML");
  }
  tinyxml2::XMLElement* root = document.FirstChildElement("Config");
  if (root == nullptr) throw InputError(burst.tuningPath, 0, "", "no <Config> element to change");

  // The entries the burst's frames get.
  std::set<int> entries;
  bool entryNeeded = false;
  // An unmatched camera matters only when a calibration value changes; a variant with just lamda
  // or rankMode goes through without any matching entry.
  for (const ParameterChange& change : changes)
    entryNeeded = entryNeeded || KindOf(change.name)->slot >= 0;
  for (const BurstFrame& frame : burst.frames) {
    const CameraMatch match =
        original.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
    if (match.entry) {
      // Frames of one camera share an entry; the set makes sure it is edited once.
      entries.insert(*match.entry);
    } else if (entryNeeded) {
      throw InputError(burst.tuningPath, 0, "",
                       "no entry matches the camera of frame " +
                           std::to_string(frame.imageInfo.frameNo) +
                           ": it gets the library's default calibration, which no tuning value "
                           "of the file changes");
    }
  }

  for (const ParameterChange& change : changes) {
    const ParameterKind& kind = *KindOf(change.name);
    if (kind.slot < 0) {
      // Values of the whole file may be missing from it, so both the group and the element are
      // created when needed. Entries, in contrast, are never created.
      tinyxml2::XMLElement* lamda =
          ChildOrNew(ChildOrNew(root, "QP_XML_BestFrame_PARAMS"), kind.name);
      if (tinyxml2::XMLText* node = TextOf(lamda)) {
        node->SetValue(change.text.c_str());
      } else {
        // The new text goes in front of whatever the element holds, so that it is the first child
        // that a reader meets.
        lamda->InsertFirstChild(document.NewText(change.text.c_str()));
      }
      continue;
    }
    for (int index : entries) {
      tinyxml2::XMLElement* parent = root->FirstChildElement("Full_of_view_Params");
      const std::string name = "param" + std::to_string(index);
      tinyxml2::XMLElement* entry =
          parent != nullptr ? parent->FirstChildElement(name.c_str()) : nullptr;
      tinyxml2::XMLText* node = entry != nullptr ? TextOf(entry) : nullptr;
      std::vector<std::string> tokens =
          node != nullptr ? Tokens(node->Value()) : std::vector<std::string>();
      // A missing group, entry or text leaves the token list empty and so fails here as well. That
      // is why node can be used below without a null test.
      if (tokens.size() <= static_cast<size_t>(kind.slot)) {
        throw InputError(burst.tuningPath, entry != nullptr ? entry->GetLineNum() : 0, name,
                         "cannot find " + change.name + " in the entry's text");
      }
      tokens[kind.slot] = change.text;
      std::string joined;
      // The tokens are joined with single blanks, so the entry loses its original spacing but
      // keeps its token order. A later change to another slot starts from this updated text, so
      // changes add up.
      for (const std::string& token : tokens) joined += (joined.empty() ? "" : " ") + token;
      node->SetValue(joined.c_str());
    }
  }
  if (document.SaveFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    throw InputError(path, 0, "", "cannot write the changed tuning file");
  }

  // The copy through the library's own reading: it must give the new values.
  const TuningFile changed(path);
  for (const ParameterChange& change : changes) {
    const float wanted = static_cast<float>(change.value);
    if (change.name == "lamda") {
      const float read = changed.lamda();
      // The bytes are compared because == would take 0.0 and -0.0 for the same value.
      if (std::memcmp(&read, &wanted, sizeof(float)) != 0) {
        throw InputError(burst.tuningPath, 0, "lamda",
                         "the changed copy does not read back lamda " + change.text);
      }
      continue;
    }
    if (change.name == "rankMode") {
      const RankModeReading read = changed.rankMode();
      if (read.text == RankModeText::kAbsent || read.text == RankModeText::kMalformed ||
          static_cast<double>(read.number) != change.value) {
        throw InputError(burst.tuningPath, 0, "rankMode",
                         "the changed copy does not read back rankMode " + change.text);
      }
      continue;
    }
    for (const BurstFrame& frame : burst.frames) {
      const CameraMatch match =
          changed.EntryFor(frame.imageInfo, frame.deviceName ? frame.deviceName->c_str() : nullptr);
      const float read = CalibrationValue(match.calibration, change.name);
      // The entry is required as well as the value, since the default calibration of an unmatched
      // frame could happen to equal the wanted number.
      if (!match.entry || read != wanted) {
        throw InputError(burst.tuningPath, 0, change.name,
                         "the changed copy does not give frame " +
                             std::to_string(frame.imageInfo.frameNo) + " " + change.name + " " +
                             change.text);
      }
    }
  }
}

PrivateFolder::PrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' && std::strlen(base) < 150 ? base : "/tmp") +
      "/findsharp-whatif-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer with its own terminating
  // null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (mkdtemp(buffer.data()) == nullptr) {
    throw UsageError("cannot create a temporary folder (" + pattern + "): " + std::strerror(errno));
  }
  mPath = buffer.data();
}

PrivateFolder::~PrivateFolder() {
  // The error code overload reports a failed removal without an exception, which must not leave a
  // destructor. Anything still using a file in the folder must be done by now.
  std::error_code ignored;
  std::filesystem::remove_all(mPath, ignored);
}

}  // namespace findsharp::tool
