/*
 * Table-driven checks of IntegerDivide truncation and BitOr joining of 32-bit flag words, plus
 * death tests that a zero divisor exits with code 255 and prints exactly the fatal message.
 */
#include "text/arith.h"

#include <gtest/gtest.h>

#include "testing/fatal_test_support.h"

namespace cb {
namespace {

TEST(ArithTest, IntegerDivideTruncatesTowardZero) {
  struct Case {
    double a, b, expected;
  };
  // -1 / 4 is -0.25, which truncates to -0.0; 9 / 0.5 shows that the divisor need not be whole.
  const Case cases[] = {{7, 2, 3},   {-7, 2, -3}, {5, 2, 2},     {-5, 2, -2},
                        {5, -2, -2}, {6, 3, 2},   {1, 3, 0},     {7.9, 1, 7},
                        {0, 5, 0},   {9, 0.5, 18}, {-1, 4, -0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(IntegerDivide(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

TEST(ArithTest, BitOrJoinsAllFlagWords) {
  EXPECT_EQ(BitOr(1, 2), 3);
  EXPECT_EQ(BitOr(1, 2, 4, 8, 1), 15);
  // 0x80000000u sets the sign bit, so the expected value is the same 32 bits reinterpreted as
  // int32.
  EXPECT_EQ(BitOr(0x80000000u, 0x04000000, 0x100), static_cast<std::int32_t>(0x84000100u));
  static_assert(BitOr(0, 0) == 0);
}

TEST(ArithDeathTest, DivisionByZeroIsAFatalStop) {
  EXPECT_EXIT(IntegerDivide(1, 0), testing::ExitedWithCode(255),
              fataltest::Exactly("运行时出错!\r\n\r\n错误信息：不能整除于零\r\n\r\n0, 0\r\n"));
  EXPECT_EXIT(IntegerDivide(0, -0.0), testing::ExitedWithCode(255), "不能整除于零");
}

}  // namespace
}  // namespace cb
