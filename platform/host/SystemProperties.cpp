// SPDX-License-Identifier: Apache-2.0
// Host stand-in for Android's system properties.
//
// A property is looked up, in this order, among the values set in this process
// with __system_property_set, then in the build.prop-style file named by the
// environment variable FINDSHARP_PROPERTY_FILE: one "name=value" per line,
// blank lines and lines starting with '#' ignored, white space around the name
// and the value dropped. The file is read at the first lookup (again at the
// next one if it could not be read to the end).
//
// Neither function lets an exception out, as the C functions they stand in
// for cannot: a lookup that cannot allocate reports the property as not set,
// a set that cannot allocate fails with -1.
#include <sys/system_properties.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

class PropertyStore {
 public:
  static PropertyStore& Instance() {
    static PropertyStore store;
    return store;
  }

  int Get(const char* name, char* value) {
    value[0] = '\0';
    std::lock_guard<std::mutex> lock(mMutex);
    LoadFileOnce();
    // Looked up by a view: the lookup itself allocates nothing.
    auto it = mValues.find(std::string_view(name));
    if (it == mValues.end()) return 0;
    size_t length = std::min(it->second.size(), size_t{PROP_VALUE_MAX - 1});
    std::memcpy(value, it->second.data(), length);
    value[length] = '\0';
    return static_cast<int>(length);
  }

  int Set(const char* name, const char* value) {
    if (name[0] == '\0' || std::strlen(value) >= PROP_VALUE_MAX) return -1;
    std::lock_guard<std::mutex> lock(mMutex);
    LoadFileOnce();
    mValues[name] = value;
    return 0;
  }

 private:
  // Marks the file read only once it was read to the end: a read cut short
  // by a failed allocation is taken up again by the next lookup (the entries
  // already read are kept; emplace leaves them as they are).
  void LoadFileOnce() {
    if (mFileLoaded) return;
    const char* path = std::getenv("FINDSHARP_PROPERTY_FILE");
    if (path == nullptr || path[0] == '\0') {
      mFileLoaded = true;
      return;
    }
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
      std::string entry = Trim(line);
      if (entry.empty() || entry[0] == '#') continue;
      size_t equals = entry.find('=');
      if (equals == std::string::npos) continue;
      std::string key = Trim(entry.substr(0, equals));
      if (key.empty()) continue;
      // Values set in the process win over the file.
      mValues.emplace(key, Trim(entry.substr(equals + 1)));
    }
    mFileLoaded = true;
  }

  std::mutex mMutex;
  bool mFileLoaded = false;
  std::map<std::string, std::string, std::less<>> mValues;
};

}  // namespace

extern "C" int __system_property_get(const char* name, char* value) {
  if (value == nullptr) return 0;
  value[0] = '\0';
  if (name == nullptr) return 0;
  try {
    return PropertyStore::Instance().Get(name, value);
  } catch (...) {
    value[0] = '\0';
    return 0;
  }
}

extern "C" int __system_property_set(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return -1;
  try {
    return PropertyStore::Instance().Set(name, value);
  } catch (...) {
    return -1;
  }
}
