// SPDX-License-Identifier: Apache-2.0
#include <string>

#include <gtest/gtest.h>

#include "boundscheck/NumberText.h"

namespace findsharp {
namespace {

std::string Digits(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += static_cast<char>('0' + i % 10);
  }
  return text;
}

// The buffer grows to twice its size plus one whenever it is full, keeps
// its text across each growth and refuses to grow past its largest size.
TEST(NumberTextTest, GrowsByDoublingPlusOneUpToItsLimit) {
  NumberText text(1403);
  const std::string digits = Digits(1402);
  struct Step {
    size_t length;
    size_t capacity;
  };
  // Room for the text and its terminator.
  const Step steps[] = {{349, 350}, {350, 701}, {700, 701}, {701, 1403}, {1402, 1403}};
  size_t appended = 0;
  for (const Step& step : steps) {
    for (; appended < step.length; ++appended) {
      ASSERT_TRUE(text.Append(digits[appended]));
    }
    EXPECT_EQ(text.Length(), step.length);
    EXPECT_EQ(text.Capacity(), step.capacity);
    EXPECT_EQ(std::string(text.Text()), digits.substr(0, step.length));
  }
  EXPECT_FALSE(text.Append('x'));  // 2807 would pass the limit
  EXPECT_EQ(std::string(text.Text()), digits);
  EXPECT_EQ(NumberText::kMaxSize, 214748360u);
}

TEST(NumberTextTest, ClearZeroesTheTextItHeld) {
  NumberText text;
  for (char c : std::string("-12.5e3")) {
    ASSERT_TRUE(text.Append(c));
  }
  const char* area = text.Text();
  text.Clear();
  EXPECT_EQ(text.Length(), 0u);
  EXPECT_EQ(std::string(area, 8), std::string(8, '\0'));
  ASSERT_TRUE(text.Append('7'));
  EXPECT_EQ(std::string(text.Text()), "7");
}

}  // namespace
}  // namespace findsharp
