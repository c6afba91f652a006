// SPDX-License-Identifier: Apache-2.0
#include "report/JsonReport.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "burst/OutputFile.h"
namespace findsharp::tool {
namespace {

// Assembles the JSON documents and keeps a registry of null-valued documents by command. The
// registry is keyed by the command's address, so a command must stay where it is while registered,
// and ForgetJsonSkeletons has to run before those addresses are used again.
std::map<const CLI::App*, std::function<OrderedJson()>>& Skeletons() {
  static std::map<const CLI::App*, std::function<OrderedJson()>> skeletons;
  return skeletons;
}

OrderedJson TextOrNull(const std::string& text) {
  return text.empty() ? OrderedJson() : OrderedJson(text);
}

}  // namespace

const char* ToolVersion() { return FINDSHARP_TOOL_VERSION; }
const char* LibraryVersion() { return FINDSHARP_LIBRARY_VERSION; }

OrderedJson JsonEnvelope(const std::string& command) {
  OrderedJson document = OrderedJson::object();
  document["schema"] = kJsonSchema;
  document["command"] = command;
  document["toolVersion"] = ToolVersion();
  document["libraryVersion"] = LibraryVersion();
  document["error"] = nullptr;
  return document;
}

// Members keep their order behind the envelope. One that shares a key with the envelope replaces
// that value in place.
OrderedJson JsonDocumentOf(const std::string& command, const OrderedJson& members) {
  OrderedJson document = JsonEnvelope(command);
  for (const auto& member : members.items()) document[member.key()] = member.value();
  return document;
}

OrderedJson ErrorJson(const std::string& kind, const std::string& message, const std::string& file,
                      int line, const std::string& field) {
  OrderedJson error = OrderedJson::object();
  error["kind"] = kind;
  error["message"] = message;
  error["file"] = TextOrNull(file);
  error["line"] = line > 0 ? OrderedJson(line) : OrderedJson();
  error["field"] = TextOrNull(field);
  return error;
}

// Numbers that are not finite become strings because JSON has no form for them and the serializer
// would write null. Widening to double is exact, so 0.1f is printed as 0.10000000149011612.
OrderedJson FloatJson(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return static_cast<double>(value);
}

void SetJsonSkeleton(CLI::App& command, std::function<OrderedJson()> members) {
  Skeletons()[&command] = std::move(members);
}

void ForgetJsonSkeletons() { Skeletons().clear(); }

// The pointer leads into the registry and is valid until the registrations are forgotten.
const std::function<OrderedJson()>* JsonSkeletonOf(const CLI::App& command) {
  const auto it = Skeletons().find(&command);
  return it == Skeletons().end() ? nullptr : &it->second;
}

void PrintJson(const OrderedJson& document) {
  // Bytes that are not valid UTF-8, as a file path may contain, are replaced; the default handling
  // would throw instead of printing.
  const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  WriteStandardOutput(text + "\n");
}

}  // namespace findsharp::tool
