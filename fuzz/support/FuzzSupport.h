// SPDX-License-Identifier: Apache-2.0
// What every fuzz target needs: a scratch folder for the files the code under
// test reads, and the ways a target reports a broken invariant or explains an
// input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace findsharp::fuzz {

// A folder of this process's own, made on first use and removed at exit.
const std::string& ScratchDirectory();

// Writes bytes as the whole file; aborts when the file cannot be written, since
// the target would then test nothing.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteWholeFile(const std::string& path, const std::string& text);

// FINDSHARP_FUZZ_VERBOSE=1: the targets print what they made of an input, to
// check seeds and to read a finding.
bool Verbose();
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Aborts with a message: a broken invariant is a finding like a crash.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace findsharp::fuzz
