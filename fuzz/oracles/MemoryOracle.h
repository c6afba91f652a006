// SPDX-License-Identifier: Apache-2.0
// The checked fill, copy and string copies against a model of their results:
// the code each argument combination must give and the bytes it must leave.
#pragma once

#include "support/FuzzInput.h"

namespace findsharp::fuzz {

void CheckMemset(FuzzReader& io);
void CheckMemcpy(FuzzReader& io);
void CheckStrcpy(FuzzReader& io);
void CheckStrncpy(FuzzReader& io);

}  // namespace findsharp::fuzz
