// sprintf_s against the C library's snprintf: formats built from the printf
// grammar with the arguments each conversion takes, compared byte for byte
// wherever both define the result.
#pragma once

#include "support/FuzzInput.h"

namespace findsharp::fuzz {

void CheckFormat(FuzzReader& io);

}  // namespace findsharp::fuzz
