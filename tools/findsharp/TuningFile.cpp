/*
 * Loads a tuning file through XmlConfig and works out which of its entries can ever be chosen. The
 * constructor refuses a file that cannot be loaded, then ReadEntries reports on the numbered
 * entries in order and FindUnreadElements lists elements that the lookups pass over. Both walk the
 * loaded mConfig, so loading must come first. lamda, lamdaFromFile and EntryFor later query the
 * same mConfig rather than the reports.
 */
#include "TuningFile.h"

#include <cstring>
#include <set>

#include "InputError.h"

namespace findsharp::tool {
namespace {

// Characters of the device name that the library compares with an entry.
constexpr size_t kDeviceNameKeyLength = 6;

// The three numbers are compared after truncation, so 1.2 and 1.9 are the same key while 1.9 and
// 2.0 are not. The device words must match in full.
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
  // Nine digits at most keep number within an int. A leading zero is refused except in a lone 0,
  // so param0 counts and param07 does not.
  if (length == 0 || length > 9 || (digits[0] == '0' && length > 1)) return -1;
  int number = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return -1;
    number = number * 10 + (digits[i] - '0');
  }
  return number;
}

}  // namespace

TuningFile::TuningFile(const std::string& path) : mPath(path) {
  // A length equal to kPathSize is refused too, which leaves room for the terminating null.
  if (path.size() >= static_cast<size_t>(XmlConfig::kPathSize)) {
    throw InputError(path, 0, "",
                     "the library loads tuning files by paths of at most " +
                         std::to_string(XmlConfig::kPathSize - 1) + " characters");
  }
  if (!mConfig.LoadConfig(path.c_str())) {
    throw InputError(path, 0, "",
                     "the library cannot load it (missing, unreadable, not well-formed XML, or "
                     "without any element)");
  }
  ReadEntries();
  FindUnreadElements();
}

void TuningFile::ReadEntries() {
  // One set of slots for the whole scan, as in the library: an entry that
  // supplies fewer values is read over what the one before it left.
  CalibrationEntry slots;
  for (int index = 0; index < kCalibrationEntryCount; ++index) {
    EntryReport report;
    report.index = index;
    // A failed read ends the scan, so mEntries may hold fewer than kCalibrationEntryCount reports.
    if (!ReadCalibrationEntry(mConfig, index, &slots)) break;
    report.found = slots.found;
    report.complete = slots.complete;
    report.slots = slots;
    char path[100];
    FormatCalibrationEntryPath(index, path, sizeof(path));
    if (const tinyxml2::XMLElement* element = mConfig.FindNode(path)) {
      report.line = element->GetLineNum();
    }
    // The counts of the entry's own text, read into scratch slots.
    CalibrationEntry scratch;
    const XmlConfig::ArrayReading reading = mConfig.ReadFloatArray(
        path, scratch.numbers, kCalibrationNumbers, scratch.words, kCalibrationWords);
    report.numbersRead = reading.numbersRead;
    report.wordsRead = reading.wordsRead;
    if (report.found) {
      report.calibration = CalibrationOf(slots);
      if (!report.complete) {
        report.neverChosen = "incomplete text (" + std::to_string(report.numbersRead) + " of " +
                             std::to_string(kCalibrationNumbers) + " numbers, " +
                             std::to_string(std::min(report.wordsRead, 1)) +
                             " of 1 device word): never matches";
      } else if (std::strlen(slots.words[kKeyDeviceName]) > kDeviceNameKeyLength) {
        report.neverChosen = "device word longer than " + std::to_string(kDeviceNameKeyLength) +
                             " characters: only the first six characters of a device name are "
                             "compared, so it never matches";
      } else {
        // Only a complete earlier entry that is not itself marked as never chosen shadows this
        // one. If param0 is incomplete and param1 and param2 have the same keys, param2 is
        // reported against param1.
        for (const EntryReport& earlier : mEntries) {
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
    std::set<std::string> seen;
    for (const tinyxml2::XMLElement* child = entries->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      const std::string name = child->Name();
      const int number = EntryNumberOfName(child->Name());
      std::string reason;
      if (number < 0) {
        reason = "not an entry name (param0 to param26)";
      } else if (number >= kCalibrationEntryCount) {
        // Names are entered in seen only once their number is in range, so a repeated param30 is
        // reported as out of range both times, and a second param3 as a duplicate.
        reason = "numbered 27 or more: entries after param26 are never read";
      } else if (!seen.insert(name).second) {
        reason = "a second " + name + ": only the first element of a name is read";
      }
      if (!reason.empty()) mUnread.push_back({name, child->GetLineNum(), reason});
    }
    // Starts after the element that FindNode returned and visits only siblings of the same name,
    // so the element in use is not listed.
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

float TuningFile::lamda() const { return LookUpLamda(mConfig); }

bool TuningFile::lamdaFromFile() const {
  // The reading falls back to its default exactly when the file gives no
  // number; two different defaults tell that apart from a file saying 1.25.
  const float one = mConfig.GetFloat(kLamdaPath, 1.0f);
  // Without a number in the file the readings are 1.0 and 2.0 and differ, giving false; a file
  // saying 1.25 gives 1.25 twice and true. Comparing the bytes also counts two identical NaN
  // readings as equal, which == would not.
  const float two = mConfig.GetFloat(kLamdaPath, 2.0f);
  return std::memcmp(&one, &two, sizeof(float)) == 0;
}

CameraMatch TuningFile::EntryFor(const ImageInfo& imageInfo, const char* deviceName) const {
  const CalibrationLookup lookup =
      LookUpCalibration(mConfig, &imageInfo, deviceName, kCalibrationEntryCount);
  CameraMatch match;
  // A negative index means that no entry matched; match.entry then stays empty, while the lookup's
  // calibration is handed on either way.
  if (lookup.entry >= 0) match.entry = lookup.entry;
  match.calibration = lookup.calibration;
  return match;
}

}  // namespace findsharp::tool
