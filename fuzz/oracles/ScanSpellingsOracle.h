// SPDX-License-Identifier: Apache-2.0
// sscanf_s against itself: every format is written twice, in spellings the
// library reads alike (%s and %ls, %c and %wc, %d and %I32d, %lld and %I64d,
// %zx and %p, %f and %Lg ...), and both scans must give the same result and
// the same destination contents. This reaches what the comparison with the
// C library leaves out: wide destinations, %n, hexadecimal prefixes, numbers
// past every integer type, floating-point texts longer than the scanner's
// first number buffer, scan-set ranges and null destinations.
#pragma once

#include "support/FuzzInput.h"

namespace findsharp::fuzz {

void CheckScanSpellings(FuzzReader& io);

}  // namespace findsharp::fuzz
