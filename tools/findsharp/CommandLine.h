// The arguments of one subcommand: options are taken out by name, what
// remains must be the positional arguments. "--name value" and
// "--name=value" are both accepted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SwitchProperties.h"

namespace findsharp::tool {

class CommandLine {
 public:
  CommandLine(std::string command, std::vector<std::string> arguments);

  const std::string& command() const { return mCommand; }

  bool Flag(const std::string& name);
  std::optional<std::string> Value(const std::string& name);
  std::vector<std::string> Values(const std::string& name);  // every occurrence

  // Typed values; UsageError when the text is not one whole number in range.
  std::optional<long long> Integer(const std::string& name, long long min, long long max);
  std::optional<double> Number(const std::string& name, double min, double max);

  // What remains after the options; UsageError for an unknown option or a
  // count outside [min, max].
  std::vector<std::string> Positionals(size_t min, size_t max);

  // --debug-log, --dump, --systrace, --bypass.
  SwitchRequest Switches();

 private:
  std::string mCommand;
  std::vector<std::string> mArguments;
};

}  // namespace findsharp::tool
