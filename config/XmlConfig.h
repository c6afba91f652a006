// The parsed XML tuning file and element lookups by slash-separated path.
#pragma once

#include <tinyxml2.h>

namespace findsharp {

class XmlConfig {
 public:
  // Characters of one word slot of GetFloatArray, terminator included.
  static constexpr int kWordSize = 100;

  XmlConfig();
  ~XmlConfig() = default;
  XmlConfig(const XmlConfig&) = delete;
  XmlConfig& operator=(const XmlConfig&) = delete;

  bool LoadConfig(const char* path);
  tinyxml2::XMLElement* FindNode(const char* path) const;
  float GetFloat(const char* path, float defaultValue) const;
  bool GetFloatArray(const char* path, float* numbers, int numberCount, char (*words)[kWordSize],
                     int wordCount) const;

 private:
  tinyxml2::XMLDocument mDoc;  // default options: entities processed, white space kept
  tinyxml2::XMLElement* mRoot;  // first element of the loaded document; null when none
  char mFileName[256];          // path of the loaded document; all zero when none
};

}  // namespace findsharp
