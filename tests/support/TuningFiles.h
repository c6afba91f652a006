// SPDX-License-Identifier: Apache-2.0
// Tuning files written by the tests into a directory of their own: the
// tuning-file writer of all tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace findsharp::test {

class TuningFileTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes content (any bytes) to name inside the test's directory and
  // returns the file's path.
  std::string Write(const std::string& name, const std::string& content) const;
  std::string PathOf(const std::string& name) const { return dir_ + name; }
  // A path of exactly length characters to a file in the test's directory
  // (made of nested folders as needed), holding content.
  std::string WriteAtPathLength(size_t length, const std::string& content) const;

  std::string dir_;  // ends in '/'
};

// A scratch directory of its own (under the test temporary directory),
// removed with the object.
class TuningFolder {
 public:
  explicit TuningFolder(const std::string& stem = "findsharp_tuning");
  ~TuningFolder();
  TuningFolder(const TuningFolder&) = delete;
  TuningFolder& operator=(const TuningFolder&) = delete;

  // Writes content (any bytes) to name in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& content) const;
  std::string PathOf(const std::string& name) const { return mDir + "/" + name; }

 private:
  std::string mDir;
};

// One calibration entry as it stands in a tuning file.
struct EntryText {
  int index;
  std::string text;
};

// The values of one calibration entry, in the order of its text.
struct TuningEntry {
  float deviceType = 1.0f;
  float frontFlag = 0.0f;
  float cameraID = 0.0f;
  float gainX = 0.5f;
  float gainY = -0.5f;
  float oisOffset = 0.0f;
  float gyroOffset = 0.0f;
  float focal = 1296.0f;
  int32_t cell = 160;  // band height and slice width
  int32_t oisMode = 0;
  std::string device = "Sensor";
  std::string unused = "unused";

  // "1 0 0 0.5 -0.5 0 0 1296 160 0 Sensor unused" ("%g" numbers).
  std::string Text() const;
};

// <Config> with the entries under Full_of_view_Params (in the order given)
// and, unless lamda is null, the tolerance element.
std::string TuningXml(const std::vector<EntryText>& entries, const char* lamda = nullptr);

// Names parameterised cases by their `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

}  // namespace findsharp::test
