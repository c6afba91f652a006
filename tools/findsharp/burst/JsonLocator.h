// SPDX-License-Identifier: Apache-2.0
// Line numbers of the values of a JSON text, for messages that name the line
// at fault. The JSON library keeps no positions, so the text is walked again
// along the one path asked for; the text has already been parsed, so it is
// known to be well-formed.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace findsharp::tool {

// One step into a JSON value: a member name or an array index.
using JsonStep = std::variant<std::string, size_t>;
using JsonPath = std::vector<JsonStep>;

// "frames[2].gyro.samples[5][1]"; "(top level)" for the empty path.
std::string DescribeJsonPath(const JsonPath& path);

// The 1-based line on which the value at path starts. When the path leads
// nowhere (a missing member), the line of the deepest value that exists on it.
int LineOfJsonValue(const std::string& text, const JsonPath& path);

// The 1-based line and column of a byte offset.
void LineAndColumnOf(const std::string& text, size_t offset, int* line, int* column);

}  // namespace findsharp::tool
