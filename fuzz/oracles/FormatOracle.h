// SPDX-License-Identifier: Apache-2.0
// sprintf_s against the C library's snprintf: formats built from the printf
// grammar with the arguments each conversion takes, compared byte for byte
// wherever both define the result. The library may get a directive in a
// spelling of its own that means the same (%I64d for %lld, %S for %ls).
#pragma once

#include "support/FuzzInput.h"

namespace findsharp::fuzz {

void CheckFormat(FuzzReader& io);

}  // namespace findsharp::fuzz
