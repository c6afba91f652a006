// findsharp: the library's frame choice on a desktop, on recorded or
// synthetic bursts.
#include "cli/CommandLine.h"

int main(int argc, char** argv) { return findsharp::tool::RunCommandLine(argc, argv); }
