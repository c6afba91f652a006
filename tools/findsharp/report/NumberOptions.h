// SPDX-License-Identifier: Apache-2.0
// Options with one number, read the same way under every locale and checked
// against their range: "+1" and "-1" are numbers, "1,5" and "1e999" are not.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace findsharp::tool {

// An option with one whole number in [min, max]; `target` is set when given.
CLI::Option* AddInteger(CLI::App& command, const std::string& name,
                        std::optional<long long>* target, long long min, long long max,
                        const std::string& help);
// An option with one finite decimal number in [min, max].
CLI::Option* AddNumber(CLI::App& command, const std::string& name, std::optional<double>* target,
                       double min, double max, const std::string& help);

}  // namespace findsharp::tool
