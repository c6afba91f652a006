// SPDX-License-Identifier: Apache-2.0
// sscanf_s against the C library's sscanf: formats built from the scanf
// grammar over texts of digits, signs, points, exponents and a few letters,
// with the library's sized text destinations modelled on what sscanf read.
#pragma once

#include "support/FuzzInput.h"

namespace findsharp::fuzz {

void CheckScan(FuzzReader& io);

}  // namespace findsharp::fuzz
