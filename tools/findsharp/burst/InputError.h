// SPDX-License-Identifier: Apache-2.0
// Errors of the tool's input: one message naming the file, the line and the
// field at fault ("file:line: field: message"; file(), line(), field() and
// message() apart). Thrown inside the tool only; main() turns them into
// exit 2.
#pragma once

#include <stdexcept>
#include <string>

#include "recordings/RecordingError.h"

namespace findsharp::tool {

// The one type for every reader of the tool's input, the recording readers
// of import included.
using InputError = recordings::RecordingError;

// A command line that cannot be followed.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace findsharp::tool
