// SPDX-License-Identifier: Apache-2.0
// The library's diagnostics in the fuzz targets: the debug switches set before
// the library's first look at them, and a check after each call that the call
// left no trace section open.
#pragma once

namespace findsharp::fuzz {

// Switches on debug logging and trace sections, so that the lines and
// sections behind them are run too, and with FINDSHARP_FUZZ_DUMPS=1 the dump
// files. Call once, before the library runs.
void StartLibraryWithDiagnostics();

// Aborts (a finding) unless every trace section opened since the last call was
// closed again; then forgets the recorded log lines and sections, so that
// nothing piles up across inputs.
void EndOfCall(const char* what);

}  // namespace findsharp::fuzz
