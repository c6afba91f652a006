/*
 * Parses one subcommand's arguments by consuming them: a lookup by name erases what it matched
 * from the shared mArguments. Integer and Number build on Value, which builds on Values, so an
 * option is gone from the list even when its text is then rejected. Positionals has to come last,
 * because it reports options still in the list as unknown. Bad input ends in a UsageError that
 * starts with the command's name.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "InputError.h"

namespace findsharp::tool {

CommandLine::CommandLine(std::string command, std::vector<std::string> arguments)
    : mCommand(std::move(command)), mArguments(std::move(arguments)) {}

// Every occurrence is erased, so a repeated flag counts once and none is left for Positionals to
// reject.
bool CommandLine::Flag(const std::string& name) {
  bool found = false;
  for (auto it = mArguments.begin(); it != mArguments.end();) {
    if (*it == name) {
      found = true;
      it = mArguments.erase(it);
    } else if (it->compare(0, name.size() + 1, name + "=") == 0) {
      throw UsageError(mCommand + ": " + name + " takes no value");
    } else {
      ++it;
    }
  }
  return found;
}

// From "a --x 1 --x=2 b", Values("--x") returns "1" and "2" and leaves "a b". The argument after
// the name is taken as it stands, even with a leading dash, which lets "--x -5" pass a negative
// number.
std::vector<std::string> CommandLine::Values(const std::string& name) {
  std::vector<std::string> values;
  for (auto it = mArguments.begin(); it != mArguments.end();) {
    if (*it == name) {
      if (it + 1 == mArguments.end()) throw UsageError(mCommand + ": " + name + " needs a value");
      values.push_back(*(it + 1));
      it = mArguments.erase(it, it + 2);
    } else if (it->compare(0, name.size() + 1, name + "=") == 0) {
      values.push_back(it->substr(name.size() + 1));
      it = mArguments.erase(it);
    } else {
      ++it;
    }
  }
  return values;
}

std::optional<std::string> CommandLine::Value(const std::string& name) {
  std::vector<std::string> values = Values(name);
  if (values.empty()) return std::nullopt;
  if (values.size() > 1) throw UsageError(mCommand + ": " + name + " given more than once");
  return values.front();
}

std::optional<long long> CommandLine::Integer(const std::string& name, long long min,
                                              long long max) {
  const std::optional<std::string> text = Value(name);
  if (!text) return std::nullopt;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text->c_str(), &end, 10);
  // Empty text needs its own test: strtoll returns 0 for it and leaves end on the terminator.
  if (text->empty() || *end != '\0' || errno == ERANGE || value < min || value > max) {
    throw UsageError(mCommand + ": " + name + " expects a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max) + ", got '" + *text + "'");
  }
  return value;
}

std::optional<double> CommandLine::Number(const std::string& name, double min, double max) {
  const std::optional<std::string> text = Value(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // isfinite also catches NaN, which would pass both range comparisons, and the infinity strtod
  // returns for "1e999".
  if (text->empty() || *end != '\0' || !std::isfinite(value) || value < min || value > max) {
    std::ostringstream range;
    range << min << " to " << max;
    throw UsageError(mCommand + ": " + name + " expects a number from " + range.str() + ", got '" +
                     *text + "'");
  }
  return value;
}

std::vector<std::string> CommandLine::Positionals(size_t min, size_t max) {
  for (const std::string& argument : mArguments) {
    // A lone "-" stays a positional argument.
    if (argument.size() > 1 && argument[0] == '-') {
      throw UsageError(mCommand + ": unknown option " + argument);
    }
  }
  if (mArguments.size() < min || mArguments.size() > max) {
    throw UsageError(
        mCommand + ": expected " +
        (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
        " arguments, got " + std::to_string(mArguments.size()));
  }
  return mArguments;
}

SwitchRequest CommandLine::Switches() {
  SwitchRequest request;
  request.debugLog = Flag("--debug-log");
  request.dumpFile = Flag("--dump");
  request.systrace = Flag("--systrace");
  request.bypass = Flag("--bypass");
  return request;
}

}  // namespace findsharp::tool
