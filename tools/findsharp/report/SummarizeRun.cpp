// SPDX-License-Identifier: Apache-2.0
#include "report/SummarizeRun.h"

#include <cstdio>
#include <fstream>

#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "report/Summary.h"

namespace findsharp::tool {

// Reads JSON lines from the given files, merges them into one Summary and prints it as JSON or
// text. An unreadable file or a bad line throws before anything is printed, so no partial summary
// appears.
int RunSummarize(const SummarizeOptions& options) {
  Summary summary;
  for (const std::string& file : options.files) {
    std::ifstream in(file);
    if (!in) throw InputError(file, 0, "", "cannot read it");
    std::string text;
    int lineNo = 0;
    // One line at a time: a shard's output never has to fit in memory.
    while (std::getline(in, text)) {
      ++lineNo;
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      // Parsing without exceptions returns a discarded value for malformed text.
      const OrderedJson line = OrderedJson::parse(text, nullptr, false);
      if (line.is_discarded()) throw InputError(file, lineNo, "", "not a JSON object");
      try {
        summary.Add(FactsOf(line));
      } catch (const InputError& error) {
        // FactsOf knows neither file nor line, so both are added here.
        throw InputError(file, lineNo, error.field(), error.message());
      }
    }
    // getline also ends the loop on a read error, which must not pass for the end of the file.
    if (in.bad()) throw InputError(file, lineNo, "", "read error");
  }
  if (options.json) {
    PrintJson(summary.Document());
  } else {
    summary.Print(stdout);
    FlushStandardOutput();
  }
  return 0;
}

}  // namespace findsharp::tool
