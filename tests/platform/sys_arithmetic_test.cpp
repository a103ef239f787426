#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    int a, b, c, expected;
  } const cases[] = {
      {10, 3, 4, 8},            // 7.5 rounds up
      {-10, 3, 4, -8},          // and away from zero below it
      {10, -3, -4, 8},          // two negatives make a positive
      {7, 1, 3, 2},             // 2.33
      {300, 1440, 300, 1440},   // twips per inch at 300 dpi
      {1 << 30, 4, 2, -1},      // the quotient does not fit an int
      {5, 5, 0, -1},            // no division by zero
      {2147483647, 2, 2, 2147483647},  // the 64-bit product keeps the exact value
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
