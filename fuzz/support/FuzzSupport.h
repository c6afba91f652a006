// What every fuzz target needs around the library: the debug switches set
// before the library's first look at them, a scratch folder for the files it
// reads, and a check after each call that the call left no trace section open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace findsharp::fuzz {

// Switches on debug logging and trace sections, so that the lines and
// sections behind them are run too. Call once, before the library runs.
void StartLibraryWithDiagnostics();

// A folder of this process's own, made on first use and removed at exit.
const std::string& ScratchDirectory();

// Writes bytes as the whole file; aborts when the file cannot be written, since
// the target would then test nothing.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteWholeFile(const std::string& path, const std::string& text);

// Aborts (a finding) unless every trace section opened since the last call was
// closed again; then forgets the recorded log lines and sections, so that
// nothing piles up across inputs.
void EndOfCall(const char* what);

// FINDSHARP_FUZZ_VERBOSE=1: the targets print what they made of an input, to
// check seeds and to read a finding.
bool Verbose();
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Aborts with a message: a broken invariant is a finding like a crash.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace findsharp::fuzz
