// SPDX-License-Identifier: Apache-2.0
#include "recording/RecordingProperties.h"

#include <sys/system_properties.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace findsharp::test {
namespace {

// Replaces the system property functions with a map in memory. Tests fill it through SetProperty
// or __system_property_set; __system_property_get answers from it and counts the call. gMutex
// guards both the map and the counter.
std::mutex gMutex;
std::map<std::string, std::string, std::less<>> gValues;
int gReads = 0;

}  // namespace

void SetProperty(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(gMutex);
  gValues[name] = value;
}

void ClearProperty(const std::string& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  gValues.erase(name);
}

int PropertyReads() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gReads;
}

}  // namespace findsharp::test

extern "C" int __system_property_get(const char* name, char* value) {
  using namespace findsharp::test;
  std::lock_guard<std::mutex> lock(gMutex);
  // Counted before the lookup, so reading a property that is not set counts too.
  ++gReads;
  value[0] = '\0';
  auto it = gValues.find(std::string_view(name));  // allocates nothing
  if (it == gValues.end()) return 0;
  // Setting checks no length, so a long value is cut here: with PROP_VALUE_MAX at 92, 100
  // characters come back as 91.
  size_t length = std::min(it->second.size(), size_t{PROP_VALUE_MAX - 1});
  std::memcpy(value, it->second.data(), length);
  value[length] = '\0';
  return static_cast<int>(length);
}

extern "C" int __system_property_set(const char* name, const char* value) {
  findsharp::test::SetProperty(name, value);
  return 0;
}
