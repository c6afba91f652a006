// Tuning files written by the tests into a directory of their own.
#pragma once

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

// One calibration entry as it stands in a tuning file.
struct EntryText {
  int index;
  std::string text;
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
