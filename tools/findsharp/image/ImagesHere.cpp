// SPDX-License-Identifier: Apache-2.0
// The image work is linked into this process: it runs here.
#include "image/ImageWork.h"

namespace findsharp::tool {

void RememberCommandLine(int, const char* const*) {}

int WithImages(const std::function<int()>& work) { return work(); }

}  // namespace findsharp::tool
