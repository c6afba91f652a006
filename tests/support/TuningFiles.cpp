// SPDX-License-Identifier: Apache-2.0
#include "support/TuningFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/CLocale.h"

namespace findsharp::test {

// Gives tests scratch directories and the text of tuning files to put there. TuningEntry::Text
// renders one entry, TuningXml wraps such texts in a document, and a Write method stores the
// result and returns its path. TuningFileTest ties its directory to SetUp and TearDown,
// TuningFolder to the object's lifetime.
void TuningFileTest::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would otherwise become nested
  // directories.
  for (char& c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  // The process id keeps test processes running at the same time apart.
  dir_ = testing::TempDir() + "findsharp_config_" + std::to_string(getpid()) + "_" + name + "/";
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void TuningFileTest::TearDown() { std::filesystem::remove_all(dir_); }

std::string TuningFileTest::Write(const std::string& name, const std::string& content) const {
  const std::string path = PathOf(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  EXPECT_TRUE(out.good()) << path;
  return path;
}

// Adds folders of 101 characters until at most 200 remain, then fills the rest with the file name.
// With 300 to go, one folder leaves a name of 199. length must exceed dir_.size(), because the
// differences are unsigned.
std::string TuningFileTest::WriteAtPathLength(size_t length, const std::string& content) const {
  std::string folder = dir_;
  // Keep every name well below the file system's limit of 255 bytes.
  while (length - folder.size() > 200) {
    folder += std::string(100, 'd') + "/";
    std::filesystem::create_directories(folder);
  }
  EXPECT_LT(folder.size(), length);
  const std::string path = folder + std::string(length - folder.size(), 'f');
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  EXPECT_TRUE(out.good()) << path;
  return path;
}

TuningFolder::TuningFolder(const std::string& stem) {
  std::string pattern = testing::TempDir() + stem + "_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. On failure mDir
  // stays empty, which tells the destructor that there is nothing to remove.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  mDir = pattern;
}

TuningFolder::~TuningFolder() {
  if (mDir.empty()) return;
  std::error_code error;
  // The error_code overload reports failure without throwing, as a destructor must not let an
  // exception out.
  std::filesystem::remove_all(mDir, error);
}

std::string TuningFolder::Write(const std::string& name, const std::string& content) const {
  const std::string path = PathOf(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  EXPECT_TRUE(out.good()) << path;
  return path;
}

std::string TuningEntry::Text() const {
  char text[256];
  CLocaleScope cLocale;  // a tuning file's numbers have a decimal point
  // %g keeps six significant digits, so 1234567 becomes 1.23457e+06. Text beyond 255 characters is
  // cut off.
  std::snprintf(
      text, sizeof(text), "%g %g %g %g %g %g %g %g %d %d %s %s", static_cast<double>(deviceType),
      static_cast<double>(frontFlag), static_cast<double>(cameraID), static_cast<double>(gainX),
      static_cast<double>(gainY), static_cast<double>(oisOffset), static_cast<double>(gyroOffset),
      static_cast<double>(focal), cell, oisMode, device.c_str(), unused.c_str());
  return text;
}

// Entry texts and lamda go in unescaped, and a repeated index yields a repeated element. Index 3
// becomes <param3>.
std::string TuningXml(const std::vector<EntryText>& entries, const char* lamda) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n";
  xml += "  <Full_of_view_Params>\n";
  for (const EntryText& entry : entries) {
    const std::string name = "param" + std::to_string(entry.index);
    xml += "    <" + name + ">" + entry.text + "</" + name + ">\n";
  }
  xml += "  </Full_of_view_Params>\n";
  if (lamda != nullptr) {
    xml += "  <QP_XML_BestFrame_PARAMS>\n    <lamda>" + std::string(lamda) +
           "</lamda>\n  </QP_XML_BestFrame_PARAMS>\n";
  }
  xml += "</Config>\n";
  return xml;
}

}  // namespace findsharp::test
