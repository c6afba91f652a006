// SPDX-License-Identifier: Apache-2.0
#include "burst/JsonDocument.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "burst/FileAccess.h"

namespace findsharp::tool {

namespace {

// Thrown from the parser's events to stop the parse at once.
struct StopParse {
  size_t keyNumber = 0;  // duplicate: 1-based count of keys up to the second one
  std::string message;
};

// The byte offset of the n-th (1-based) member name of a well-formed text.
size_t OffsetOfKey(const std::string& text, size_t keyNumber) {
  // Inside an object, a string right after '{' or ',' is a member name.
  std::vector<char> open;  // '{' or '['
  // True just where the next string must be a member name. For {"a":["x","y"],"b":1} the strings x
  // and y follow '[' and a comma inside an array, so they are skipped, and b is the second name.
  bool expectKey = false;
  size_t keys = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t start = i;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      // Names are counted in text order across all objects, the order in which CheckingSax::key()
      // numbers them; the two counts must stay in step, or the line reported is wrong.
      if (expectKey && ++keys == keyNumber) return start;
      expectKey = false;
    } else if (c == '{' || c == '[') {
      open.push_back(c);
      expectKey = c == '{';
    } else if (c == '}' || c == ']') {
      if (!open.empty()) open.pop_back();
      expectKey = false;
    } else if (c == ',') {
      expectKey = !open.empty() && open.back() == '{';
    }
  }
  return text.size();
}

// The parser's events, passed on to nlohmann's own tree builder after the
// limits and the member names are checked. (Its callback parser would do the
// same, but it searches the whole enclosing array at the end of every
// object, which takes quadratic time on an array of many objects.)
class CheckingSax {
 public:
  using Json = nlohmann::json;
  // With true, the builder throws the library's exception from parse_error() instead of returning
  // false, and the JsonDocument constructor relies on that.
  CheckingSax(Json* root, const JsonLimits& limits) : mBuilder(*root, true), mLimits(limits) {}

  bool null() { return Count() && mBuilder.null(); }
  bool boolean(bool value) { return Count() && mBuilder.boolean(value); }
  bool number_integer(Json::number_integer_t value) {
    return Count() && mBuilder.number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return Count() && mBuilder.number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return Count() && mBuilder.number_float(value, text);
  }
  bool string(Json::string_t& value) { return Count() && mBuilder.string(value); }
  bool binary(Json::binary_t& value) { return Count() && mBuilder.binary(value); }
  bool start_object(std::size_t size) {
    Open();
    mNames.emplace_back();
    return mBuilder.start_object(size);
  }
  bool key(Json::string_t& name) {
    ++mKeys;
    // The check comes before the builder sees the name: the builder would let a second value
    // silently replace the first.
    if (!mNames.back().insert(name).second) {
      throw StopParse{mKeys, "member \"" + name + "\" given twice in one object"};
    }
    return mBuilder.key(name);
  }
  bool end_object() {
    // Dropping the set lets sibling objects reuse names: [{"a":1},{"a":2}] is accepted.
    mNames.pop_back();
    --mDepth;
    return mBuilder.end_object();
  }
  bool start_array(std::size_t size) {
    Open();
    return mBuilder.start_array(size);
  }
  bool end_array() {
    --mDepth;
    return mBuilder.end_array();
  }
  // The library passes exceptions of several types here; keeping the type lets the constructor
  // tell syntax errors from numbers out of range.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return mBuilder.parse_error(position, token, error);
  }

 private:
  bool Count() {
    // Exactly maxValues values pass. Null and booleans count as well, member names do not.
    if (++mValues > mLimits.maxValues) {
      throw StopParse{0, "more than " + std::to_string(mLimits.maxValues) +
                             " values (samples beyond that belong in CSV files)"};
    }
    return true;
  }
  void Open() {
    Count();
    // Runs before the builder adds the container. With maxDepth 2, [[1]] passes and [[[1]]] stops
    // at its third bracket.
    if (++mDepth > mLimits.maxDepth) {
      throw StopParse{0, "nested deeper than " + std::to_string(mLimits.maxDepth) + " levels"};
    }
  }

  nlohmann::detail::json_sax_dom_parser<Json> mBuilder;
  const JsonLimits& mLimits;
  std::vector<std::unordered_set<std::string>> mNames;  // of each open object
  // Runs on over the whole document and is not reset per object, since OffsetOfKey() counts the
  // same way.
  size_t mKeys = 0;
  size_t mValues = 0;
  int mDepth = 0;
};

}  // namespace

// path has been moved from by the time the file is read, so the read uses mPath; this needs mPath
// declared before mText.
JsonDocument::JsonDocument(std::string path, const JsonLimits& limits)
    : mPath(std::move(path)), mText(ReadWholeFile(mPath, limits.maxBytes)) {
  try {
    CheckingSax sax(&mJson, limits);
    // The result can be ignored: a fault leaves the parse as an exception, not as false.
    nlohmann::json::sax_parse(mText, &sax);
  } catch (const StopParse& stop) {
    int line = 0;
    int column = 0;
    if (stop.keyNumber > 0) {
      LineAndColumnOf(mText, OffsetOfKey(mText, stop.keyNumber), &line, &column);
    }
    throw InputError(mPath, line, "", stop.message);
  } catch (const nlohmann::json::parse_error& error) {
    int line = 0;
    int column = 0;
    // byte is the 1-based position of the character that could not be read.
    LineAndColumnOf(mText, error.byte > 0 ? error.byte - 1 : 0, &line, &column);
    std::string reason = error.what();
    // The library's text starts with its own error id and position, up to the first ": "; the
    // position is given anew here, so that part is cut.
    const size_t colon = reason.find(": ");
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    throw InputError(mPath, line, "",
                     "not valid JSON (column " + std::to_string(column) + "): " + reason);
  } catch (const nlohmann::json::exception& error) {
    // A number beyond every JSON number type (1E400): the parser knows no
    // position for it.
    std::string reason = error.what();
    // Cuts the bracketed error id in front, leaving text such as "number overflow parsing
    // '1E400'".
    const size_t bracket = reason.find("] ");
    if (bracket != std::string::npos) reason = reason.substr(bracket + 2);
    throw InputError(mPath, 0, "", "not valid JSON: " + reason);
  }
}

void JsonDocument::Fail(const JsonPath& at, const std::string& message) const {
  Fail(at, message, at);
}

void JsonDocument::Fail(const JsonPath& field, const std::string& message,
                        const JsonPath& lineOf) const {
  throw InputError(mPath, LineOfJsonValue(mText, lineOf), DescribeJsonPath(field), message);
}

void JsonValue::Fail(const std::string& message) const { mDocument->Fail(mPath, message); }

int JsonValue::Line() const { return mDocument->LineOf(mPath); }

std::string JsonValue::KindName() const {
  switch (mValue->type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number with a fraction or exponent";
    default:
      return "something else";
  }
}

void JsonValue::RequireObject(std::initializer_list<const char*> allowedMembers) const {
  if (!mValue->is_object()) Fail("expected an object, got " + KindName());
  // Members come in sorted name order, so of several unknown ones the first by name is reported,
  // not the first in the file.
  for (const auto& member : mValue->items()) {
    bool allowed = false;
    for (const char* name : allowedMembers) {
      allowed = allowed || member.key() == name;
    }
    if (!allowed) {
      JsonPath at = mPath;
      at.emplace_back(member.key());
      mDocument->Fail(at, "unknown member");
    }
  }
}

JsonValue JsonValue::Member(const char* name) const {
  std::optional<JsonValue> member = OptionalMember(name);
  if (!member) {
    JsonPath at = mPath;
    at.emplace_back(std::string(name));
    // The member is not there: name the line of its object.
    mDocument->Fail(at, "missing", mPath);
  }
  return *member;
}

std::optional<JsonValue> JsonValue::OptionalMember(const char* name) const {
  // Without this check find() would report no member on a number or an array, and a value of the
  // wrong kind would pass for an absent member.
  if (!mValue->is_object()) Fail("expected an object, got " + KindName());
  auto it = mValue->find(name);
  if (it == mValue->end()) return std::nullopt;
  JsonPath at = mPath;
  at.emplace_back(std::string(name));
  // The new value points into the document's tree, so the JsonDocument must outlive it and stay in
  // place. A member that is null counts as present.
  return JsonValue(mDocument, &*it, std::move(at));
}

size_t JsonValue::ArraySize(size_t minSize, size_t maxSize) const {
  if (!mValue->is_array()) Fail("expected an array, got " + KindName());
  const size_t size = mValue->size();
  if (size < minSize || size > maxSize) {
    Fail(minSize == maxSize
             ? "expected " + std::to_string(minSize) + " elements, got " + std::to_string(size)
             : "expected " + std::to_string(minSize) + " to " + std::to_string(maxSize) +
                   " elements, got " + std::to_string(size));
  }
  return size;
}

// Does no bounds check: call ArraySize() first and keep index below its result, as the library's
// const operator[] is undefined past the end.
JsonValue JsonValue::Element(size_t index) const {
  JsonPath at = mPath;
  at.emplace_back(index);
  return JsonValue(mDocument, &(*mValue)[index], std::move(at));
}

int64_t JsonValue::Int64(int64_t min, int64_t max) const {
  int64_t value = 0;
  // Unsigned must be tested first, because is_number_integer() is true for both integer kinds.
  if (mValue->is_number_unsigned()) {
    const uint64_t unsignedValue = mValue->get<uint64_t>();
    // A cast of 9223372036854775808 would wrap to the lowest int64_t and could pass the range
    // check below.
    if (unsignedValue > static_cast<uint64_t>(INT64_MAX)) {
      Fail("out of range: " + std::to_string(unsignedValue) + " (at most " + std::to_string(max) +
           ")");
    }
    value = static_cast<int64_t>(unsignedValue);
  } else if (mValue->is_number_integer()) {
    value = mValue->get<int64_t>();
  } else if (mValue->is_number_float()) {
    // Refuses whole values written as floats too: 1e3 gives "expected an integer, got 1000.0".
    Fail("expected an integer, got " + mValue->dump());
  } else {
    Fail("expected an integer, got " + KindName());
  }
  if (value < min || value > max) {
    Fail("out of range: " + std::to_string(value) + " (expected " + std::to_string(min) + " to " +
         std::to_string(max) + ")");
  }
  return value;
}

int32_t JsonValue::Int32(int32_t min, int32_t max) const {
  return static_cast<int32_t>(Int64(min, max));
}

uint64_t JsonValue::UInt64() const {
  if (mValue->is_number_unsigned()) return mValue->get<uint64_t>();
  // The parser stores integers without a minus sign as unsigned, so what arrives here was written
  // with one.
  if (mValue->is_number_integer()) {
    Fail("out of range: " + mValue->dump() + " (expected 0 or more)");
  }
  // Integers beyond the uint64_t range arrive here as well, as the parser falls back to a float
  // for them.
  if (mValue->is_number_float()) Fail("expected an integer, got " + mValue->dump());
  Fail("expected an integer, got " + KindName());
}

float JsonValue::Float(float min, float max) const {
  if (!mValue->is_number()) Fail("expected a number, got " + KindName());
  const double value = mValue->get<double>();
  if (!std::isfinite(value)) Fail("not a finite number");
  // From halfway between the largest float and 2^128 on, rounding gives
  // infinity (and the conversion is undefined). Below that the range is
  // checked on the rounded value: the shortest text of the largest float,
  // 3.4028235e38, is a little above it and must read back as it.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  const bool fits = std::fabs(value) < kRoundsToInfinity;
  // The 0.0f just keeps the undefined cast from running; !fits refuses the value before it could
  // be returned.
  const float rounded = fits ? static_cast<float>(value) : 0.0f;
  // Comparing the rounded value lets a bound match its own decimal text: with min 0.1f, the double
  // 0.1 is slightly below the bound, but rounds to exactly it.
  if (!fits || rounded < min || rounded > max) {
    Fail("out of range: " + mValue->dump() + " (expected " + nlohmann::json(min).dump() + " to " +
         nlohmann::json(max).dump() + ")");
  }
  return rounded;
}

std::string JsonValue::String() const {
  if (!mValue->is_string()) Fail("expected a string, got " + KindName());
  const std::string& text = mValue->get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) Fail("a NUL character inside the string");
  return text;
}

}  // namespace findsharp::tool
