// SPDX-License-Identifier: Apache-2.0
// The parsed XML tuning file and element lookups by slash-separated path.
#pragma once

#include <tinyxml2.h>

namespace findsharp {

class XmlConfig {
 public:
  // Characters of one word slot of GetFloatArray, terminator included.
  static constexpr int kWordSize = 100;
  // Bytes of mFileName; a path must leave room for its terminator.
  static constexpr int kPathSize = 256;
  // Largest tuning file read, in bytes (4 MiB): a real one is a few
  // kilobytes, and the parsed text stays in memory while it is loaded.
  static constexpr int kMaxFileSize = 4 * 1024 * 1024;
  // Bytes of the refusal text, terminator included.
  static constexpr int kRefusalSize = 96;

  // What one reading of an element's numbers and words got to.
  struct ArrayReading {
    bool found = false;   // the element and its text exist
    int numbersRead = 0;  // number slots filled from the text, from the first on
    int wordsRead = 0;    // word slots filled from the text, from the first on
  };

  XmlConfig();
  ~XmlConfig() = default;
  XmlConfig(const XmlConfig&) = delete;
  XmlConfig& operator=(const XmlConfig&) = delete;

  // Parses the file unless it is the one already loaded. True when a document
  // with at least one element is loaded for this path. A path longer than 255
  // characters changes nothing; any other failure leaves nothing loaded. Only
  // a regular file of at most kMaxFileSize bytes is read, and nothing blocks:
  // a FIFO, device or directory fails at once. Logs nothing.
  bool LoadConfig(const char* path);

  // Why the last load refused the file it opened ("is not a regular file",
  // "is 5000000 bytes, more than 4194304", ...), to follow the path in the
  // caller's line; null when it did not (a file that cannot be opened or is
  // no valid document says so by the failure alone).
  const char* LoadRefusal() const { return mRefusal[0] != '\0' ? mRefusal : nullptr; }

  // "/A/B/C": the first element named A among the top-level elements, then
  // the first named B among A's child elements, and so on. Names are compared
  // exactly; an empty segment matches nothing; there is no backtracking into a
  // later element of the same name.
  tinyxml2::XMLElement* FindNode(const char* path) const;

  // The number that the element's text begins with, or defaultValue.
  float GetFloat(const char* path, float defaultValue) const;

  // Reads numberCount numbers, then wordCount words, from the element's text;
  // slots that the reading does not get to keep their contents. True when the
  // element and its text exist.
  bool GetFloatArray(const char* path, float* numbers, int numberCount, char (*words)[kWordSize],
                     int wordCount) const;

  // GetFloatArray, also telling how far the reading got.
  ArrayReading ReadFloatArray(const char* path, float* numbers, int numberCount,
                              char (*words)[kWordSize], int wordCount) const;

 private:
  tinyxml2::XMLDocument mDoc;   // default options: entities processed, white space kept
  tinyxml2::XMLElement* mRoot;  // first element of the loaded document; null when none
  char mFileName[kPathSize];    // path of the loaded document; all zero when none
  char mRefusal[kRefusalSize];  // see LoadRefusal(); empty unless the last load refused
};

}  // namespace findsharp
