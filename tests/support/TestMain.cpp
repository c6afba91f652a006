#include <gtest/gtest.h>

#include "support/Switches.h"

int main(int argc, char** argv) {
  findsharp::test::ApplyRequestedSwitches();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
