// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "diag/DebugSwitches.h"
#include "recording/RecordingProperties.h"

namespace findsharp {
namespace {

// Checks which property texts GetProperty counts as set. Each case either stores its text or
// clears the property, then queries the same name. All cases share that one entry, so each must
// put it into its own state first.
struct PropertyCase {
  const char* value;  // nullptr: the property is absent
  bool expected;
};

class PropertyRuleTest : public testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyRuleTest, CountsAsSetOnlyForOneOrTrue) {
  const char* kName = "vendor.test.property";
  if (GetParam().value == nullptr) {
    test::ClearProperty(kName);
  } else {
    test::SetProperty(kName, GetParam().value);
  }
  EXPECT_EQ(GetProperty(kName), GetParam().expected)
      << "value " << (GetParam().value ? GetParam().value : "(absent)");
}

// The accepted values follow a prefix rule: "10" passes on its leading 1 and "truest" on its
// leading "true". "tru" is too short, and " 1" fails because a leading blank is not skipped.
INSTANTIATE_TEST_SUITE_P(Values, PropertyRuleTest,
                         testing::Values(PropertyCase{"1", true}, PropertyCase{"10", true},
                                         PropertyCase{"True", true}, PropertyCase{"TRUE", true},
                                         PropertyCase{"true", true}, PropertyCase{"truest", true},
                                         PropertyCase{"trueish", true}, PropertyCase{"0", false},
                                         PropertyCase{"false", false}, PropertyCase{"yes", false},
                                         PropertyCase{"on", false}, PropertyCase{"tru", false},
                                         PropertyCase{" 1", false}, PropertyCase{"", false},
                                         PropertyCase{nullptr, false}));

}  // namespace
}  // namespace findsharp
