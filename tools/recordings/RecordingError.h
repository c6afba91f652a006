// SPDX-License-Identifier: Apache-2.0
// Faults of a recording (a gyro, OIS or frame log): one message naming the
// file, the line and the field ("file:line: field: message"). The host tool
// throws the same type for all of its input (its InputError).
#pragma once

#include <stdexcept>
#include <string>

namespace findsharp::recordings {

class RecordingError : public std::runtime_error {
 public:
  // line 0: the fault is not tied to one line (a file that cannot be opened,
  // a header line that never came).
  RecordingError(std::string file, int line, std::string field, const std::string& message)
      : std::runtime_error(Compose(file, line, field, message)),
        mFile(std::move(file)),
        mLine(line),
        mField(std::move(field)),
        mMessage(message) {}

  const std::string& file() const { return mFile; }
  int line() const { return mLine; }
  const std::string& field() const { return mField; }
  const std::string& message() const { return mMessage; }

 private:
  static std::string Compose(const std::string& file, int line, const std::string& field,
                             const std::string& message) {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    if (!field.empty()) text += field + ": ";
    return text + message;
  }

  std::string mFile;
  int mLine;
  std::string mField;
  std::string mMessage;
};

}  // namespace findsharp::recordings
