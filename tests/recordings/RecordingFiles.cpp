// SPDX-License-Identifier: Apache-2.0
#include "RecordingFiles.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace findsharp::recordings::test {

// Gives a test its own folder under the system's temporary directory, writes files into it on
// request, and deletes the folder with its contents when the object goes out of scope.
ScratchFiles::ScratchFiles() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("findsharp-recordings-" + std::to_string(random()));
    // False means that a folder of this name already exists, so another random name is tried.
    if (std::filesystem::create_directory(candidate)) {
      mPath = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no scratch folder");
}

ScratchFiles::~ScratchFiles() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchFiles::Write(const std::string& name, const std::string& text) const {
  const std::string file = (std::filesystem::path(mPath) / name).string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return file;
}

}  // namespace findsharp::recordings::test
