// SPDX-License-Identifier: Apache-2.0
// A tuning file read by the library's own reading code (its config target:
// XmlConfig, the calibration entry rules and the calibration lookup, without
// any entry point), and what it holds: each calibration entry, the entries
// that can never be chosen, lamda, and the entry that a camera gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "config/Calibration.h"
#include "config/CalibrationEntry.h"
#include "config/RankMode.h"
#include "config/XmlConfig.h"

namespace findsharp::tool {

struct EntryReport {
  int index = 0;
  int line = 0;           // of the entry's element; 0 when it is missing
  bool found = false;     // the element and its text exist
  bool complete = false;  // its text gave ten numbers and the first word
  int numbersRead = 0;    // how far its own text got
  int wordsRead = 0;
  CalibrationEntry slots;           // the slots after reading it, as the scan sees them
  FindSharpAlgoInfo calibration{};  // what it gives a matching camera
  // Why no camera can get the entry; empty when one can.
  std::string neverChosen;
};

// An element that the library never reads.
struct UnreadElement {
  std::string name;
  int line = 0;
  std::string reason;
};

// Something in the file that is likely a mistake: a value that makes the
// score fail or mean nothing, or a name the library does not look for.
struct TuningFinding {
  int line = 0;       // 0: not tied to one line
  std::string where;  // "param1", "lamda", "Full_of_view_Params", ...
  std::string message;
};

struct CameraMatch {
  std::optional<int> entry;  // absent: the defaults
  FindSharpAlgoInfo calibration{};
};

class TuningFile {
 public:
  // InputError when the library could not load the file.
  explicit TuningFile(const std::string& path);
  TuningFile(const TuningFile&) = delete;
  TuningFile& operator=(const TuningFile&) = delete;

  const std::string& path() const { return mPath; }
  // The entries param0 to param26, in scan order, found or not.
  const std::vector<EntryReport>& entries() const { return mEntries; }
  const std::vector<UnreadElement>& unread() const { return mUnread; }

  // Every finding, in the order of the file's entries.
  std::vector<TuningFinding> Findings() const;

  float lamda() const;
  bool lamdaFromFile() const;  // false: the file gives none and 1.25 applies
  // The file's rankMode as the library reads it (ReadRankMode).
  RankModeReading rankMode() const;

  // The library's lookup for one camera (LookUpCalibration): the first
  // matching entry, or the defaults.
  CameraMatch EntryFor(const ImageInfo& imageInfo, const char* deviceName) const;

 private:
  void ReadEntries();
  void FindUnreadElements();

  std::string mPath;
  XmlConfig mConfig;
  std::vector<EntryReport> mEntries;
  std::vector<UnreadElement> mUnread;
};

inline constexpr char kLamdaPath[] = "/Config/QP_XML_BestFrame_PARAMS/lamda";
inline constexpr char kRankModePath[] = "/Config/QP_XML_BestFrame_PARAMS/rankMode";
inline constexpr char kEntriesPath[] = "/Config/Full_of_view_Params";
// Far more than a tuning file with all its entries needs.
inline constexpr uint64_t kMaxTuningFileBytes = 4u << 20;

}  // namespace findsharp::tool
