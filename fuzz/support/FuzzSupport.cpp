// SPDX-License-Identifier: Apache-2.0
#include "support/FuzzSupport.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace findsharp::fuzz {

// Gives the targets a scratch folder, whole-file writes and messages on stderr. The folder is made
// by the first call and its name is kept for the rest of the process. Failures go through Fail,
// which aborts, and an abort skips the exit handler that removes the folder.
const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real folder name.
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/findsharp-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      Fail("cannot make a scratch folder from %s", pattern.c_str());
    }
    return pattern;
  }();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    });
    return true;
  }();
  (void)removedAtExit;
  return directory;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Fail("cannot open %s", path.c_str());
  }
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // that appear only when buffered bytes are flushed.
  if (std::fclose(file) != 0 || written != bytes.size()) {
    Fail("cannot write %s", path.c_str());
  }
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Verbose() {
  static const bool verbose = [] {
    const char* value = std::getenv("FINDSHARP_FUZZ_VERBOSE");
    return value != nullptr && value[0] == '1';
  }();
  return verbose;
}

void Note(const char* format, ...) {
  if (!Verbose()) {
    return;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("fuzz invariant broken: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

}  // namespace findsharp::fuzz
