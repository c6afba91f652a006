// Host stand-in for Android's system properties.
//
// A property is looked up, in this order, among the values set in this process
// with __system_property_set, then in the build.prop-style file named by the
// environment variable FINDSHARP_PROPERTY_FILE: one "name=value" per line,
// blank lines and lines starting with '#' ignored, white space around the name
// and the value dropped. The file is read once, at the first lookup.
#include <sys/system_properties.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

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
    auto it = mValues.find(name);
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
  void LoadFileOnce() {
    if (mFileLoaded) return;
    mFileLoaded = true;
    const char* path = std::getenv("FINDSHARP_PROPERTY_FILE");
    if (path == nullptr || path[0] == '\0') return;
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
  }

  std::mutex mMutex;
  bool mFileLoaded = false;
  std::map<std::string, std::string> mValues;
};

}  // namespace

extern "C" int __system_property_get(const char* name, char* value) {
  if (value == nullptr) return 0;
  if (name == nullptr) {
    value[0] = '\0';
    return 0;
  }
  return PropertyStore::Instance().Get(name, value);
}

extern "C" int __system_property_set(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return -1;
  return PropertyStore::Instance().Set(name, value);
}
