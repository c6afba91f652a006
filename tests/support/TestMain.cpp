// SPDX-License-Identifier: Apache-2.0
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "support/Switches.h"

int main(int argc, char** argv) {
  // Like a service that honours its environment: the library must give the
  // same results under whatever locale LC_ALL or LANG selects.
  const char* locale = std::setlocale(LC_ALL, "");
  if (std::getenv("FINDSHARP_TEST_DECIMAL_COMMA") != nullptr &&
      (locale == nullptr || std::strcmp(std::localeconv()->decimal_point, ",") != 0)) {
    std::fprintf(stderr,
                 "This run needs a locale with a decimal comma (LC_ALL=%s is %s); "
                 "scripts/install-deps generates it.\n",
                 std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "",
                 locale == nullptr ? "not installed" : "not one");
    return 1;
  }
  findsharp::test::ApplyRequestedSwitches();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
