// SPDX-License-Identifier: Apache-2.0
#include "report/NumberOptions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace findsharp::tool {
namespace {

// Builds CLI11 options that take one number. Both adders give CLI11 a callback that parses with
// std::from_chars, which ignores the locale, and writes the target only once the text has passed
// its checks. The range in help and errors comes from NumberText, the shortest text that reads
// back as the same double: 0.5 shows as "0.5".
std::string NumberText(double value) {
  char text[32];
  const auto [stop, error] = std::to_chars(text, text + sizeof(text), value);
  (void)error;  // 32 characters always hold a double
  return std::string(text, stop);
}

// "+1" and "-1" are numbers; CLI11 would take "-1" for an option unless the
// option says it takes a value.
const char* SignedStart(const std::string& text) {
  // std::from_chars takes a leading minus but no plus, so one plus is stepped over: "+5" is parsed
  // from the 5.
  return !text.empty() && text[0] == '+' ? text.c_str() + 1 : text.c_str();
}

}  // namespace

CLI::Option* AddInteger(CLI::App& command, const std::string& name,
                        std::optional<long long>* target, long long min, long long max,
                        const std::string& help) {
  const std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
  return command
      .add_option_function<std::string>(
          name,
          [=](const std::string& text) {
            // This runs when CLI11 parses, after AddInteger has returned: the captures are copies,
            // and what target points to must still exist.
            long long value = 0;
            const char* begin = SignedStart(text);
            const char* end = text.c_str() + text.size();
            const auto [stop, error] = std::from_chars(begin, end, value);
            // A stop before the end means trailing text: "12x" yields 12, stops at the x and is
            // refused.
            if (text.empty() || error != std::errc() || stop != end || value < min || value > max) {
              throw CLI::ValidationError(name + " expects a whole number " + range + ", got '" +
                                         text + "'");
            }
            *target = value;
          },
          help + " (" + range + ")")
      ->type_name("INT");
}

CLI::Option* AddNumber(CLI::App& command, const std::string& name, std::optional<double>* target,
                       double min, double max, const std::string& help) {
  const std::string range = "from " + NumberText(min) + " to " + NumberText(max);
  return command
      .add_option_function<std::string>(
          name,
          [=](const std::string& text) {
            double value = 0.0;
            const char* begin = SignedStart(text);
            const char* end = text.c_str() + text.size();
            const auto [stop, error] =
                std::from_chars(begin, end, value, std::chars_format::general);
            // from_chars also reads "inf" and "nan"; NaN compares false with both limits, so
            // without isfinite it would pass the range test.
            if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
                value < min || value > max) {
              throw CLI::ValidationError(name + " expects a number " + range + ", got '" + text +
                                         "'");
            }
            *target = value;
          },
          help + " (" + range + ")")
      ->type_name("NUMBER");
}

}  // namespace findsharp::tool
