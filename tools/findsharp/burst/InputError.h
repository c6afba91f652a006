// Errors of the tool's input: one message naming the file, the line and the
// field at fault. Thrown inside the tool only; main() turns them into exit 2.
#pragma once

#include <stdexcept>
#include <string>

namespace findsharp::tool {

class InputError : public std::runtime_error {
 public:
  // line 0: the fault is not tied to one line (a missing or truncated file).
  InputError(std::string file, int line, std::string field, const std::string& message)
      : std::runtime_error(Compose(file, line, field, message)),
        mMessage(message),
        mFile(std::move(file)),
        mLine(line),
        mField(std::move(field)) {}

  // The message without the file, the line and the field.
  const std::string& message() const { return mMessage; }
  const std::string& file() const { return mFile; }
  int line() const { return mLine; }
  const std::string& field() const { return mField; }

 private:
  static std::string Compose(const std::string& file, int line, const std::string& field,
                             const std::string& message) {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    if (!field.empty()) text += field + ": ";
    return text + message;
  }

  std::string mMessage;
  std::string mFile;
  int mLine;
  std::string mField;
};

// A command line that cannot be followed.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace findsharp::tool
