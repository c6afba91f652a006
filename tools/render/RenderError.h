// SPDX-License-Identifier: Apache-2.0
// Everything the renderer refuses: an unreadable source, settings it cannot
// render. The message says what was wrong in the user's terms.
#pragma once

#include <stdexcept>

namespace findsharp::render {

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace findsharp::render
