// findsharp: the library's frame choice on a desktop, on recorded or
// synthetic bursts.
#include <unistd.h>

#include <cstdio>

#include "CommandLine.h"
#include "OutputFile.h"

int main(int argc, char** argv) {
  // A report reaches a file or pipe in one checked flush, so that a failed
  // write is seen with its cause.
  if (isatty(STDOUT_FILENO) != 1) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  int code = findsharp::tool::RunCommandLine(argc, argv);
  const std::string lost = findsharp::tool::CloseStandardOutput();
  if (!lost.empty()) {
    std::fputs(lost.c_str(), stderr);
    if (code == 0) code = 2;
  }
  return code;
}
