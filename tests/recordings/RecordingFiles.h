// SPDX-License-Identifier: Apache-2.0
// Hand-written recordings for the reader tests: each written into a fresh
// scratch folder that is removed at the end.
#pragma once

#include <string>

namespace findsharp::recordings::test {

class ScratchFiles {
 public:
  ScratchFiles();
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // Writes text to the file name in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& text) const;
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace findsharp::recordings::test
