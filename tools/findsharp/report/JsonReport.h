// SPDX-License-Identifier: Apache-2.0
// The JSON that the commands print with --json: one versioned schema
// (docs/json-schema.md). Every document opens with the same envelope:
//
//   "schema": 1, "command": "select", "toolVersion": "...",
//   "libraryVersion": "...", "error": null
//
// followed by the command's own members, every one of them always present
// (null when it does not apply). On exit 2 the document is still printed,
// with "error" an object and the command's members null.
#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace findsharp::tool {

using OrderedJson = nlohmann::ordered_json;

inline constexpr int kJsonSchema = 1;

// The tool's version and the version of the library it was built with.
const char* ToolVersion();
const char* LibraryVersion();

// The envelope for a command, "error" null.
OrderedJson JsonEnvelope(const std::string& command);

// The envelope followed by members, for a command that succeeded.
OrderedJson JsonDocumentOf(const std::string& command, const OrderedJson& members);

// {"kind": "usage"|"input"|"internal", "message": ..., "file": ..., "line": ...,
//  "field": ...}; file, line and field null when the fault has none.
OrderedJson ErrorJson(const std::string& kind, const std::string& message,
                      const std::string& file = "", int line = 0, const std::string& field = "");

// A float exactly (reading it back as a double and rounding to float gives
// the same bits); "inf", "-inf" or "nan" as a string when not finite.
OrderedJson FloatJson(float value);

// Registers the command's members with null values: the document printed on
// exit 2 when its command line asked for --json.
void SetJsonSkeleton(CLI::App& command, std::function<OrderedJson()> members);
// Forgets every registration (a new command line is being built).
void ForgetJsonSkeletons();
// The skeleton of the command, or null when it has none.
const std::function<OrderedJson()>* JsonSkeletonOf(const CLI::App& command);

// Prints the document on stdout, two spaces of indent.
void PrintJson(const OrderedJson& document);

}  // namespace findsharp::tool
