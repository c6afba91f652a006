// SPDX-License-Identifier: Apache-2.0
#include "burst/TuningFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "burst/FileAccess.h"
#include "burst/InputError.h"
#include "burst/RankingText.h"
#include "burst/SampleCsv.h"

namespace findsharp::tool {
namespace {

// Characters of the device name that the library compares with an entry.
constexpr size_t kDeviceNameKeyLength = 6;

// Number keys are compared as truncated integers, so two that differ only in their fraction count
// as the same key. The device words must agree in full, case included.
bool SameKeys(const CalibrationEntry& a, const CalibrationEntry& b) {
  for (int key : {kKeyDeviceType, kKeyFrontFlag, kKeyCameraId}) {
    if (TruncateToInt32(a.numbers[key]) != TruncateToInt32(b.numbers[key])) return false;
  }
  return std::strncmp(a.words[kKeyDeviceName], b.words[kKeyDeviceName], XmlConfig::kWordSize) == 0;
}

// "param<n>" with n written the way the library formats it; -1 otherwise.
int EntryNumberOfName(const char* name) {
  constexpr char kPrefix[] = "param";
  if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0) return -1;
  const char* digits = name + sizeof(kPrefix) - 1;
  const size_t length = std::strlen(digits);
  // At most nine digits keep the number below 10^9, so the int sum cannot overflow. "param0"
  // passes, but "param01" is refused for its leading zero.
  if (length == 0 || length > 9 || (digits[0] == '0' && length > 1)) return -1;
  int number = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return -1;
    number = number * 10 + (digits[i] - '0');
  }
  return number;
}

// Edits that turn a into b, compared without case; small names only.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: before round i, row[j] is the distance from the first
  // i - 1 characters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because the next column needs the old value as its
      // diagonal.
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The tolerance grows with the name: 2 edits for "lamda", where 5 / 4 is only 1, and 4 for the 19
// characters of "Full_of_view_Params". "lambda" is one edit from "lamda" and so counts. A name
// that differs only in case has distance 0 and is also reported, as only the exact name is left
// out.
bool LooksLike(const std::string& name, const std::string& expected) {
  return name != expected &&
         EditDistance(name, expected) <= std::max<size_t>(2, expected.size() / 4);
}

// Elements under `parent` (its children; the top-level elements when null)
// whose names look like `expected`.
void NearNames(const tinyxml2::XMLDocument& document, const tinyxml2::XMLElement* parent,
               const std::string& expected, const std::string& lookedFor,
               std::vector<TuningFinding>* findings) {
  const tinyxml2::XMLElement* child =
      parent != nullptr ? parent->FirstChildElement() : document.FirstChildElement();
  bool near = false;
  for (; child != nullptr; child = child->NextSiblingElement()) {
    if (LooksLike(child->Name(), expected)) {
      // The search goes on after a hit, so each similar sibling gets its own finding; the general
      // "no element" finding is added only when there was none.
      near = true;
      findings->push_back({child->GetLineNum(), child->Name(),
                           "<" + std::string(child->Name()) + "> looks like a misspelt <" +
                               expected + ">: the library looks for " + lookedFor +
                               " and never reads it"});
    }
  }
  if (!near) {
    findings->push_back({0, expected, "no " + lookedFor + " element: the library never finds it"});
  }
}

std::string Number(float value) { return FloatText(value); }

// What an unusable rankMode element makes of the ranking.
void AddRankModeFinding(const XmlConfig& config, std::vector<TuningFinding>* findings) {
  const RankModeReading reading = ReadRankMode(config);
  // Only these two readings produce a finding; with any other the function ends here.
  if (reading.text != RankModeText::kMalformed && reading.text != RankModeText::kOutOfRange) {
    return;
  }
  const tinyxml2::XMLElement* element = config.FindNode(kRankModePath);
  const char* text = element != nullptr ? element->GetText() : nullptr;
  // An out-of-range value was parsed, so its number is shown; a malformed one has only its raw
  // text, shown as "" when the element has none.
  const std::string shown = reading.text == RankModeText::kOutOfRange
                                ? std::to_string(reading.number)
                                : "\"" + std::string(text != nullptr ? text : "") + "\"";
  findings->push_back({element != nullptr ? element->GetLineNum() : 0, "rankMode",
                       "rankMode " + shown +
                           (reading.text == RankModeText::kOutOfRange ? ": not 0, 1 or 2"
                                                                      : ": not a whole number") +
                           ", so the frames are ranked by the motion score (rankMode 0)"});
}

}  // namespace

TuningFile::TuningFile(const std::string& path) : mPath(path) {
  // The limit leaves one place for the terminating null: a path of exactly kPathSize characters is
  // already refused.
  if (path.size() >= static_cast<size_t>(XmlConfig::kPathSize)) {
    throw InputError(path, 0, "",
                     "the library loads tuning files by paths of at most " +
                         std::to_string(XmlConfig::kPathSize - 1) + " characters");
  }
  // Checked before the library's reader opens the file, which would block on
  // a FIFO and read a file of any size.
  const std::string cannotLoad = "the library cannot load it: ";
  const std::string problem = RegularFileProblem(path);
  if (!problem.empty()) throw InputError(path, 0, "", cannotLoad + problem);
  std::string text;
  try {
    // This read enforces the size limit and also keeps the text at hand for the diagnosis further
    // down, should LoadConfig fail.
    text = ReadWholeFile(path, kMaxTuningFileBytes);
  } catch (const InputError& error) {
    // Thrown again with the common prefix, so that a failed read is worded like the other load
    // failures.
    throw InputError(path, 0, "", cannotLoad + error.message());
  }
  if (text.empty()) throw InputError(path, 0, "", cannotLoad + "empty file");
  if (!mConfig.LoadConfig(path.c_str())) {
    // Why, with tinyxml2's own parser: the library's reader gives no reason.
    tinyxml2::XMLDocument document;
    // This second parse serves only to find a reason and a line for the message; its document is
    // dropped, and the constructor throws on every path from here.
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
      throw InputError(path, document.ErrorLineNum(), "",
                       cannotLoad + "not well-formed XML (" + document.ErrorName() + ")");
    }
    // A file that holds just a comment, for example, parses well but has no element.
    if (document.FirstChildElement() == nullptr) {
      throw InputError(path, 0, "", cannotLoad + "no XML element in it");
    }
    throw InputError(path, 0, "", cannotLoad + "its XML reader refused it");
  }
  // Both need the loaded mConfig and run once; entries(), unread() and Findings() rely on the
  // lists they fill.
  ReadEntries();
  FindUnreadElements();
}

// Fills mEntries in scan order. That order matters: an entry is checked for repeated keys only
// against those already in the list, since the earlier one wins.
void TuningFile::ReadEntries() {
  // One set of slots for the whole scan, as in the library: an entry that
  // supplies fewer values is read over what the one before it left.
  CalibrationEntry slots;
  for (int index = 0; index < kCalibrationEntryCount; ++index) {
    EntryReport report;
    report.index = index;
    // A false return ends the whole scan, so mEntries then stops before this index. An entry that
    // is merely not found is still added, with found false.
    if (!ReadCalibrationEntry(mConfig, index, &slots)) break;
    report.found = slots.found;
    report.complete = slots.complete;
    // A copy is taken because the next round reads over the shared slots.
    report.slots = slots;
    char path[100];
    FormatCalibrationEntryPath(index, path, sizeof(path));
    if (const tinyxml2::XMLElement* element = mConfig.FindNode(path)) {
      report.line = element->GetLineNum();
    }
    // The counts of the entry's own text, read into scratch slots.
    CalibrationEntry scratch;
    // The shared slots cannot tell the entry's own values from ones left by an earlier entry, so
    // the same text is read again into fresh slots for its counts.
    const XmlConfig::ArrayReading reading = mConfig.ReadFloatArray(
        path, scratch.numbers, kCalibrationNumbers, scratch.words, kCalibrationWords);
    report.numbersRead = reading.numbersRead;
    report.wordsRead = reading.wordsRead;
    if (report.found) {
      report.calibration = CalibrationOf(slots);
      if (!report.complete) {
        // Capped at 1 because only the first word is needed: text with three words but nine
        // numbers is reported as having 1 of 1 device word.
        report.neverChosen = "incomplete text (" + std::to_string(report.numbersRead) + " of " +
                             std::to_string(kCalibrationNumbers) + " numbers, " +
                             std::to_string(std::min(report.wordsRead, 1)) +
                             " of 1 device word): never matches";
      } else if (std::strlen(slots.words[kKeyDeviceName]) > kDeviceNameKeyLength) {
        // A seven-letter word can never equal a name cut to six letters, whatever its other keys
        // are.
        report.neverChosen = "device word longer than " + std::to_string(kDeviceNameKeyLength) +
                             " characters: only the first six characters of a device name are "
                             "compared, so it never matches";
      } else {
        for (const EntryReport& earlier : mEntries) {
          // Entries that can never be chosen themselves do not shadow later ones. If param0,
          // param1 and param2 share their keys, param1 is marked first and then skipped, so param2
          // also names param0.
          if (earlier.complete && earlier.neverChosen.empty() && SameKeys(earlier.slots, slots)) {
            report.neverChosen = "same keys as param" + std::to_string(earlier.index) +
                                 ", which comes first: never chosen";
            break;
          }
        }
      }
    }
    mEntries.push_back(report);
  }
}

void TuningFile::FindUnreadElements() {
  const tinyxml2::XMLElement* entries = mConfig.FindNode(kEntriesPath);
  if (entries != nullptr) {
    // The insert comes last in the chain below, so only valid entry names get into the set; its
    // result is false when the name was there before.
    std::set<std::string> seen;
    for (const tinyxml2::XMLElement* child = entries->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      const std::string name = child->Name();
      const int number = EntryNumberOfName(child->Name());
      std::string reason;
      if (number < 0) {
        reason = "not an entry name (param0 to param26)";
      } else if (number >= kCalibrationEntryCount) {
        reason = "numbered 27 or more: entries after param26 are never read";
      } else if (!seen.insert(name).second) {
        reason = "a second " + name + ": only the first element of a name is read";
      }
      // An empty reason means that the scan does read this element.
      if (!reason.empty()) mUnread.push_back({name, child->GetLineNum(), reason});
    }
    // The search starts behind the section that was found, so each hit is a further element of the
    // same name.
    for (const tinyxml2::XMLElement* other = entries->NextSiblingElement(entries->Name());
         other != nullptr; other = other->NextSiblingElement(entries->Name())) {
      mUnread.push_back({other->Name(), other->GetLineNum(),
                         "a second Full_of_view_Params: only the first is searched"});
    }
  }
  if (const tinyxml2::XMLElement* lamda = mConfig.FindNode(kLamdaPath)) {
    for (const tinyxml2::XMLElement* other = lamda->NextSiblingElement(lamda->Name());
         other != nullptr; other = other->NextSiblingElement(lamda->Name())) {
      mUnread.push_back(
          {other->Name(), other->GetLineNum(), "a second lamda: only the first is read"});
    }
  }
}

// Builds the list anew on each call: missing sections first, then entry values, unread elements,
// lamda and rankMode. It can throw InputError, because a file without a Config root is read again.
std::vector<TuningFinding> TuningFile::Findings() const {
  std::vector<TuningFinding> findings;
  // The sections the library looks for, by their full paths.
  const tinyxml2::XMLElement* root = mConfig.FindNode("/Config");
  const tinyxml2::XMLDocument* document = root != nullptr ? root->GetDocument() : nullptr;
  if (root == nullptr) {
    // Not even the root: the first element of the file is named otherwise.
    tinyxml2::XMLDocument parsed;
    // The constructor does not keep the text, and without a root there is no element through which
    // to reach the loaded document.
    const std::string text = ReadWholeFile(mPath, kMaxTuningFileBytes);
    parsed.Parse(text.data(), text.size());
    NearNames(parsed, nullptr, "Config", "/Config", &findings);
  } else {
    if (mConfig.FindNode(kEntriesPath) == nullptr) {
      NearNames(*document, root, "Full_of_view_Params", kEntriesPath, &findings);
    }
    const tinyxml2::XMLElement* bestFrame = mConfig.FindNode("/Config/QP_XML_BestFrame_PARAMS");
    // Only the outermost missing element is reported: when the whole section is absent, lamda gets
    // no finding of its own.
    if (bestFrame == nullptr) {
      NearNames(*document, root, "QP_XML_BestFrame_PARAMS", "/Config/QP_XML_BestFrame_PARAMS",
                &findings);
    } else if (mConfig.FindNode(kLamdaPath) == nullptr) {
      NearNames(*document, bestFrame, "lamda", kLamdaPath, &findings);
    }
  }

  for (const EntryReport& entry : mEntries) {
    // A missing entry is no mistake in itself, and its calibration was never filled in, so there
    // is nothing to judge.
    if (!entry.found) continue;
    const std::string where = "param" + std::to_string(entry.index);
    const auto add = [&](const std::string& message) {
      findings.push_back({entry.line, where, message});
    };
    // Of the reasons in neverChosen, only incomplete text becomes a finding here; a long device
    // word or repeated keys stay in the entry's report.
    if (!entry.complete) add(entry.neverChosen);
    const FindSharpAlgoInfo& c = entry.calibration;
    if (c.offsetH <= 0) {
      add("grid cell (offsetH and offsetW) " + std::to_string(c.offsetH) +
          ": must be at least 1, or every frame's score fails");
    }
    // Values above 2 and below 0 are kept apart because their effects differ: 3 makes scores fail,
    // while -1 merely acts as 0.
    if (c.oisflag > 2) {
      add("oisflag " + std::to_string(c.oisflag) +
          ": must be 0 (no OIS), 1 or 2, or every frame's score fails");
    } else if (c.oisflag < 0) {
      add("oisflag " + std::to_string(c.oisflag) + ": negative, taken as 0 (no OIS)");
    }
    // NaN compares false with everything, so the two range tests alone would let it through;
    // isfinite catches it.
    if (!std::isfinite(c.focalLength) || c.focalLength < 1.0f || c.focalLength > 100000.0f) {
      add("focalLength " + Number(c.focalLength) +
          ": not a plausible focal length in pixels (1 to 100000)");
    }
    for (const auto& [name, gain] : {std::pair<const char*, float>{"mGainX", c.mGainX},
                                     std::pair<const char*, float>{"mGainY", c.mGainY}}) {
      if (!std::isfinite(gain) || std::fabs(gain) > 10000.0f) {
        add(std::string(name) + " " + Number(gain) +
            ": not a plausible OIS gain (pixels per driver unit, at most 10000 in size)");
      } else if (gain == 0.0f && c.oisflag > 0 && c.oisflag <= 2) {
        // A gain of zero matters only when OIS is in use, so with oisflag 0 it passes without a
        // finding.
        add(std::string(name) + " 0 with oisflag " + std::to_string(c.oisflag) +
            ": the OIS shifts vanish");
      }
    }
    for (const auto& [name, offset] :
         {std::pair<const char*, float>{"oisOffsetUs", c.oisOffsetUs},
          std::pair<const char*, float>{"gyroOffsetUs", c.gyroOffsetUs}}) {
      // Both bounds are inclusive: -100000 and 100000 pass.
      if (!std::isfinite(offset) || std::fabs(offset) > 100000.0f) {
        add(std::string(name) + " " + Number(offset) +
            ": not a plausible time offset (at most 100000 us in size)");
      }
    }
  }
  for (const UnreadElement& element : mUnread) {
    findings.push_back({element.line, element.name, "never read: " + element.reason});
  }
  // Only a number from the file is judged; the built-in default gets no finding.
  if (lamdaFromFile()) {
    const float value = lamda();
    const tinyxml2::XMLElement* element = mConfig.FindNode(kLamdaPath);
    const int line = element != nullptr ? element->GetLineNum() : 0;
    if (!std::isfinite(value) || value < 0.0f) {
      findings.push_back({line, "lamda",
                          "lamda " + Number(value) + ": negative, so only frames below " +
                              SharpLimitText() + " px can be chosen"});
    } else if (value < 1.0f) {
      findings.push_back({line, "lamda",
                          "lamda " + Number(value) +
                              ": below 1, so not even the sharpest frame is within the "
                              "threshold; only frames below " +
                              SharpLimitText() + " px can be chosen"});
    }
  }
  AddRankModeFinding(mConfig, &findings);
  return findings;
}

float TuningFile::lamda() const { return LookUpLamda(mConfig); }

RankModeReading TuningFile::rankMode() const { return ReadRankMode(mConfig); }

bool TuningFile::lamdaFromFile() const {
  // The reading falls back to its default exactly when the file gives no
  // number; two different defaults tell that apart from a file saying 1.25.
  const float one = mConfig.GetFloat(kLamdaPath, 1.0f);
  // Without a number in the file the two readings are 1 and 2 and differ; a file that says 1.25
  // gives 1.25 both times.
  const float two = mConfig.GetFloat(kLamdaPath, 2.0f);
  // Compared as bytes because NaN is not equal to itself: with == a NaN from the file would pass
  // for a missing value.
  return std::memcmp(&one, &two, sizeof(float)) == 0;
}

CameraMatch TuningFile::EntryFor(const ImageInfo& imageInfo, const char* deviceName) const {
  const CalibrationLookup lookup =
      LookUpCalibration(mConfig, &imageInfo, deviceName, kCalibrationEntryCount);
  CameraMatch match;
  // A negative index means that no entry matched. match.entry then stays empty, while the
  // calibration is still copied below, so callers that need only the values can skip the check.
  if (lookup.entry >= 0) match.entry = lookup.entry;
  match.calibration = lookup.calibration;
  return match;
}

}  // namespace findsharp::tool
