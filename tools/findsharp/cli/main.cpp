// SPDX-License-Identifier: Apache-2.0
// findsharp: the library's frame choice on a desktop, on recorded or
// synthetic bursts.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "burst/OutputFile.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv) {
  // A report reaches a file or pipe in one checked flush, so that a failed
  // write is seen with its cause.
  if (isatty(STDOUT_FILENO) != 1) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  int code = findsharp::tool::RunCommandLine(argc, argv);
  // Whatever the command decided, a result that did not reach stdout is an
  // error.
  const std::string lost = findsharp::tool::CloseStandardOutput();
  if (!lost.empty()) {
    std::fputs(lost.c_str(), stderr);
    code = 2;
  }
  return code;
}
