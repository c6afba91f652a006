// SPDX-License-Identifier: Apache-2.0
// A JSON file read for the tool, and typed access to its values that reports
// every fault as an InputError naming the file, the line and the field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "burst/InputError.h"
#include "burst/JsonLocator.h"

namespace findsharp::tool {

class JsonDocument;

// One value of a document and the path that leads to it.
class JsonValue {
 public:
  JsonValue(const JsonDocument* document, const nlohmann::json* value, JsonPath path)
      : mDocument(document), mValue(value), mPath(std::move(path)) {}

  const JsonPath& path() const { return mPath; }
  const nlohmann::json& raw() const { return *mValue; }

  // Objects. RequireObject also refuses members other than the ones allowed,
  // so that a misspelt optional member is not silently ignored.
  void RequireObject(std::initializer_list<const char*> allowedMembers) const;
  JsonValue Member(const char* name) const;  // must be present
  std::optional<JsonValue> OptionalMember(const char* name) const;

  // Arrays, with their size checked.
  size_t ArraySize(size_t minSize, size_t maxSize) const;
  JsonValue Element(size_t index) const;

  // Numbers, refused when they are of the wrong kind or outside [min, max].
  int32_t Int32(int32_t min = INT32_MIN, int32_t max = INT32_MAX) const;
  int64_t Int64(int64_t min = INT64_MIN, int64_t max = INT64_MAX) const;
  uint64_t UInt64() const;
  // A finite number that fits a 32-bit float, rounded to it.
  float Float(float min = -3.4028235e38f, float max = 3.4028235e38f) const;

  // A string without NUL characters.
  std::string String() const;

  [[noreturn]] void Fail(const std::string& message) const;

  // The line on which the value starts.
  int Line() const;

 private:
  std::string KindName() const;

  const JsonDocument* mDocument;
  const nlohmann::json* mValue;
  JsonPath mPath;
};

// What a document may hold. The parsed tree takes several times the text's
// size, and nesting costs memory per level, so both are bounded before any
// memory is spent on them.
struct JsonLimits {
  size_t maxBytes = 0;
  size_t maxValues = 0;  // every number, string, array and object counts one
  int maxDepth = 0;      // the top-level value is at depth 1
};

class JsonDocument {
 public:
  // Reads and parses the file; a file that is missing or not a regular file,
  // beyond the limits, not well-formed JSON or with an object that has the
  // same member twice is an InputError.
  JsonDocument(std::string path, const JsonLimits& limits);

  const std::string& path() const { return mPath; }
  JsonValue Root() const { return JsonValue(this, &mJson, {}); }
  int LineOf(const JsonPath& at) const { return LineOfJsonValue(mText, at); }

  [[noreturn]] void Fail(const JsonPath& at, const std::string& message) const;
  // Names field, with the line of the value at lineOf (for a missing member,
  // its object).
  [[noreturn]] void Fail(const JsonPath& field, const std::string& message,
                         const JsonPath& lineOf) const;

 private:
  std::string mPath;
  std::string mText;
  nlohmann::json mJson;
};

}  // namespace findsharp::tool
