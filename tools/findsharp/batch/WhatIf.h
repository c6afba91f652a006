// SPDX-License-Identifier: Apache-2.0
// What-if runs: a burst replayed with one or more tuning values changed.
// The change is made in a copy of the burst's tuning file, written into a
// private temporary folder, so that the library reads it as it reads a
// tuning file on a device; nothing of the library is bypassed.
#pragma once

#include <string>
#include <vector>

#include "burst/Burst.h"
#include "report/JsonReport.h"

namespace findsharp::tool {

// One value to change: lamda or rankMode (the file's), or a calibration
// value of the entries that the burst's cameras get.
struct ParameterChange {
  std::string name;  // lamda, rankMode, focalLength, offsetH, offsetW, oisflag, mGainX, mGainY,
                     // gyroOffsetUs, oisOffsetUs
  std::string text;  // the value as the file gets it
  double value = 0.0;
};

// "NAME=VALUE"; UsageError naming the option for an unknown name or a value
// that the file cannot hold (a whole number for rankMode, offsetH, offsetW
// and oisflag, a finite float for the others).
ParameterChange ParseParameterChange(const std::string& option, const std::string& text);

// "NAME=FROM:TO:STEP": FROM, FROM + STEP, ... up to TO (included when the
// steps reach it within a millionth of STEP); at most 1000 values.
std::vector<ParameterChange> ParseSweep(const std::string& text);

// Every combination: the --set changes with one value of each sweep. One
// empty variant when there is nothing to change. UsageError when a name is
// given twice with different values (offsetH and offsetW are one number of
// the entry, so they count as one name).
std::vector<std::vector<ParameterChange>> WhatIfVariants(
    const std::vector<ParameterChange>& sets,
    const std::vector<std::vector<ParameterChange>>& sweeps);

// {"lamda": 1.5, ...} in the order given; null when there is no change.
OrderedJson WhatIfJson(const std::vector<ParameterChange>& changes);

// Writes burst.tuningPath with the changes into path. A calibration value
// is changed in every entry that a frame of the burst gets; a frame that no
// entry matches is an InputError (its defaults are in no file). The copy is
// read back with the library's reading code, and an InputError says so when
// it does not give the new values.
void WriteWhatIfTuning(const Burst& burst, const std::vector<ParameterChange>& changes,
                       const std::string& path);

// A folder only the user may enter, under $TMPDIR (or /tmp), removed with
// everything in it when the object goes.
class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace findsharp::tool
